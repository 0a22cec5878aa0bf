#pragma once

#include <functional>

// What the update component asks the application, and what it tells it. Called on the main
// thread.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // Whether an update found by a scheduled check may be left to the application's own
    // quiet reminder rather than the component's window.
    virtual bool allowsGentleReminders() const = 0;
    virtual bool shouldDriverShowScheduledUpdate(bool immediateFocus) = 0;
    // `handled`: the component shows the found update itself.
    virtual void driverWillShowUpdate(bool handled) = 0;
    virtual void updateReceivedAttention() = 0;
    virtual void updateSessionWillFinish() = 0;
    // A downloaded update will be installed at quit; `installNow` installs it at once and
    // relaunches. True when the application takes it upon itself to call `installNow`.
    virtual bool willInstallOnQuit(std::function<void()> installNow) = 0;
};
