#pragma once

#include "platform/clock/ContinuousClock.h"

#include <QObject>
#include <QTimer>
#include <map>

class ContinuousClockTimer;
class QSocketNotifier;

// The waiting ContinuousClockTimers of one thread, woken by one kernel timer on the
// continuous clock (a timerfd armed for the earliest deadline), so a thousand waiting
// debouncers cost one descriptor. Without a timerfd a precise Qt timer stands in; it still
// never ends a wait early, because expiry is always read from the continuous clock.
class ContinuousClockQueue final : public QObject {
    Q_OBJECT
public:
    static ContinuousClockQueue &forCurrentThread();
    // Nothing when this thread never had a waiting timer (or is shutting down).
    static ContinuousClockQueue *existingForCurrentThread();

    ~ContinuousClockQueue() override;

    void add(ContinuousClockTimer *timer);
    void remove(ContinuousClockTimer *timer);

private:
    ContinuousClockQueue();
    void rearm();
    void expireDue();

    std::multimap<ContinuousClock::time_point, ContinuousClockTimer *> m_waiting;
    int m_timerDescriptor = -1;
    QSocketNotifier *m_notifier = nullptr;
    QTimer m_fallback;
};
