#pragma once

#include <QString>

class AppSettings;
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
};
