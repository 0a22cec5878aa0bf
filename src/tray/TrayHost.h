#pragma once

class AppSettings;
class NoteWindowManager;
class UpdateController;

// What the menu-bar item, its popover and the onboarding reach through the application's
// service container. The container implements it; this layer cannot see the container.
class TrayHost {
public:
    virtual ~TrayHost() = default;

    virtual AppSettings &settings() const = 0;
    virtual NoteWindowManager &windowManager() const = 0;
    virtual UpdateController &updates() const = 0;
};
