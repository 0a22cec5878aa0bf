/*
 * Checks the Gnote part of the settings against the real sync object, with a fake bridge below it.
 * The test class is the settings host itself: the section asks it for the settings and the sync,
 * and calls it to open the import. Text typed in the folder field goes to the settings and from
 * there to the sync, a change of the setting flows back into the field, and problems reported by
 * the sync show in the error row.
 */
#include "NotesAppSyncFixture.h"
#include "QtPrinters.h"
#include "privacy/PrivacyCheckModel.h"
#include "privacy/PrivacyHost.h"
#include "reminders/DisabledRemindersGateway.h"
#include "reminders/RemindersSync.h"
#include "settings/NotesAppSettingsSection.h"
#include "settings/SettingsHost.h"
#include "shell/Diagnostics.h"
#include "shell/UpdateController.h"
#include "support/FakeSettingsServices.h"
#include "sync/CloudSync.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The section as the Sync pane shows it, over the fixture's sync.
class SettingsSectionTest : public NotesAppSyncTest, public SettingsHost, public PrivacyHost {
protected:
    // The method hides the fixture's member of the same name, so the member has to be named
    // through its class. The cast is needed because the host interface hands out a changeable
    // object from a const method.
    AppSettings &settings() const override { return const_cast<AppSettings &>(NotesAppSyncTest::settings); }
    CloudSync &cloudSync() const override { return *m_cloudSync; }
    std::optional<QUrl> diagnosticsLogURL() const override { return std::nullopt; }
    UpdateController &updates() const override { return *m_updates; }
    LoginItem &loginItem() const override { return m_services.loginItem; }
    HotkeyShortcuts &hotkeys() const override { return m_services.hotkeys; }
    AccessibilityTrust &accessibilityTrust() const override { return m_services.trust; }
    RemindersSync &remindersSync() const override { return *m_reminders; }
    void bringInRemindersList(const QString &) override { }
    void bringInAllRemindersLists() override { }
    NotesAppSync &notesApp() const override { return *sync; }
    // Only counts, so a press of the button can be checked without a window opening.
    void openNotesAppImport() override { ++importsOpened; }
    PrivacyHost &privacyHost() override { return *this; }
    PrivacyCheckModel &privacyCheck() const override { return *m_privacyCheck; }
    void applySharingType() override { }
    std::optional<QString> toggleNotesShortcutText() const override { return std::nullopt; }
    void observeToggleNotesShortcut(QObject *, std::function<void()>) override { }

    // These initialisers run after the fixture's constructor but before SetUp, so the store they
    // use must already exist by then. They also run in the order written.
    std::unique_ptr<UpdateController> m_updates
        = std::make_unique<UpdateController>(UpdateController::Options {});
    // Not used here.
    std::unique_ptr<PrivacyCheckModel> m_privacyCheck
        = std::make_unique<PrivacyCheckModel>(NotesAppSyncTest::settings, true);
    // Has to stand before the reminders sync, which is handed it on construction.
    Diagnostics diagnostics;
    std::unique_ptr<RemindersSync> m_reminders = std::make_unique<RemindersSync>(*store,
        NotesAppSyncTest::settings, std::make_unique<DisabledRemindersGateway>(), diagnostics, alerts);
    // Never started: the section under test does not reach it.
    std::unique_ptr<CloudSync> m_cloudSync = std::make_unique<CloudSync>(*store, NotesAppSyncTest::settings,
        environment.dataFile(QStringLiteral("SyncState.json")), QStringLiteral("test"));
    // Mutable because the const accessors above give out references that can be changed.
    mutable FakeSettingsServices m_services {environment.defaults()};
    int importsOpened = 0;
};

TEST_F(SettingsSectionTest, FolderFieldIsTheSettingBothWays)
{
    NotesAppSettingsSection section(*this, settings());
    EXPECT_EQ(section.title(), QStringLiteral("Gnote"));
    EXPECT_EQ(section.folderField()->text(), QStringLiteral("Lumivane"));

    // Clearing by key press goes the way a user's edit does. An empty setting is stored as empty,
    // and the sync falls back to the default folder name that the placeholder shows.
    section.folderField()->selectAll();
    QTest::keyClick(section.folderField(), Qt::Key_Backspace);
    EXPECT_EQ(settings().appleNotesFolder(), QString());
    EXPECT_EQ(section.folderField()->placeholderText(), QStringLiteral("Lumivane"));
    EXPECT_EQ(sync->folderName(), QStringLiteral("Lumivane"));
    // The leading blank is kept as typed; trimming the setting during typing would change the
    // field under the user's hands.
    QTest::keyClicks(section.folderField(), QStringLiteral(" Work"));
    EXPECT_EQ(settings().appleNotesFolder(), QStringLiteral(" Work"));
    // A second reader opened on the settings file, so the value must have reached the disk and not
    // just memory.
    EXPECT_EQ(UserDefaults(environment.settingsPath()).string(QStringLiteral("appleNotesFolder")),
        QStringLiteral(" Work"));

    settings().setAppleNotesFolder(QStringLiteral("Elsewhere"));
    EXPECT_EQ(section.folderField()->text(), QStringLiteral("Elsewhere"));
}

TEST_F(SettingsSectionTest, ShowsTheLastProblemUntilItIsCleared)
{
    NotesAppSettingsSection section(*this, settings());
    // isVisible is false for a child of a hidden widget, so the checks on the row would mean
    // nothing without this.
    section.show();
    EXPECT_FALSE(section.errorRow()->isVisible());

    bridge->listError = NotesAppError::notesUnavailable();
    std::optional<NotesAppResult<QList<NotesAppNoteSummary>>> result;
    // The failing call is made on the sync directly, so the section has to learn of the problem
    // from there.
    sync->recentNotes(1, [&](const auto &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    EXPECT_TRUE(section.errorRow()->isVisible());
    EXPECT_EQ(section.errorLabel()->text(), QStringLiteral("Gnote could not be reached."));

    // A send that succeeds clears the problem, and the row hides without the section being
    // touched.
    send(*addNote(QStringLiteral("fine")));
    EXPECT_FALSE(section.errorRow()->isVisible());
}

TEST_F(SettingsSectionTest, ImportButtonOpensTheImport)
{
    NotesAppSettingsSection section(*this, settings());
    EXPECT_EQ(section.importButton()->text(), QStringLiteral("Import a Note from Gnote\u2026"));
    // The section opens nothing itself; one click has to reach the host exactly once.
    section.importButton()->click();
    EXPECT_EQ(importsOpened, 1);
}

} // namespace
