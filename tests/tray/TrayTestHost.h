/*
 * Gives tests a small host for the tray code, with real settings, store and sync objects over a
 * temporary environment and fakes for alerts and settings services. The test class is itself the
 * TrayHost, so code under test can be handed *this. Opening the settings and refreshing the cloud
 * account are only counted, and the Reminders actions do nothing and leave no trace.
 */
#pragma once

#include "model/Note.h"
#include "model/NoteStore.h"
#include "reminders/DisabledRemindersGateway.h"
#include "reminders/RemindersSync.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/UpdateController.h"
#include "shell/UserDefaults.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeSettingsServices.h"
#include "support/TemporaryEnvironment.h"
#include "sync/CloudSync.h"
#include "tray/TrayHost.h"
#include "windows/NoteWindowManager.h"

#include <QUuid>
#include <gtest/gtest.h>

// The services the tray icon, its popover and the onboarding reach, over an in-memory store.
class TrayTestHost : public ::testing::Test, public TrayHost {
protected:
    AppSettings &settings() const override { return *m_settings; }
    NoteWindowManager &windowManager() const override { return *m_windowManager; }
    UpdateController &updates() const override { return *m_updates; }
    void openSettings() override { ++settingsOpened; }
    RemindersSync &remindersSync() const override { return *m_remindersSync; }
    void bringInRemindersList(const QString &) override { }
    void bringInAllRemindersLists() override { }
    void connectReminders() override { }
    CloudSync &cloudSync() const override { return *m_cloudSync; }
    void refreshCloudAccount() override { ++cloudAccountRefreshes; }
    LoginItem &loginItem() const override { return m_services.loginItem; }
    HotkeyShortcuts &hotkeys() const override { return m_services.hotkeys; }
    // A trashed note counts as no welcome note, and so does an unknown id, for which value() gives
    // a null pointer. Until a test sets welcomeNoteID to a note's id, the random default matches
    // nothing.
    std::shared_ptr<Note> welcomeNote() const override
    {
        const auto note = m_store->index().value(welcomeNoteID);
        return note && !note->isDeleted() ? note : nullptr;
    }

    // Declaration order is construction order: the environment has to exist before the settings,
    // and the store and settings before the objects that take them.
    TemporaryEnvironment environment;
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
    std::unique_ptr<CloudSync> m_cloudSync = std::make_unique<CloudSync>(*m_store, *m_settings,
        environment.dataFile(QStringLiteral("SyncState.json")), QStringLiteral("iCloud.com.lumivane.app"));
    // Mutable because loginItem() and hotkeys() are const yet return non-const references into
    // this member.
    mutable FakeSettingsServices m_services {environment.defaults()};
    int settingsOpened = 0;
    int cloudAccountRefreshes = 0;
    // The note that welcomeNote() answers with.
    QUuid welcomeNoteID = QUuid::createUuid();
};
