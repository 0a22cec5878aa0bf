#include "TrayTestHost.h"
#include "model/NoteDocument.h"
#include "tray/PopoverWindow.h"
#include "tray/StatusItemController.h"

#include <QImage>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using TrayTest = TrayTestHost;

TEST_F(TrayTest, IconAndLabelFollowHiddenNotesAndClickThrough)
{
    StatusItemController item(*this);
    EXPECT_EQ(item.currentLabel(), QString());
    item.install();
    ASSERT_TRUE(item.statusItem());
    EXPECT_EQ(item.statusItem()->toolTip(), QStringLiteral("Lumivane"));
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane"));
    EXPECT_FALSE(item.iconShowsNotesHidden());

    // One note of its own lets clicks through.
    auto note = m_windowManager->createNote(
        std::nullopt, NoteDocument::fromPlainText(u"x"), NoteColor::blue, false);
    note->setClickThrough(true);
    item.updateIcon();
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane, click-through on"));

    // Hidden wins over click-through; the tooltip stays.
    m_settings->setNotesHidden(true);
    item.updateIcon();
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane, notes hidden"));
    EXPECT_TRUE(item.iconShowsNotesHidden());
    EXPECT_EQ(item.statusItem()->toolTip(), QStringLiteral("Lumivane"));

    m_settings->setNotesHidden(false);
    note->setClickThrough(false);
    m_settings->setClickThroughAll(true);
    item.updateIcon();
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane, click-through on"));
}

TEST_F(TrayTest, PopoverOpensAndClosesWithTheIcon)
{
    StatusItemController item(*this);
    item.install();
    EXPECT_FALSE(item.isPopoverShown());
    EXPECT_FALSE(item.popover());
    item.togglePopover();
    EXPECT_TRUE(item.isPopoverShown());
    ASSERT_TRUE(item.popover());
    EXPECT_EQ(item.popover()->size(), PopoverWindow::contentSize);
    item.showPopover();
    EXPECT_TRUE(item.isPopoverShown());
    item.togglePopover();
    EXPECT_FALSE(item.isPopoverShown());
    item.closePopover();
    EXPECT_FALSE(item.isPopoverShown());
}

TEST(StatusItemSymbols, BothTraySymbolsAreBundledAndDimmedIsFainter)
{
    const auto alphaSum = [](const QIcon &icon) {
        const QImage image = icon.pixmap(QSize(22, 22)).toImage().convertToFormat(QImage::Format_ARGB32);
        qint64 sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    for (const char *name : {"note", "note.text"}) {
        const qint64 normal = alphaSum(StatusItemController::symbolIcon(QString::fromLatin1(name), false));
        const qint64 dimmed = alphaSum(StatusItemController::symbolIcon(QString::fromLatin1(name), true));
        EXPECT_GT(normal, 0) << name;
        EXPECT_GT(dimmed, 0) << name;
        EXPECT_LT(dimmed, normal) << name;
    }
    EXPECT_TRUE(StatusItemController::symbolIcon(QStringLiteral("no.such.symbol"), false)
                    .pixmap(QSize(22, 22))
                    .isNull());
}

} // namespace
