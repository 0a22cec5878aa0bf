#pragma once

#include <QString>
#include <memory>
#include <optional>

class AppSettings;
class CloudSync;
class HotkeyShortcuts;
class LoginItem;
class Note;
class NoteStore;
class NoteWindowManager;
class PrivacyCheckModel;
class RemindersSync;
class UpdateController;

// What the menu-bar item, its popover and the onboarding reach through the application's
// service container. The container implements it; this layer cannot see the container.
class TrayHost {
public:
    virtual ~TrayHost() = default;

    virtual AppSettings &settings() const = 0;
    virtual NoteStore &store() const = 0;
    virtual NoteWindowManager &windowManager() const = 0;
    virtual UpdateController &updates() const = 0;
    virtual PrivacyCheckModel &privacyCheck() const = 0;
    virtual RemindersSync &remindersSync() const = 0;

    // The settings window, on the tab it showed last.
    virtual void openSettings() = 0;
    // The Bring In menu's task-list actions; each returns at once and presents its results later.
    virtual void bringInRemindersList(const QString &listID) = 0;
    virtual void bringInAllRemindersLists() = 0;
    virtual void connectReminders() = 0;
    // Closes the popover, then opens the import from the desktop notes app.
    virtual void openNotesAppImport() = 0;
    // Purges every note in Recently Deleted, each saved and announced on its own.
    virtual void emptyRecentlyDeleted() = 0;

    // Brings a live note forward with the keyboard in it; all notes come back when hidden.
    virtual void showNote(Note &note) = 0;
    // Runs the note's pending saves, then moves it to Recently Deleted (a blank note is purged).
    virtual void deleteNote(Note &note) = 0;
    virtual void setNotesHidden(bool hidden) = 0;
    // Turning it off also clears each note's own click-through.
    virtual void setClickThroughAll(bool on) = 0;
    // Gives every note panel and the popover's window the sharing type the setting asks for.
    virtual void applySharingType() = 0;

    // The onboarding's extras and the note its pages talk about.
    virtual CloudSync &cloudSync() const = 0;
    // Asks the cloud account again after the sync switch changed; returns at once.
    virtual void refreshCloudAccount() = 0;
    virtual LoginItem &loginItem() const = 0;
    // The two shortcuts the first-note page lets the user change.
    virtual HotkeyShortcuts &hotkeys() const = 0;
    // The welcome note while it exists and is not in Recently Deleted.
    virtual std::shared_ptr<Note> welcomeNote() const = 0;
};
