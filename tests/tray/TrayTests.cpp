#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "reminders/DisabledRemindersGateway.h"
#include "reminders/RemindersSync.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/UpdateController.h"
#include "shell/UserDefaults.h"
#include "support/FakeAlertPresenter.h"
#include "support/TemporaryEnvironment.h"
#include "tray/OnboardingWindowController.h"
#include "tray/PopoverWindow.h"
#include "tray/StatusItemController.h"
#include "tray/TrayHost.h"
#include "windows/NoteWindowManager.h"

#include <QImage>
#include <QSystemTrayIcon>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// The services the tray icon reads, over an in-memory store.
class TrayTest : public ::testing::Test, public TrayHost {
protected:
    AppSettings &settings() const override { return *m_settings; }
    NoteWindowManager &windowManager() const override { return *m_windowManager; }
    UpdateController &updates() const override { return *m_updates; }
    void openSettings() override { ++settingsOpened; }
    RemindersSync &remindersSync() const override { return *m_remindersSync; }
    void bringInRemindersList(const QString &) override { }
    void bringInAllRemindersLists() override { }
    void connectReminders() override { }

    TemporaryEnvironment environment;
    int settingsOpened = 0;
    std::unique_ptr<AppSettings> m_settings = std::make_unique<AppSettings>(environment.defaults());
    std::unique_ptr<NoteStore> m_store = NoteStore::open(std::nullopt);
    std::unique_ptr<NoteWindowManager> m_windowManager
        = std::make_unique<NoteWindowManager>(*m_store, *m_settings);
    std::unique_ptr<UpdateController> m_updates
        = std::make_unique<UpdateController>(UpdateController::Options {});
    Diagnostics m_diagnostics;
    FakeAlertPresenter m_alerts;
    std::unique_ptr<RemindersSync> m_remindersSync = std::make_unique<RemindersSync>(
        *m_store, *m_settings, std::make_unique<DisabledRemindersGateway>(), m_diagnostics, m_alerts);
};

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

struct SizeCase {
    std::optional<QSize> available;
    QSize window;
};

class OnboardingSize : public ::testing::TestWithParam<SizeCase> { };

TEST_P(OnboardingSize, IsAShareOfTheScreenWithinBounds)
{
    EXPECT_EQ(OnboardingWindowController::windowSize(GetParam().available), GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnboardingSize,
    ::testing::Values(SizeCase {QSize(1440, 875), QSize(1238, 770)},
        SizeCase {QSize(1440, 900), QSize(1238, 792)}, SizeCase {QSize(800, 600), QSize(720, 600)},
        SizeCase {QSize(2560, 1415), QSize(1280, 840)}, SizeCase {std::nullopt, QSize(1238, 770)}));

TEST_F(TrayTest, OnboardingWindowIsBuiltHiddenAndClosingItCompletesOnboarding)
{
    OnboardingWindowController onboarding(*this);
    ASSERT_TRUE(onboarding.window());
    EXPECT_FALSE(onboarding.window()->isVisible());
    EXPECT_EQ(onboarding.window()->windowTitle(), QStringLiteral("Welcome to Lumivane"));
    EXPECT_FALSE(m_settings->onboardingCompleted());

    onboarding.window()->show();
    onboarding.window()->close();
    EXPECT_TRUE(m_settings->onboardingCompleted());
    UserDefaults nextLaunch(environment.settingsPath());
    EXPECT_TRUE(AppSettings(nextLaunch).onboardingCompleted());
}

} // namespace
