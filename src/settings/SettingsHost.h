#pragma once

#include <QString>
#include <QUrl>
#include <optional>

class AccessibilityTrust;
class AppSettings;
class CloudSync;
class HotkeyShortcuts;
class LoginItem;
class NotesAppSync;
class PrivacyHost;
class UpdateController;
class RemindersSync;

// What the settings window reaches through the application's service container. The
// container implements it; this layer cannot see the container.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    virtual AppSettings &settings() const = 0;
    virtual CloudSync &cloudSync() const = 0;
    // Diagnostics.log, once the log has been started.
    virtual std::optional<QUrl> diagnosticsLogURL() const = 0;
    virtual UpdateController &updates() const = 0;
    // Whether the application starts at login.
    virtual LoginItem &loginItem() const = 0;
    virtual PrivacyHost &privacyHost() = 0;
    // The global hotkeys' recorded combinations, and whether Copy may be pressed for the user.
    virtual HotkeyShortcuts &hotkeys() const = 0;
    virtual AccessibilityTrust &accessibilityTrust() const = 0;
    virtual RemindersSync &remindersSync() const = 0;
    // Make notes of task lists; both return at once and present their results later.
    virtual void bringInRemindersList(const QString &listID) = 0;
    virtual void bringInAllRemindersLists() = 0;
    virtual NotesAppSync &notesApp() const = 0;
    // Closes the popover when it is shown, then opens the import from the notes app.
    virtual void openNotesAppImport() = 0;
};
