#pragma once

#include <QString>
#include <memory>

class AppSettings;
class CloudSync;
class HotkeyShortcuts;
class LoginItem;
class Note;
class NoteWindowManager;
class UpdateController;
class RemindersSync;

// What the menu-bar item, its popover and the onboarding reach through the application's
// service container. The container implements it; this layer cannot see the container.
class TrayHost {
public:
    virtual ~TrayHost() = default;

    virtual AppSettings &settings() const = 0;
    virtual NoteWindowManager &windowManager() const = 0;
    virtual UpdateController &updates() const = 0;
    // The settings window, on the tab it showed last.
    virtual void openSettings() = 0;
    virtual RemindersSync &remindersSync() const = 0;
    // The Bring In menu's task-list actions; each returns at once and presents its results later.
    virtual void bringInRemindersList(const QString &listID) = 0;
    virtual void bringInAllRemindersLists() = 0;
    virtual void connectReminders() = 0;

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
