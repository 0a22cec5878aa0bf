/*
 * Checks the counter of unfinished launches that decides whether the application starts with
 * syncing paused. Constructing a LaunchGuard raises the stored counter by one and fixes the
 * decision; recordNormalQuit(), or the reset armed by scheduleReset(), sets it back to 0.
 * Destroying a guard without either leaves the launch counted as unfinished. The last tests cover
 * the question asked in safe mode, first with scripted answers and then with a real message box.
 */
#include "platform/alerts/MessageBoxAlertPresenter.h"
#include "shell/LaunchGuard.h"
#include "support/FakeAlertPresenter.h"
#include "support/KernelTimers.h"
#include "support/MessageBoxAnswer.h"
#include "support/TemporaryEnvironment.h"
#include "support/Waits.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The cases below spell the key out as unfinishedLaunches in the file text. If the constant were
// renamed, their values would no longer be found and the cases would fail.
const QString counterKey = QString::fromLatin1(LaunchGuard::counterKey);

class LaunchGuardTest : public ::testing::Test {
protected:
    // What the next launch finds in the settings file.
    qint64 storedCounter() { return UserDefaults(environment.settingsPath()).integer(counterKey); }

    // Guards refer to both members. They are locals of the test bodies, so they are gone before
    // the fixture destroys these.
    TemporaryEnvironment environment;
    FakeAlertPresenter alerts;
};

// `file` is the settings file the launch finds, `safeMode` the decision, and `stored` the counter
// left for the next launch.
struct CounterCase {
    const char *file;
    bool safeMode;
    qint64 stored;
};

class LaunchGuardCounter : public LaunchGuardTest, public ::testing::WithParamInterface<CounterCase> { };

TEST_P(LaunchGuardCounter, RaisesTheCounterAndDecidesOnSafeMode)
{
    const CounterCase &testCase = GetParam();
    // The constructor does all the work under test; the checks that follow just read its results.
    LaunchGuard guard(environment.writeSettingsFile(testCase.file), alerts);
    EXPECT_EQ(guard.startsInSafeMode(), testCase.safeMode);
    EXPECT_EQ(storedCounter(), testCase.stored);
    EXPECT_TRUE(alerts.presented.isEmpty());
}

// Safe mode starts when two unfinished launches are found: 1 becomes 2 without it, 2 becomes 3
// with it. Negative or unreadable values count as 0 and become 1. The largest 64-bit value stays
// as it is, because adding one would overflow.
INSTANTIATE_TEST_SUITE_P(LaunchGuard, LaunchGuardCounter,
    ::testing::Values(CounterCase {"", false, 1}, CounterCase {"[General]\nunfinishedLaunches=0\n", false, 1},
        CounterCase {"[General]\nunfinishedLaunches=1\n", false, 2},
        CounterCase {"[General]\nunfinishedLaunches=2\n", true, 3},
        CounterCase {"[General]\nunfinishedLaunches=7\n", true, 8},
        CounterCase {"[General]\nunfinishedLaunches=-4\n", false, 1},
        CounterCase {"[General]\nunfinishedLaunches=often\n", false, 1},
        CounterCase {"[General]\nunfinishedLaunches=9223372036854775807\n", true, 9223372036854775807}));

TEST_F(LaunchGuardTest, LaunchesEndingEarlyLeadToSafeModeUntilOneFinishes)
{
    // Each launch ends by destroying its guard: without a quit or a reset it stays unfinished.
    EXPECT_FALSE(LaunchGuard(environment.reopenDefaults(), alerts).startsInSafeMode());
    EXPECT_FALSE(LaunchGuard(environment.reopenDefaults(), alerts).startsInSafeMode());
    {
        // The two launches before left the counter at 2, so this one raises it to 3 and starts in
        // safe mode until recordNormalQuit() clears it.
        LaunchGuard third(environment.reopenDefaults(), alerts);
        EXPECT_TRUE(third.startsInSafeMode());
        third.recordNormalQuit();
        EXPECT_EQ(storedCounter(), 0);
    }
    // Finds 0 and raises it to 1: a single normal quit is enough to leave safe mode.
    EXPECT_FALSE(LaunchGuard(environment.reopenDefaults(), alerts).startsInSafeMode());
}

TEST_F(LaunchGuardTest, ResetAfterTheDelayCountsTheLaunchAsFinished)
{
    environment.defaults().setInteger(counterKey, 2);
    LaunchGuard guard(environment.defaults(), alerts, 10ms);
    ASSERT_TRUE(guard.startsInSafeMode());
    EXPECT_EQ(storedCounter(), 3);
    guard.scheduleReset();
    // Polls the settings file while the event loop runs, which the reset needs in order to fire.
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedCounter() == 0; }, generousWaitMs));
}

