#pragma once

class AppSettings;
class PrivacyHost;
class UpdateController;

// What the settings window reaches through the application's service container. The
// container implements it; this layer cannot see the container.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    virtual AppSettings &settings() const = 0;
    virtual UpdateController &updates() const = 0;
    virtual PrivacyHost &privacyHost() = 0;
};
