#pragma once

#include "platform/clock/ContinuousClockTimer.h"

#include <chrono>

class AlertPresenter;
class UserDefaults;

// Notices when the application keeps ending soon after it starts and then starts it in
// safe mode, with syncing held back. Every launch raises the "unfinishedLaunches" counter;
// running for a while or quitting normally sets it back to 0. Main thread only.
class LaunchGuard final {
public:
    static constexpr const char *counterKey = "unfinishedLaunches";
    static constexpr std::chrono::milliseconds standardResetDelay = std::chrono::seconds(30);

    // Reads the counter, decides on safe mode (two unfinished launches or more before this
    // one) and stores the counter raised by one.
    LaunchGuard(UserDefaults &defaults, AlertPresenter &alerts,
        std::chrono::milliseconds resetDelay = standardResetDelay);
    LaunchGuard(const LaunchGuard &) = delete;
    LaunchGuard &operator=(const LaunchGuard &) = delete;

    bool startsInSafeMode() const { return m_startsInSafeMode; }
    UserDefaults &defaults() const { return m_defaults; }

    // After the reset delay this launch counts as finished. The delay runs on the continuous
    // clock with no tolerance: never short of it, and over at wake when the computer slept
    // through it. Cannot be cancelled; a guard destroyed before then writes nothing.
    void scheduleReset();
    // A normal quit: this launch counts as finished.
    void recordNormalQuit();
    // The safe-mode question; true when the user chose to turn syncing on.
    bool askTurnSyncingOn();

private:
    UserDefaults &m_defaults;
    AlertPresenter &m_alerts;
    bool m_startsInSafeMode = false;
    std::chrono::milliseconds m_resetDelay;
    ContinuousClockTimer m_resetTimer;
};
