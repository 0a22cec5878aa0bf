/*
 * Checks the parts that tie the program to its Linux session: the choice of display platform, the
 * user's folders, the process start time and termination signals. The first three mostly run on an
 * environment or text passed in, so cases need no real session. Some tests do change process-wide
 * state, namely environment variables and signal dispositions, and the signal tests depend on each
 * handler being destroyed before the next is installed.
 */
#include "platform/process/ProcessStartTime.h"
#include "platform/session/DisplayPlatform.h"
#include "platform/session/UserFolders.h"
#include "platform/signals/TerminationSignal.h"
#include "support/Waits.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// A null pointer leaves the variable unset, which is a different case from setting it to an empty
// text.
struct PlatformCase {
    const char *qpaPlatform;
    const char *waylandDisplay;
    const char *sessionType;
    const char *chosen;
};

class DisplayPlatformChoice : public ::testing::TestWithParam<PlatformCase> { };

TEST_P(DisplayPlatformChoice, RunsWaylandSessionsThroughXcbUnlessTheUserChose)
{
    const PlatformCase &c = GetParam();
    QProcessEnvironment environment;
    const auto set = [&](const char *key, const char *value) {
        if (value)
            environment.insert(QString::fromLatin1(key), QString::fromLatin1(value));
    };
    set("QT_QPA_PLATFORM", c.qpaPlatform);
    set("WAYLAND_DISPLAY", c.waylandDisplay);
    set("XDG_SESSION_TYPE", c.sessionType);
    EXPECT_EQ(DisplayPlatform::chosenPlatform(environment), QByteArray(c.chosen));
}

// Either Wayland variable is enough to choose xcb, but a platform named in QT_QPA_PLATFORM is left
// alone, even on Wayland.
INSTANTIATE_TEST_SUITE_P(Cases, DisplayPlatformChoice,
    ::testing::Values(PlatformCase {nullptr, "wayland-0", nullptr, "xcb"},
        PlatformCase {nullptr, nullptr, "wayland", "xcb"}, PlatformCase {nullptr, nullptr, "x11", ""},
        PlatformCase {nullptr, nullptr, nullptr, ""}, PlatformCase {"", "wayland-0", nullptr, "xcb"},
        PlatformCase {"wayland", "wayland-0", "wayland", ""},
        PlatformCase {"offscreen", nullptr, nullptr, ""}));

TEST(UserFolders, RelativeBaseDirectoriesAreIgnored)
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("relative/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/home/someone/.config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("./cache"));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QString());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("relative/runtime"));
    // Only relative values are listed, in this order. The absolute config path is fine, the empty
    // state path counts as unset, and the runtime folder is not among the variables examined.
    EXPECT_EQ(UserFolders::relativeBaseDirectoryVariables(environment),
        QStringList({QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME")}));

    // From here on the process's own environment is used: applying removes the relative variable,
    // so later readers fall back to their default.
    qputenv("XDG_STATE_HOME", "relative/state");
    UserFolders::applyBeforeApplication();
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_STATE_HOME"));
}

TEST(UserFolders, HomeFolderMustBeAnAbsolutePathToAFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const struct {
        const char *name;
        // Optional so that an unset HOME can be told from an empty one.
        std::optional<QString> value;
        bool found;
    } cases[] = {
        {"unset", std::nullopt, false},
        {"empty", QString(), false},
        {"relative", QStringLiteral("home/someone"), false},
        {"missing", home.filePath(QStringLiteral("missing")), false},
        {"folder", home.path(), true},
    };
    for (const auto &c : cases) {
        QProcessEnvironment environment;
        if (c.value)
            environment.insert(QStringLiteral("HOME"), *c.value);
        EXPECT_EQ(UserFolders::homeFolder(environment).has_value(), c.found) << c.name;
    }
}

TEST(ProcessStartTime, ReadsTheStartFieldAfterAnyCommandName)
{
    // What follows the command name in a stat line: S is field 3, 1 to 18 are fields 4 to 21, and
    // 123456 is field 22, the start time in clock ticks.
    const QByteArray fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 123456 19 20";
    EXPECT_EQ(startTicksFromStatLine("42 (lumivane)" + fields), 123456u);
    // A command name may hold spaces and parentheses, so the fields have to be counted from the
    // last closing one.
    EXPECT_EQ(startTicksFromStatLine("42 (a (b) c) d)" + fields), 123456u);
    EXPECT_FALSE(startTicksFromStatLine("42 (lumivane) S 1 2 3"));
    EXPECT_FALSE(startTicksFromStatLine("no name here"));
    EXPECT_FALSE(
        startTicksFromStatLine("42 (x)" + QByteArray(" S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x")));

    const auto sinceStart = secondsSinceProcessStart();
    ASSERT_TRUE(sinceStart);
    EXPECT_GE(*sinceStart, 0.0);
}

TEST(TerminationSignal, TerminateInterruptAndHangUpAllAskForTheOneQuit)
{
    TerminationSignal handler;
    ASSERT_FALSE(handler.install());
    TerminationSignal second;
    // Signal dispositions belong to the whole process, so a second handler is refused while the
    // first one lives.
    EXPECT_EQ(second.install(), TerminationSignal::Error::alreadyInstalled);

    QSignalSpy received(&handler, &TerminationSignal::received);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        received.clear();
        // Two signals before the loop runs make one quit request at least, never a crash.
        ASSERT_EQ(::raise(signal), 0);
        ::raise(signal);
        // The spy notices only what is emitted while it waits, so received has to come from the
        // event loop and not from inside raise().
        EXPECT_TRUE(received.wait(generousWaitMs)) << "signal " << signal;
    }
}

TEST(TerminationSignal, HangUpIgnoredByTheStarterStaysIgnored)
{
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before = {};
    // Set before install(), the way nohup starts a program, and the former disposition is kept for
    // the end of the test.
    ASSERT_EQ(::sigaction(SIGHUP, &ignore, &before), 0);
    {
        TerminationSignal handler;
        ASSERT_FALSE(handler.install());
        QSignalSpy received(&handler, &TerminationSignal::received);
        ASSERT_EQ(::raise(SIGHUP), 0);
        // A terminate sent afterwards is the first thing the handler hears.
        ASSERT_EQ(::raise(SIGTERM), 0);
        ASSERT_TRUE(received.wait(generousWaitMs));
        EXPECT_EQ(received.size(), 1);
    }
    // Read after the handler's scope has closed, so it shows what the destructor left behind. The
    // same call puts back the disposition from before the test.
    struct sigaction after = {};
    ::sigaction(SIGHUP, &before, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN) << "the inherited disposition is put back";
}

} // namespace
