/*
 * Exercises the tray icon with its label, the popover it opens, the context menu and the bundled
 * symbols. A TrayTest hands the fixture itself and m_windowSystem to a StatusItemController, which
 * opens no popover before install(). Input then comes as toggles, clicks and tray activations;
 * results are read from the controller, the settings and what the fixture and m_windowSystem
 * recorded. The recorded counts add up over a test, so an expected number includes the earlier
 * steps.
 */
#include "TrayFixture.h"
#include "platform/capture/WindowSharingGuard.h"
#include "tray/PopoverView.h"
#include "tray/PopoverWindow.h"
#include "tray/RecentlyDeletedView.h"
#include "tray/ToggleSwitch.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using TrayTest = TrayFixture;

TEST_F(TrayTest, IconAndLabelFollowHiddenNotesAndClickThrough)
{
    StatusItemController item(*this, m_windowSystem);
    // Before install() there is no tray item to describe, so the label is an empty string rather
    // than the plain application name.
    EXPECT_EQ(item.currentLabel(), QString());
    item.install();
    ASSERT_TRUE(item.statusItem());
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane"));
    EXPECT_FALSE(item.iconShowsNotesHidden());

    // One note of its own lets clicks through.
    auto note = addNote(QStringLiteral("x"));
    note->setClickThrough(true);
    item.updateIcon();
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane, click-through on"));

    // Hidden wins over click-through.
    m_settings->setNotesHidden(true);
    item.updateIcon();
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane, notes hidden"));
    EXPECT_TRUE(item.iconShowsNotesHidden());
    // The tray's only text carries the state.
    EXPECT_EQ(item.statusItem()->toolTip(), QStringLiteral("Lumivane, notes hidden"));

    m_settings->setNotesHidden(false);
    note->setClickThrough(false);
    // The note's own click-through is off again by now, so the label can only come from the
    // setting that covers all notes.
    m_settings->setClickThroughAll(true);
    item.updateIcon();
    EXPECT_EQ(item.currentLabel(), QStringLiteral("Lumivane, click-through on"));
    m_settings->setClickThroughAll(false);
    item.updateIcon();
    EXPECT_EQ(item.statusItem()->toolTip(), QStringLiteral("Lumivane"));
}

TEST_F(TrayTest, EveryOpeningStartsAFreshPopoverBelowTheIcon)
{
    addNote(QStringLiteral("Groceries"));
    StatusItemController item(*this, m_windowSystem);
    statusItem = &item;
    item.togglePopover();
    EXPECT_FALSE(item.popover()) << "no tray item, no popover";
    item.install();
    item.togglePopover();
    ASSERT_TRUE(item.isPopoverShown());
    EXPECT_EQ(item.popover()->size(), PopoverWindow::contentSize);
    PopoverView *first = item.popoverView();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->focus(), PopoverView::Field::search);
    // Leaves a query, a selection and the deleted list behind in the first view. The second view
    // is recognised as fresh by having none of them, not by comparing addresses; `first` is not
    // used again once the popover has closed.
    first->setQuery(QStringLiteral("gro"));
    first->setSelection(m_store->notes().first()->id());
    first->setShowingDeleted(true);

    item.togglePopover();
    EXPECT_FALSE(item.isPopoverShown());
    EXPECT_FALSE(item.popoverView()) << "the content is dropped on closing";
    item.togglePopover();
    PopoverView *second = item.popoverView();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->query(), QString());
    EXPECT_EQ(second->selection(), std::nullopt);
    EXPECT_FALSE(second->showingDeleted());
    EXPECT_EQ(second->focus(), PopoverView::Field::search);

    // A second launch asks for the popover: an open one stays as it is.
    item.showPopover();
    EXPECT_EQ(item.popoverView(), second);
    item.closePopover();
    EXPECT_FALSE(item.isPopoverShown());
}

