#pragma once

class AppSettings;

// What the settings window reaches through the application's service container. The
// container implements it; this layer cannot see the container.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    virtual AppSettings &settings() const = 0;
};
