#pragma once

#include "platform/clock/ContinuousClockTimer.h"

#include <chrono>
#include <functional>

// Turns a burst of requests into one run of the latest action, a fixed delay after the
// last request, measured on the continuous clock (a wait whose end passes while the
// computer sleeps ends at wake). Main thread only. The timer belongs to the debouncer, so a debouncer that
// is destroyed while waiting runs nothing; owners that must not lose the action flush first.
class Debouncer final {
public:
    using Action = std::function<void()>;

    explicit Debouncer(std::chrono::milliseconds delay);
    Debouncer(const Debouncer &) = delete;
    Debouncer &operator=(const Debouncer &) = delete;

    // Drops the pending action, if any, and waits the full delay again for this one.
    void schedule(Action action);
    // Drops the pending action without running it.
    void cancel();
    // Runs the pending action now, if there is one.
    void flush();

    bool isPending() const { return bool(m_pending); }
    std::chrono::milliseconds delay() const { return m_delay; }

private:
    // Empties the debouncer before running, so the action may schedule it again (or even
    // destroy it).
    void runPending();

    std::chrono::milliseconds m_delay;
    ContinuousClockTimer m_timer;
    Action m_pending;
};
