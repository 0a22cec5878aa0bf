/*
 * Keeps one thread's waiting timers sorted by deadline and arms a single wake-up for the earliest.
 * Adding or removing the earliest timer arms it anew. When it fires, expireDue() takes out the due
 * timers, arms for the rest and only then emits their signals. The map holds bare pointers, so a
 * timer must leave it before being destroyed.
 */
#include "platform/clock/ContinuousClockQueue.h"

#include "foundation/Log.h"
#include "platform/clock/ContinuousClockTimer.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QThreadStorage>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/timerfd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Deleted when the thread ends; for the main thread, when the application object goes.
QThreadStorage<ContinuousClockQueue *> queues;

timespec toTimespec(ContinuousClock::time_point point)
{
    const auto sinceBoot = point.time_since_epoch();
    // Rounding down keeps the nanoseconds between 0 and 999,999,999 even for a negative time: -0.5
    // s becomes -1 s and 500,000,000 ns.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceBoot);
    return {static_cast<time_t>(seconds.count()), static_cast<long>((sinceBoot - seconds).count())};
}

} // namespace

ContinuousClockQueue &ContinuousClockQueue::forCurrentThread()
{
    if (!queues.hasLocalData())
        queues.setLocalData(new ContinuousClockQueue);
    return *queues.localData();
}

ContinuousClockQueue *ContinuousClockQueue::existingForCurrentThread()
{
    return queues.hasLocalData() ? queues.localData() : nullptr;
}

ContinuousClockQueue::ContinuousClockQueue()
{
    m_timerDescriptor = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_timerDescriptor >= 0) {
        m_notifier = new QSocketNotifier(m_timerDescriptor, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &ContinuousClockQueue::expireDue);
    } else {
        qCWarning(Log::app, "No kernel timer on the continuous clock (%s): waits end late after a suspend",
            std::strerror(errno));
        m_fallback.setSingleShot(true);
        m_fallback.setTimerType(Qt::PreciseTimer);
        connect(&m_fallback, &QTimer::timeout, this, &ContinuousClockQueue::expireDue);
    }
}

ContinuousClockQueue::~ContinuousClockQueue()
{
    // Timers that outlive the queue become inactive, so a later stop() has nothing to remove.
    for (const auto &[deadline, timer] : m_waiting)
        timer->m_deadline.reset();
    // The notifier goes before the descriptor is closed, so it never watches a closed one.
    delete m_notifier;
    if (m_timerDescriptor >= 0)
        ::close(m_timerDescriptor);
}

void ContinuousClockQueue::add(ContinuousClockTimer *timer)
{
    // The timer's deadline must be set by now. Among equal deadlines a new entry goes last, so a
    // tie with the earliest needs no new arming.
    const auto placed = m_waiting.emplace(*timer->m_deadline, timer);
    if (placed == m_waiting.begin())
        rearm();
}

void ContinuousClockQueue::remove(ContinuousClockTimer *timer)
{
    // The deadline is the search key, so it must be unchanged since add(); the scan picks this
    // timer among those that share it.
    auto [first, last] = m_waiting.equal_range(*timer->m_deadline);
    for (auto it = first; it != last; ++it) {
        if (it->second == timer) {
            const bool wasEarliest = it == m_waiting.begin();
            m_waiting.erase(it);
            if (wasEarliest)
                rearm();
            return;
        }
    }
}

void ContinuousClockQueue::rearm()
{
    if (m_timerDescriptor < 0) {
        if (m_waiting.empty()) {
            m_fallback.stop();
            return;
        }
        // Rounded up so that the wake-up is not set too early: 1.2 ms left becomes 2 ms. A
        // deadline already past gives 0.
        const auto remaining = m_waiting.begin()->first - ContinuousClock::now();
        m_fallback.start(
            std::max(std::chrono::ceil<std::chrono::milliseconds>(remaining), std::chrono::milliseconds(0)));
        return;
    }
    // Left all zero when nothing waits, which disarms the timer; the interval stays zero, so it
    // fires once per arming.
    itimerspec setting = {};
    if (!m_waiting.empty()) {
        // A zero value would disarm the kernel timer; a deadline before boot is long past.
        const ContinuousClock::time_point earliestArmable(std::chrono::nanoseconds(1));
        setting.it_value = toTimespec(std::max(m_waiting.begin()->first, earliestArmable));
    }
    ::timerfd_settime(m_timerDescriptor, TFD_TIMER_ABSTIME, &setting, nullptr);
}

void ContinuousClockQueue::expireDue()
{
    if (m_timerDescriptor >= 0) {
        // Reading clears the descriptor's readable state, which would otherwise keep waking the
        // notifier.
        quint64 expirations = 0;
        [[maybe_unused]] const auto read = ::read(m_timerDescriptor, &expirations, sizeof expirations);
    }
    // Every due timer leaves the queue before any of them is told, so the slots may start,
    // stop or delete timers freely.
    const auto now = ContinuousClock::now();
    std::vector<std::pair<QPointer<ContinuousClockTimer>, quint64>> due;
    while (!m_waiting.empty() && m_waiting.begin()->first <= now) {
        ContinuousClockTimer *timer = m_waiting.begin()->second;
        m_waiting.erase(m_waiting.begin());
        timer->m_deadline.reset();
        due.emplace_back(timer, timer->m_generation);
    }
    rearm();
    for (const auto &[timer, generation] : due) {
        // An earlier slot may have deleted this timer, leaving the pointer null, or stopped or
        // restarted it: recorded at generation 4, it is at 5 after a stop() and is skipped.
        if (timer && timer->m_generation == generation)
            Q_EMIT timer->timeout();
    }
}
