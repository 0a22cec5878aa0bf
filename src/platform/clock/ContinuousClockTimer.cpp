/*
 * Starts or stops a wait by entering this timer in its thread's queue or taking it out.
 */
#include "platform/clock/ContinuousClockTimer.h"

#include "platform/clock/ContinuousClockQueue.h"

ContinuousClockTimer::ContinuousClockTimer(QObject *parent)
    : QObject(parent)
{ }

ContinuousClockTimer::~ContinuousClockTimer()
{
    stop();
}

void ContinuousClockTimer::start(ContinuousClock::duration delay)
{
    startUntil(ContinuousClock::now() + delay);
}

void ContinuousClockTimer::startUntil(ContinuousClock::time_point deadline)
{
    stop();
    ++m_generation;
    m_deadline = deadline;
    ContinuousClockQueue::forCurrentThread().add(this);
}

void ContinuousClockTimer::stop()
{
    // Counted even with no deadline set: expireDue() clears deadlines before it emits, and a
    // stop() from another slot must still silence this timer.
    ++m_generation;
    if (!m_deadline)
        return;
    if (ContinuousClockQueue *queue = ContinuousClockQueue::existingForCurrentThread())
        queue->remove(this);
    m_deadline.reset();
}
