#pragma once

#include <QString>
#include <functional>
#include <optional>

class AppSettings;
class QObject;
class PrivacyCheckModel;

// What the Privacy pane reaches through the application's service container. The container
// implements it; this layer cannot see the container.
class PrivacyHost {
public:
    virtual ~PrivacyHost() = default;

    virtual AppSettings &settings() const = 0;
    virtual PrivacyCheckModel &privacyCheck() const = 0;
    // Gives every note panel and the popover's window the sharing type the setting asks for.
    virtual void applySharingType() = 0;
    // The key combination that shows or hides all notes, as the user reads it; none when the
    // user cleared it.
    virtual std::optional<QString> toggleNotesShortcutText() const = 0;
    // Calls `changed` whenever that key combination changes, for as long as `context` lives.
    virtual void observeToggleNotesShortcut(QObject *context, std::function<void()> changed) = 0;
};
