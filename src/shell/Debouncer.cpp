/*
 * Holds at most one pending action beside a timer; the timeout and flush() both end in
 * runPending().
 */
#include "shell/Debouncer.h"

#include <utility>

Debouncer::Debouncer(std::chrono::milliseconds delay)
    : m_delay(delay)
{
    // The captured pointer stays valid because the timer is a member.
    QObject::connect(&m_timer, &ContinuousClockTimer::timeout, &m_timer, [this] { runPending(); });
}

void Debouncer::schedule(Action action)
{
    m_pending = std::move(action);
    m_timer.start(m_delay);
}

void Debouncer::cancel()
{
    m_timer.stop();
    m_pending = nullptr;
}

void Debouncer::flush()
{
    runPending();
}

void Debouncer::runPending()
{
    m_timer.stop();
    Action action = std::exchange(m_pending, nullptr);
    if (action)
        action();
}
