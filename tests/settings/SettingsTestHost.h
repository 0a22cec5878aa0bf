/*
 * Supplies a test fixture that is itself the host the settings panes ask for their services. It
 * answers with real models over an in-memory note store and with fakes where the platform would be
 * involved, so a test can change a fake or a setting and watch a pane react. Actions that lead out
 * of the settings are accepted and do nothing. The members are built in the order they are
 * declared, and later ones hold on to earlier ones, so that order has to be kept.
 */
#pragma once

#include "model/NoteStore.h"
#include "notesapp/GnoteBridge.h"
#include "notesapp/NotesAppSync.h"
#include "privacy/PrivacyCheckModel.h"
#include "privacy/PrivacyHost.h"
#include "reminders/DisabledRemindersGateway.h"
#include "reminders/RemindersSync.h"
#include "settings/SettingsHost.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/UpdateController.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeSettingsServices.h"
#include "support/TemporaryEnvironment.h"
#include "sync/CloudSync.h"

#include <gtest/gtest.h>
#include <memory>

// The services the settings window reaches, over an in-memory store and a settings file of
// its own.
class SettingsTestHost : public ::testing::Test, public SettingsHost, public PrivacyHost {
protected:
    AppSettings &settings() const override { return *m_settings; }
    CloudSync &cloudSync() const override { return *m_cloudSync; }
    std::optional<QUrl> diagnosticsLogURL() const override { return std::nullopt; }
    UpdateController &updates() const override { return *m_updates; }
    LoginItem &loginItem() const override { return m_services.loginItem; }
    RemindersSync &remindersSync() const override { return *m_remindersSync; }
    void bringInRemindersList(const QString &) override { }
    void bringInAllRemindersLists() override { }
    NotesAppSync &notesApp() const override { return *m_notesApp; }
    void openNotesAppImport() override { }
    // The fixture implements both interfaces, so it hands out itself.
    PrivacyHost &privacyHost() override { return *this; }
    HotkeyShortcuts &hotkeys() const override { return m_services.hotkeys; }
    AccessibilityTrust &accessibilityTrust() const override { return m_services.trust; }
    PrivacyCheckModel &privacyCheck() const override { return *m_privacyCheck; }
    void applySharingType() override { }
    std::optional<QString> toggleNotesShortcutText() const override { return std::nullopt; }
    // The callback is dropped and does not run, in line with the shortcut text above, which stays
    // nullopt.
    void observeToggleNotesShortcut(QObject *, std::function<void()>) override { }

    // First, so that the defaults exist before the settings and services that use them, and go
    // away after them.
    TemporaryEnvironment environment;
    std::unique_ptr<AppSettings> m_settings = std::make_unique<AppSettings>(environment.defaults());
    // Declared ahead of the three sync objects that are given a reference to it.
    std::unique_ptr<NoteStore> m_store = NoteStore::open(std::nullopt);
    std::unique_ptr<UpdateController> m_updates
        = std::make_unique<UpdateController>(UpdateController::Options {});
    std::unique_ptr<PrivacyCheckModel> m_privacyCheck
        = std::make_unique<PrivacyCheckModel>(*m_settings, true);
    std::unique_ptr<CloudSync> m_cloudSync = std::make_unique<CloudSync>(*m_store, *m_settings,
        environment.dataFile(QStringLiteral("SyncState.json")), QStringLiteral("iCloud.com.lumivane.app"));
    // Held by value and handed out as non-const references by const accessors, which needs
    // mutable. The members behind a unique_ptr do not, as its constness does not extend to the
    // object.
    mutable FakeSettingsServices m_services {environment.defaults()};
    // This and the alerts come before the reminders sync, which receives both.
    Diagnostics m_diagnostics;
    FakeAlertPresenter m_alerts;
    std::unique_ptr<RemindersSync> m_remindersSync = std::make_unique<RemindersSync>(
        *m_store, *m_settings, std::make_unique<DisabledRemindersGateway>(), m_diagnostics, m_alerts);
    // Not used here: a bridge on no bus.
    std::unique_ptr<NotesAppSync> m_notesApp = std::make_unique<NotesAppSync>(
        *m_store, *m_settings, std::make_unique<GnoteBridge>(QDBusConnection(QString()), 8, 12.0), &m_alerts);
};
