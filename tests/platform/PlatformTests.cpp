#include "platform/instance/SingleInstance.h"
#include "platform/process/ProcessStartTime.h"
#include "platform/session/DisplayPlatform.h"
#include "platform/signals/TerminationSignal.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

namespace {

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

INSTANTIATE_TEST_SUITE_P(Cases, DisplayPlatformChoice,
    ::testing::Values(PlatformCase {nullptr, "wayland-0", nullptr, "xcb"},
        PlatformCase {nullptr, nullptr, "wayland", "xcb"}, PlatformCase {nullptr, nullptr, "x11", ""},
        PlatformCase {nullptr, nullptr, nullptr, ""}, PlatformCase {"", "wayland-0", nullptr, "xcb"},
        PlatformCase {"wayland", "wayland-0", "wayland", ""},
        PlatformCase {"offscreen", nullptr, nullptr, ""}));

TEST(ProcessStartTime, ReadsTheStartFieldAfterAnyCommandName)
{
    const QByteArray fields = " S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 123456 19 20";
    EXPECT_EQ(startTicksFromStatLine("42 (lumivane)" + fields), 123456u);
    EXPECT_EQ(startTicksFromStatLine("42 (a (b) c) d)" + fields), 123456u);
    EXPECT_FALSE(startTicksFromStatLine("42 (lumivane) S 1 2 3"));
    EXPECT_FALSE(startTicksFromStatLine("no name here"));
    EXPECT_FALSE(
        startTicksFromStatLine("42 (x)" + QByteArray(" S 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 x")));

    const auto sinceStart = secondsSinceProcessStart();
    ASSERT_TRUE(sinceStart);
    EXPECT_GE(*sinceStart, 0.0);
}

TEST(TerminationSignal, TurnsSigtermIntoASignalOnTheEventLoop)
{
    TerminationSignal handler;
    ASSERT_FALSE(handler.install());
    TerminationSignal second;
    EXPECT_EQ(second.install(), TerminationSignal::Error::alreadyInstalled);

    QSignalSpy received(&handler, &TerminationSignal::received);
    ASSERT_EQ(::raise(SIGTERM), 0);
    ::raise(SIGTERM);
    EXPECT_TRUE(received.wait(5000));
    // Two signals before the loop ran still make one quit request at least, never a crash.
    EXPECT_GE(received.size(), 1);
}

TEST(SingleInstance, LockKeepsASecondCopyOutOfTheDataDirectory)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    {
        SingleInstance first;
        EXPECT_EQ(first.lockDataDirectory(directory.path()), SingleInstance::Claim::primary);
        SingleInstance second;
        EXPECT_EQ(second.lockDataDirectory(directory.path()), SingleInstance::Claim::anotherIsRunning);
    }
    // The first copy is gone: the lock is free again.
    SingleInstance later;
    EXPECT_EQ(later.lockDataDirectory(directory.path()), SingleInstance::Claim::primary);
}

TEST(SingleInstance, LockLeftByADeadProcessIsTakenOver)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    QFile stale(QDir(directory.path()).filePath(QString::fromLatin1(SingleInstance::lockFileName)));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    // QLockFile's format: pid, application name, host name. No process has this pid.
    stale.write("2147483646\nlumivane\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    stale.close();
    SingleInstance instance;
    EXPECT_EQ(instance.lockDataDirectory(directory.path()), SingleInstance::Claim::primary);
}

TEST(SingleInstance, UnwritableFolderLeavesTheProblemToTheStore)
{
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    SingleInstance instance;
    EXPECT_EQ(instance.lockDataDirectory(directory.filePath(QStringLiteral("missing/folder"))),
        SingleInstance::Claim::primary);
}

} // namespace