TEST_F(TrayTest, PopoverWindowTakesTheSharingTypeOfTheSetting)
{
    StatusItemController item(*this, m_windowSystem);
    // Gives the fixture a way back to the controller, so that a switch clicked inside the popover
    // can reach the popover's own window.
    statusItem = &item;
    item.install();
    item.showPopover();
    EXPECT_EQ(WindowSharingGuard::sharingType(*item.popover()), SharingType::none);

    // The switch in the open popover changes the popover's own window at once.
    auto *sharing = item.popoverView()->findChild<ToggleSwitch *>(QStringLiteral("hideFromScreenSharing"));
    ASSERT_TRUE(sharing);
    sharing->click();
    EXPECT_FALSE(m_settings->hideFromScreenSharing());
    EXPECT_EQ(WindowSharingGuard::sharingType(*item.popover()), SharingType::readOnly);
    // One click leads to exactly one application of the sharing type, not one for each layer that
    // hears of the change.
    EXPECT_EQ(sharingApplied, 1);

    // Applied again on the next opening.
    item.closePopover();
    m_settings->setHideFromScreenSharing(true);
    // The setting now asks for hiding, but a closed popover keeps readOnly. The stale type does no
    // harm to the rule because showPopover() applies the setting again, as the last line checks.
    item.applySharingType();
    EXPECT_EQ(WindowSharingGuard::sharingType(*item.popover()), SharingType::readOnly)
        << "closed: left alone";
    item.showPopover();
    EXPECT_EQ(WindowSharingGuard::sharingType(*item.popover()), SharingType::none);
}

TEST_F(TrayTest, ClosingGivesTheKeyboardBackUnlessANoteOrATitledWindowTakesIt)
{
    auto note = addNote(QStringLiteral("Groceries"));
    StatusItemController item(*this, m_windowSystem);
    statusItem = &item;
    item.install();

    item.showPopover();
    item.closePopover();
    EXPECT_EQ(m_windowSystem.focusGivenBack, 1) << "back to the application the user came from";

    item.showPopover();
    // Opening a note closes the popover by itself. The count stays at 1, because giving the focus
    // back here would take the keyboard from the note just shown.
    item.popoverView()->openNote(*note);
    EXPECT_FALSE(item.isPopoverShown());
    EXPECT_EQ(m_windowSystem.focusGivenBack, 1) << "the note keeps the keyboard";
    EXPECT_EQ(shownNotes, QList<QUuid> {note->id()});

    QWidget settingsWindow;
    settingsWindow.setWindowTitle(QStringLiteral("Lumivane Settings"));
    settingsWindow.show();
    item.showPopover();
    item.closePopover();
    EXPECT_EQ(m_windowSystem.focusGivenBack, 1) << "a titled window of the application stays active";

    // The titled window has to be hidden first: while it is visible it alone would keep the count
    // at 1, and the frameless one would prove nothing.
    settingsWindow.hide();
    QWidget frameless(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    frameless.show();
    item.showPopover();
    item.closePopover();
    EXPECT_EQ(m_windowSystem.focusGivenBack, 2) << "an untitled window does not count";
}

// A right click shows the actions it is given, those very objects, made into a menu when first
// opened; a click still toggles the popover.
TEST_F(TrayTest, RightClickOpensTheContextMenuInPlaceOfThePopover)
{
    // Declared before the controller, so they are destroyed after it and the menu never holds
    // actions that are gone.
    QAction about(QStringLiteral("About Lumivane"));
    QAction quit(QStringLiteral("Quit Lumivane"));
    StatusItemController item(*this, m_windowSystem);
    statusItem = &item;
    item.install();
    int asked = 0;
    item.setContextActions([&] {
        ++asked;
        return QList<QAction *> {&about, &quit};
    });
    item.togglePopover();
    ASSERT_TRUE(item.isPopoverShown());

    // The first pass starts with the popover open and must close it; the second starts without
    // one. The provider is still asked only once over both, so the menu is kept between openings.
    for (int opening = 0; opening < 2; ++opening) {
        Q_EMIT item.statusItem()->activated(QSystemTrayIcon::Context);
        EXPECT_FALSE(item.isPopoverShown());
        ASSERT_TRUE(item.contextMenu());
        EXPECT_TRUE(item.contextMenu()->isVisible());
        EXPECT_EQ(item.contextMenu()->actions(), (QList<QAction *> {&about, &quit}));
        // Hidden by hand so that isVisible() in the next pass shows a real reopening.
        item.contextMenu()->hide();
    }
    EXPECT_EQ(asked, 1);
    Q_EMIT item.statusItem()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(item.isPopoverShown());
    EXPECT_FALSE(item.contextMenu()->isVisible());
}

TEST(StatusItemSymbols, BothTraySymbolsAreBundledAndDimmedIsFainter)
{
    // Adds up the opacity of all pixels: transparent ones give nothing, so a sum above 0 means
    // something was drawn, and a fainter icon gives a smaller sum. A fully opaque image of 22 by
    // 22 pixels would reach 484 * 255 = 123420.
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
    // An unknown name gives an icon without a picture, so the checks above cannot pass on some
    // fallback image.
    EXPECT_TRUE(StatusItemController::symbolIcon(QStringLiteral("no.such.symbol"), false)
                    .pixmap(QSize(22, 22))
                    .isNull());
}

} // namespace
