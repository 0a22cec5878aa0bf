#include "shell/Debouncer.h"

Debouncer::Debouncer(std::chrono::milliseconds delay)
    : m_delay(delay)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { runPending(); });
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
