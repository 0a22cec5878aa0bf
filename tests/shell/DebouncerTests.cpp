#include "shell/Debouncer.h"
#include "support/KernelTimers.h"
#include "support/Waits.h"

#include <QString>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr auto delay = 20ms;

// Runs the event loop until a debouncer of `wait`, scheduled now, has run: by then every
// shorter wait started before it has ended too.
void waitPast(std::chrono::milliseconds wait)
{
    bool done = false;
    Debouncer sentinel(wait);
    sentinel.schedule([&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, generousWaitMs));
}

void waitPastDelay()
{
    waitPast(delay * 2);
}

struct OperationCase {
    const char *operations; // A/B: schedule an action that records its letter; c: cancel; f: flush
    const char *ranAtOnce;
    const char *ranInTheEnd;
};

class DebouncerOperations : public ::testing::TestWithParam<OperationCase> { };

TEST_P(DebouncerOperations, RunsOnlyTheLatestActionOnce)
{
    const OperationCase &testCase = GetParam();
    QString ran;
    Debouncer debouncer(delay);
    for (const char operation : std::string_view(testCase.operations)) {
        switch (operation) {
        case 'c':
            debouncer.cancel();
            break;
        case 'f':
            debouncer.flush();
            break;
        default:
            debouncer.schedule([&ran, operation] { ran += QLatin1Char(operation); });
        }
    }
    EXPECT_EQ(ran, QLatin1String(testCase.ranAtOnce));
    waitPastDelay();
    EXPECT_EQ(ran, QLatin1String(testCase.ranInTheEnd));
    EXPECT_FALSE(debouncer.isPending());
}

INSTANTIATE_TEST_SUITE_P(Debouncer, DebouncerOperations,
    ::testing::Values(OperationCase {"A", "", "A"}, OperationCase {"AB", "", "B"},
        OperationCase {"Af", "A", "A"}, OperationCase {"ABf", "B", "B"}, OperationCase {"Ac", "", ""},
        OperationCase {"AcB", "", "B"}, OperationCase {"f", "", ""}, OperationCase {"AfB", "A", "AB"},
        OperationCase {"Aff", "A", "A"}, OperationCase {"Afc", "A", "A"}));

TEST(Debouncer, ReplacingActionWaitsTheFullDelayAgain)
{
    Debouncer debouncer(100ms);
    QString ran;
    ContinuousClock::time_point ranAt;
    debouncer.schedule([&] { ran += u'A'; });
    // Part of the wait passes without the event loop, so however slow the machine, A can only
    // run if the second schedule failed to replace it.
    QTest::qSleep(60);
    const auto scheduledB = ContinuousClock::now();
    debouncer.schedule([&] {
        ran += u'B';
        ranAt = ContinuousClock::now();
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ran.isEmpty(); }, generousWaitMs));
    EXPECT_EQ(ran, u"B");
    EXPECT_GE(ranAt - scheduledB, 100ms);
}

TEST(Debouncer, WaitsOnTheClockThatKeepsCountingWhileTheComputerSleeps)
{
    Debouncer debouncer(1h);
    ASSERT_TRUE(armedContinuousClockTimers().isEmpty());
    debouncer.schedule([] {});
    const QList<std::chrono::nanoseconds> armed = armedContinuousClockTimers();
    ASSERT_EQ(armed.size(), 1);
    EXPECT_LE(armed.front(), 1h);
    EXPECT_GT(armed.front(), 50min);
    debouncer.cancel();
    EXPECT_TRUE(armedContinuousClockTimers().isEmpty());
}

TEST(Debouncer, ActionMayScheduleItsOwnDebouncerAgain)
{
    Debouncer debouncer(delay);
    QStringList ran;
    debouncer.schedule([&] {
        ran << QStringLiteral("first");
        debouncer.schedule([&] { ran << QStringLiteral("second"); });
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, generousWaitMs));
    EXPECT_EQ(ran, QStringList({QStringLiteral("first"), QStringLiteral("second")}));

    // The same from a flush: the action's new wait is not run by the flush itself.
    ran.clear();
    debouncer.schedule([&] {
        ran << QStringLiteral("flushed");
        debouncer.schedule([&] { ran << QStringLiteral("later"); });
    });
    debouncer.flush();
    EXPECT_EQ(ran, QStringList({QStringLiteral("flushed")}));
    EXPECT_TRUE(debouncer.isPending());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 2; }, generousWaitMs));
}

TEST(Debouncer, DestroyedDebouncerRunsNothing)
{
    bool ran = false;
    auto debouncer = std::make_unique<Debouncer>(delay);
    debouncer->schedule([&] { ran = true; });
    debouncer.reset();
    waitPastDelay();
    EXPECT_FALSE(ran);
}

TEST(Debouncer, ActionMayDestroyItsDebouncer)
{
    auto debouncer = std::make_unique<Debouncer>(delay);
    bool ran = false;
    debouncer->schedule([&] {
        debouncer.reset();
        ran = true;
    });
    debouncer->flush();
    EXPECT_TRUE(ran);
    EXPECT_EQ(debouncer, nullptr);

    // The same when the wait ends on its own.
    ran = false;
    debouncer = std::make_unique<Debouncer>(delay);
    debouncer->schedule([&] {
        debouncer.reset();
        ran = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran; }, generousWaitMs));
    EXPECT_EQ(debouncer, nullptr);
}

} // namespace
