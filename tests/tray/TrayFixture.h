/*
 * Lets a test act as the host of the tray code: the fixture is itself the TrayHost, so a test
 * passes *this to the widget it builds and then reads what was asked of it. Some actions only
 * leave an entry in the list of calls or raise a counter, while others change the store or the
 * settings, so that widgets watching those react. GoogleTest builds a new fixture for each test,
 * so notes, settings and records start afresh.
 */
#pragma once

#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "privacy/PrivacyCheckModel.h"
#include "reminders/FakeRemindersGateway.h"
#include "reminders/RemindersSync.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/UpdateController.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeSettingsServices.h"
#include "support/TemporaryEnvironment.h"
#include "sync/CloudSync.h"
#include "tray/StatusItemController.h"
#include "tray/TrayHost.h"
#include "windows/FakeWindowSystem.h"
#include "windows/NoteWindowManager.h"

#include <QStringList>
#include <QUuid>
#include <gtest/gtest.h>

// The services the tray icon, its popover and the onboarding reach, over an in-memory store,
// with the application's actions recorded; the window actions do to the store and the settings
// what the windows do.
class TrayFixture : public ::testing::Test, public TrayHost {
public:
    static constexpr double start = 1700000000;
    // Shared by the privacy check's environment and recordVisibleFinding(), so a recorded finding
    // belongs to the system the check believes it runs on.
    static inline const QString systemVersion = QStringLiteral("Test Linux 1 (kernel 6.1)");

    AppSettings &settings() const override { return *m_settings; }
    NoteStore &store() const override { return *m_store; }
    NoteWindowManager &windowManager() const override { return *m_windowManager; }
    UpdateController &updates() const override { return *m_updates; }
    PrivacyCheckModel &privacyCheck() const override { return *m_privacyCheck; }
    RemindersSync &remindersSync() const override { return *m_remindersSync; }

    void openSettings() override { calls.append(QStringLiteral("openSettings")); }
    void bringInRemindersList(const QString &listID) override
    {
        calls.append(QStringLiteral("bringInRemindersList ") + listID);
    }
    void bringInAllRemindersLists() override { calls.append(QStringLiteral("bringInAllRemindersLists")); }
    void connectReminders() override { calls.append(QStringLiteral("connectReminders")); }
    void openNotesAppImport() override { calls.append(QStringLiteral("openNotesAppImport")); }
    void emptyRecentlyDeleted() override
    {
        calls.append(QStringLiteral("emptyRecentlyDeleted"));
        // The loop runs over its own copy of the list, because purging takes notes out of the
        // store meanwhile.
        const NoteStore::NoteList trashed = m_store->deletedNotes();
        for (const auto &note : trashed)
            m_store->purge(*note, ChangeOrigin::app);
    }
    void showNote(Note &note) override
    {
        shownNotes.append(note.id());
        m_settings->setNotesHidden(false);
    }
    // Dated 1000 seconds after start, so the deletion comes later than the edit time addNote()
    // gives.
    void deleteNote(Note &note) override { m_store->trash(note, ChangeOrigin::app, Timestamp(start + 1000)); }
    void setNotesHidden(bool hidden) override { m_settings->setNotesHidden(hidden); }
    // Turning it on changes the setting alone. Turning it off also clears the flag on the notes
    // themselves, which could otherwise stay click-through one by one, and saves the store.
    void setClickThroughAll(bool on) override
    {
        m_settings->setClickThroughAll(on);
        if (on)
            return;
        for (const auto &note : m_store->notes())
            note->setClickThrough(false);
        m_store->save();
    }
    // The request is counted even when no status item is set; a test that has one gets the call
    // passed on to it.
    void applySharingType() override
    {
        ++sharingApplied;
        if (statusItem)
            statusItem->applySharingType();
    }
    CloudSync &cloudSync() const override { return *m_cloudSync; }
    void refreshCloudAccount() override { ++cloudAccountRefreshes; }
    LoginItem &loginItem() const override { return m_services.loginItem; }
    HotkeyShortcuts &hotkeys() const override { return m_services.hotkeys; }
    // Null when the id matches no note or the note is in the trash. The id starts out random, so a
    // test has to set it to a note's id to get an answer.
    std::shared_ptr<Note> welcomeNote() const override
    {
        const auto note = m_store->index().value(welcomeNoteID);
        return note && !note->isDeleted() ? note : nullptr;
    }

    // A live note with this text, edited `age` seconds before `start`; the newest note is
    // listed first.
    std::shared_ptr<Note> addNote(const QString &text, double age = 0, NoteColor color = NoteColor::yellow)
    {
        auto note = std::make_shared<Note>(
            QUuid::createUuid(), NoteDocument::fromPlainText(text), color, 1.0, Timestamp(start - age));
        return m_store->create(note, ChangeOrigin::app);
    }
    // The note is first created live and then trashed, so the store goes through both steps.
    // Unlike the age in addNote(), deletedAt is a point in time: start - 10 means ten seconds
    // before start.
    std::shared_ptr<Note> addTrashedNote(const QString &text, double deletedAt)
    {
        auto note = addNote(text);
        m_store->trash(*note, ChangeOrigin::app, Timestamp(deletedAt));
        return note;
    }
    // The last privacy check on this system found the notes visible.
    void recordVisibleFinding()
    {
        m_settings->setPrivacyCheckSystemVersion(systemVersion);
        m_settings->setPrivacyCheckFoundVisible(true);
    }

    // Members are built in the order they stand here and destroyed in reverse. The environment
    // comes first because the settings are made from it; the store and settings precede the
    // services built on them.
    TemporaryEnvironment environment;
    QStringList calls;
    QList<QUuid> shownNotes;
    int sharingApplied = 0;
    int cloudAccountRefreshes = 0;
    // The note that welcomeNote() answers with.
    QUuid welcomeNoteID = QUuid::createUuid();
    // Not owned; a test that sets it must keep the item alive while it can be called.
    StatusItemController *statusItem = nullptr;

    std::unique_ptr<AppSettings> m_settings = std::make_unique<AppSettings>(environment.defaults());
    std::unique_ptr<NoteStore> m_store = NoteStore::open(std::nullopt);
    std::unique_ptr<NoteWindowManager> m_windowManager
        = std::make_unique<NoteWindowManager>(*m_store, *m_settings);
    std::unique_ptr<UpdateController> m_updates
        = std::make_unique<UpdateController>(UpdateController::Options {});
    std::unique_ptr<PrivacyCheckModel> m_privacyCheck = std::make_unique<PrivacyCheckModel>(*m_settings, true,
        PrivacyProbeRun::Environment {nullptr, [] { return true; }, [] { return systemVersion; }});
    Diagnostics m_diagnostics;
    FakeAlertPresenter m_alerts;
    // Owned by m_remindersSync, which takes it over just below. This pointer lets tests reach the
    // fake and is valid only as long as that object lives.
    FakeRemindersGateway *m_gateway = new FakeRemindersGateway;
    std::unique_ptr<RemindersSync> m_remindersSync = std::make_unique<RemindersSync>(
        *m_store, *m_settings, std::unique_ptr<RemindersGateway>(m_gateway), m_diagnostics, m_alerts);
    FakeWindowSystem m_windowSystem;
    std::unique_ptr<CloudSync> m_cloudSync = std::make_unique<CloudSync>(*m_store, *m_settings,
        environment.dataFile(QStringLiteral("SyncState.json")), QStringLiteral("iCloud.com.lumivane.app"));
    // Held by value, so it must be mutable for the const accessors to hand out non-const
    // references; the unique_ptr members need no such thing.
    mutable FakeSettingsServices m_services {environment.defaults()};
};
