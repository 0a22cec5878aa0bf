#pragma once

#include <QUrl>
#include <optional>

class AppSettings;
class CloudSync;
class UpdateController;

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
};