TEST_F(LaunchGuardTest, ResetWaitsOnTheClockThatKeepsCountingWhileTheComputerSleeps)
{
    EXPECT_EQ(LaunchGuard::standardResetDelay, 30s);
    LaunchGuard guard(environment.defaults(), alerts, 1h);
    // Shows that the constructor arms no such timer, so the one counted below comes from
    // scheduleReset().
    ASSERT_TRUE(armedContinuousClockTimers().isEmpty());
    guard.scheduleReset();
    const QList<std::chrono::nanoseconds> armed = armedContinuousClockTimers();
    ASSERT_EQ(armed.size(), 1);
    // The range leaves room for time that has passed since arming, yet is tight enough to show
    // that the hour given to the constructor is used.
    EXPECT_LE(armed.front(), 1h);
    EXPECT_GT(armed.front(), 50min);
}

TEST_F(LaunchGuardTest, GuardGoneBeforeTheResetWritesNothing)
{
    auto guard = std::make_unique<LaunchGuard>(environment.defaults(), alerts, 10ms);
    guard->scheduleReset();
    guard.reset();
    bool pastTheReset = false;
    // Waits 50 ms, well past the 10 ms reset, so that a reset outliving its guard would have had
    // its chance to write.
    QTimer::singleShot(50ms, [&] { pastTheReset = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return pastTheReset; }, generousWaitMs));
    // Still the 1 written by the constructor; a late reset would have made it 0.
    EXPECT_EQ(storedCounter(), 1);
}

TEST_F(LaunchGuardTest, SafeModeQuestionOffersToKeepSyncingPausedFirst)
{
    LaunchGuard guard(environment.defaults(), alerts);
    // The answers are button indexes, used up in order: 0 keeps the pause and gives false, 1 turns
    // syncing on and gives true.
    alerts.answers = {0, 1};
    EXPECT_FALSE(guard.askTurnSyncingOn());
    EXPECT_TRUE(guard.askTurnSyncingOn());

    ASSERT_EQ(alerts.presented.size(), 2);
    const Alert &alert = alerts.presented[0];
    EXPECT_EQ(alert.style, Alert::Style::warning);
    EXPECT_EQ(alert.messageText, u"Lumivane closed unexpectedly the last few times");
    EXPECT_EQ(alert.informativeText,
        u"Your notes are safe and all here. To keep them available, syncing with the cloud, your task "
        u"lists and Gnote is paused for now. You can turn it back on, or leave it paused until you next "
        u"open Lumivane.");
    // The order matters, because the guard tells the answers apart by index. Swapping the titles
    // alone would reverse what each button does.
    EXPECT_EQ(alert.buttons,
        QStringList({QStringLiteral("Keep Syncing Paused"), QStringLiteral("Turn Syncing On")}));
}

struct QuestionCase {
    const char *name;
    MessageBoxAnswer answer;
    const char *button;
    bool turnsSyncingOn;
};

class SafeModeQuestion : public LaunchGuardTest, public ::testing::WithParamInterface<QuestionCase> { };

TEST_P(SafeModeQuestion, OnlyTheSecondButtonTurnsSyncingOnInTheRealMessageBox)
{
    const QuestionCase &c = GetParam();
    MessageBoxAlertPresenter messageBoxes;
    LaunchGuard guard(environment.defaults(), messageBoxes);
    // Has to be set up before the question, since askTurnSyncingOn() does not return until the box
    // has been answered. The title matters for clickButton; the other ways of answering pass none.
    answerNextMessageBox(c.answer, QString::fromLatin1(c.button));
    EXPECT_EQ(guard.askTurnSyncingOn(), c.turnsSyncingOn);
}

// Every way of dismissing the box without choosing a button must leave syncing paused; turning it
// on takes a click on that button.
INSTANTIATE_TEST_SUITE_P(LaunchGuard, SafeModeQuestion,
    ::testing::Values(QuestionCase {"ReturnKeepsThePause", MessageBoxAnswer::returnKey, "", false},
        QuestionCase {"EscapeKeepsThePause", MessageBoxAnswer::escapeKey, "", false},
        QuestionCase {"CloseButtonKeepsThePause", MessageBoxAnswer::closeButton, "", false},
        QuestionCase {"KeepSyncingPaused", MessageBoxAnswer::clickButton, "Keep Syncing Paused", false},
        QuestionCase {"TurnSyncingOn", MessageBoxAnswer::clickButton, "Turn Syncing On", true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
