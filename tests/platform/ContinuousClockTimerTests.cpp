/*
 * Exercises single-shot timers that count on a clock which keeps running while the computer
 * sleeps. Tests start them by delay or by absolute deadline, let the event loop run, and compare
 * what the timeout slots recorded with what was asked for. The armed kernel timers are
 * process-wide state read through armedContinuousClockTimers(), so a test that inspects that list
 * relies on other tests leaving no wait running.
 */
#include "platform/clock/ContinuousClockTimer.h"
#include "support/KernelTimers.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace std::chrono_literals;

namespace {

TEST(ContinuousClockTimer, NeverEndsBeforeItsDeadline)
{
    // Qt's coarse timers end up to 5 % early (rounding to boundaries they like): with these
    // delays some of them would.
    const std::chrono::milliseconds delays[] = {0ms, 1ms, 13ms, 51ms, 104ms, 252ms, 520ms, 1030ms, 1270ms};
    std::map<int, ContinuousClock::time_point> deadlines, ended;
    // Held by pointer because a QObject cannot be moved when the vector grows.
    std::vector<std::unique_ptr<ContinuousClockTimer>> timers;
    for (int i = 0; i < int(std::size(delays)); ++i) {
        auto &timer = timers.emplace_back(std::make_unique<ContinuousClockTimer>());
        // The index is captured by value since the loop has moved on by the time the slot runs.
        // The count is checked before the assignment, because ended[i] would itself insert the
        // entry.
        QObject::connect(timer.get(), &ContinuousClockTimer::timeout, [&ended, i] {
            EXPECT_FALSE(ended.count(i)) << "a wait ends once";
            ended[i] = ContinuousClock::now();
        });
        timer->start(delays[i]);
        // Read before the event loop gets a chance to run, so even the 0 ms wait still has a
        // deadline to dereference.
        deadlines[i] = *timer->deadline();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.size() == std::size(delays); }, generousWaitMs));
    for (const auto &[i, end] : ended) {
        EXPECT_GE(end, deadlines[i]) << "delay " << delays[i].count() << " ms";
        EXPECT_FALSE(timers[i]->isActive());
    }
}

TEST(ContinuousClockTimer, CountsOnTheClockThatKeepsCountingInSleepWithOneKernelTimer)
{
    ASSERT_TRUE(armedContinuousClockTimers().isEmpty());
    ContinuousClockTimer later, soonest, latest;
    later.start(2h);
    soonest.start(1h);
    latest.start(3h);
    // One kernel timer for all of them, armed for the earliest wait.
    const QList<std::chrono::nanoseconds> armed = armedContinuousClockTimers();
    ASSERT_EQ(armed.size(), 1);
    // More than 50 minutes and at most 1 h left fits only the 1 h wait, and leaves ten minutes of
    // slack for a slow run.
    EXPECT_LE(armed.front(), 1h);
    EXPECT_GT(armed.front(), 50min);

    soonest.stop();
    later.stop();
    ASSERT_EQ(armedContinuousClockTimers().size(), 1);
    // Of the 3 h wait nearly all is left, while a kernel timer still armed for the stopped 2 h
    // wait could show 2 h at most.
    EXPECT_GT(armedContinuousClockTimers().front(), 2h) << "stopping the earliest rearms for the next one";
    latest.stop();
    EXPECT_TRUE(armedContinuousClockTimers().isEmpty());
}

TEST(ContinuousClockTimer, DeadlinePassedDuringSleepEndsTheWaitAtWake)
{
    // What the clock reads at wake when the computer slept through the deadline.
    ContinuousClockTimer timer;
    QSignalSpy ended(&timer, &ContinuousClockTimer::timeout);
    timer.startUntil(ContinuousClock::now() - 5min);
    // The spy's wait() notices only signals emitted while it runs, so a deadline already past must
    // still be reported from the event loop and not from inside startUntil().
    ASSERT_TRUE(ended.wait(generousWaitMs));
    EXPECT_EQ(ended.size(), 1);
}

TEST(ContinuousClockTimer, StoppedRestartedAndDeletedTimersKeepOnlyTheirLatestWait)
{
    ContinuousClockTimer first, restarted, replaced, stopped;
    // On the heap because the slot of first deletes it while its own timeout is already due.
    auto *deletedInSlot = new ContinuousClockTimer;
    QStringList ended;
    const auto record = [&ended](ContinuousClockTimer &timer, const QString &name) {
        QObject::connect(&timer, &ContinuousClockTimer::timeout, [&ended, name] { ended << name; });
    };
    record(first, QStringLiteral("first"));
    record(restarted, QStringLiteral("restarted"));
    record(stopped, QStringLiteral("stopped"));
    record(replaced, QStringLiteral("replaced"));
    record(*deletedInSlot, QStringLiteral("deleted"));
    // The first slot runs while the others are due as well: what it does to them holds.
    QObject::connect(&first, &ContinuousClockTimer::timeout, [&] {
        restarted.start(20ms);
        stopped.stop();
        delete deletedInSlot;
    });
    // Four deadlines in the past, 1 ms apart, make all four waits due at once and fix their order:
    // first comes before the three it acts on.
    const auto past = ContinuousClock::now() - 1s;
    first.startUntil(past);
    restarted.startUntil(past + 1ms);
    stopped.startUntil(past + 2ms);
    deletedInSlot->startUntil(past + 3ms);
    replaced.start(10min);
    replaced.start(5ms); // a second start replaces the first wait

    // The restarted wait ends last: its 20 ms begin in the slot of first, after the 5 ms of
    // replaced have begun. By then a wrongly kept wait of stopped or deletedInSlot would have
    // shown up in the list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.contains(u"restarted"); }, generousWaitMs));
    EXPECT_EQ(ended,
        QStringList({QStringLiteral("first"), QStringLiteral("replaced"), QStringLiteral("restarted")}));
    EXPECT_TRUE(armedContinuousClockTimers().isEmpty());
}

} // namespace
