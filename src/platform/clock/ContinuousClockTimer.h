#pragma once

#include "platform/clock/ContinuousClock.h"

#include <QObject>
#include <optional>

// A single-shot wait on the continuous clock, with no tolerance: it never ends before its
// deadline, and a deadline that passed while the computer slept ends it at wake. Qt's own
// timers count on the monotonic clock, which stops during a suspend, and coarse ones may
// fire early. Used on the thread that made it.
class ContinuousClockTimer final : public QObject {
    Q_OBJECT
public:
    explicit ContinuousClockTimer(QObject *parent = nullptr);
    ~ContinuousClockTimer() override;

    // Waits `delay` from now; a wait already running starts over.
    void start(ContinuousClock::duration delay);
    // Waits until `deadline`; one already past ends on the next pass of the event loop.
    void startUntil(ContinuousClock::time_point deadline);
    void stop();

    bool isActive() const { return m_deadline.has_value(); }
    std::optional<ContinuousClock::time_point> deadline() const { return m_deadline; }

Q_SIGNALS:
    void timeout();

private:
    friend class ContinuousClockQueue;

    std::optional<ContinuousClock::time_point> m_deadline;
    // Counts every start and stop, so the queue can tell that a timer taken out for expiry
    // was started again before its turn came.
    quint64 m_generation = 0;
};
