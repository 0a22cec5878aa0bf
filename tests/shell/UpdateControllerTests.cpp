/*
 * Drives an UpdateController without a real updater or a real idle clock. Fixture passes in a
 * factory for the component, which may return null, and a function that reports a scripted idle
 * time. configure() calls the factory when there is a key; the delegate methods are then called
 * directly, as the component would, to follow the waiting flag and the install that is put off
 * until the computer is idle.
 */
#include "platform/idle/IdleTime.h"
#include "shell/UpdateController.h"
#include "support/FakeSoftwareUpdater.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

// An update controller over a fake component and a scripted idle time.
struct Fixture {
    explicit Fixture(const QString &key = QStringLiteral("bm90IGEgcmVhbCBrZXk="), bool appImage = true)
    {
        UpdateController::Options options;
        options.signingKey = key;
        // Counts each call, including those that return null. Null is the case in which the
        // application has no updater of its own and updates come from the package manager.
        options.makeUpdater = [this, appImage](UpdaterDelegate &) -> std::unique_ptr<SoftwareUpdater> {
            ++made;
            return appImage ? std::make_unique<FakeSoftwareUpdater>() : nullptr;
        };
        // Reads `idle` anew at each call, so a test can change it between checks. The lambdas hold
        // `this`, so a Fixture must stay where it was built.
        options.idleSeconds = [this] { return idle; };
        controller = std::make_unique<UpdateController>(options);
    }

    int made = 0;
    std::optional<double> idle;
    // Declared last so that it is destroyed first, while the members its callbacks use still
    // exist.
    std::unique_ptr<UpdateController> controller;
};

TEST(UpdateController, StartsTheComponentOnceAndOnlyWithAKey)
{
    // Spaces and tabs alone do not make a key, while spaces around one do no harm. A line feed
    // does count as a character.
    const std::pair<const char *, bool> keys[] = {
        {"", false},
        {"   \t ", false},
        {" key ", true},
        {"\n", true},
    };
    for (const auto &[key, counts] : keys)
        EXPECT_EQ(UpdateController::hasUpdateKey(QString::fromLatin1(key)), counts) << '"' << key << '"';

    Fixture blank(QStringLiteral("  "));
    blank.controller->configure();
    EXPECT_FALSE(blank.controller->isConfigured());
    EXPECT_FALSE(blank.controller->controller());
    EXPECT_EQ(blank.made, 0);

    Fixture keyed;
    QSignalSpy configured(keyed.controller.get(), &UpdateController::isConfiguredChanged);
    keyed.controller->configure();
    // The second call must change nothing: one component made, one change signalled.
    keyed.controller->configure();
    EXPECT_EQ(keyed.made, 1);
    EXPECT_TRUE(keyed.controller->controller());
    EXPECT_TRUE(keyed.controller->isConfigured());
    EXPECT_EQ(configured.size(), 1);

    Fixture packaged(QStringLiteral("key"), false);
    packaged.controller->configure();
    EXPECT_FALSE(packaged.controller->isConfigured());
    EXPECT_TRUE(packaged.controller->updatesComeFromPackageManager());
}

TEST(UpdateController, WaitingFlagFollowsTheComponent)
{
    Fixture fixture;
    UpdateController &updates = *fixture.controller;
    // Records changes of the flag, not calls, which is what the two counts below rely on.
    QSignalSpy waiting(&updates, &UpdateController::updateIsWaitingChanged);
    EXPECT_TRUE(updates.allowsGentleReminders());
    EXPECT_TRUE(updates.shouldDriverShowScheduledUpdate(true));
    EXPECT_FALSE(updates.shouldDriverShowScheduledUpdate(false));

    // True means the component shows the update itself, so there is nothing left waiting and no
    // signal is sent.
    updates.driverWillShowUpdate(true);
    EXPECT_FALSE(updates.updateIsWaiting());
    updates.driverWillShowUpdate(false);
    updates.driverWillShowUpdate(false);
    EXPECT_TRUE(updates.updateIsWaiting());
    EXPECT_EQ(waiting.size(), 1);
    updates.updateReceivedAttention();
    EXPECT_FALSE(updates.updateIsWaiting());
    updates.setUpdateIsWaiting(true);
    updates.updateSessionWillFinish();
    EXPECT_FALSE(updates.updateIsWaiting());
    // One signal for each real change: set, cleared by attention, set again, cleared at the end of
    // the session. The repeated driverWillShowUpdate(false) adds none.
    EXPECT_EQ(waiting.size(), 4);
}

TEST(UpdateController, InstallsOnceTheComputerHasBeenIdleForTenMinutes)
{
    Fixture fixture;
    UpdateController &updates = *fixture.controller;
    int first = 0;
    int second = 0;
    EXPECT_TRUE(updates.willInstallOnQuit([&] { ++first; }));
    // Kept just to compare addresses; the second announcement may delete this timer, so it must
    // not be used after that.
    QTimer *firstTimer = updates.quietTimer();
    EXPECT_TRUE(updates.willInstallOnQuit([&] { ++second; }));
    ASSERT_TRUE(updates.quietTimer());
    EXPECT_NE(updates.quietTimer(), firstTimer) << "the second announcement restarts the timer";
    EXPECT_TRUE(updates.quietTimer()->isActive());
    EXPECT_EQ(updates.quietTimer()->interval(), 60000);

    updates.installIfIdle();
    EXPECT_EQ(second, 0) << "no idle time known: never idle";
    fixture.idle = 599;
    updates.installIfIdle();
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(updates.quietTimer());

    // 599 s was still too short; 659 s is past the ten minutes. The handler announced last runs
    // once, and the one it replaced does not run at all.
    fixture.idle = 659;
    updates.installIfIdle();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    // The timer is gone after the install, but the handler is still held, as hasInstallNow()
    // shows.
    EXPECT_FALSE(updates.quietTimer());
    EXPECT_TRUE(updates.hasInstallNow());
}

// The empty result is the same value that the fixture's `idle` starts with, and installIfIdle()
// does not install on it. Without a way to measure idle time, the install is therefore not started
// early.
TEST(UpdateController, WithoutTheScreenSaverExtensionNothingIsIdle)
{
    // The offscreen platform has no X display.
    EXPECT_FALSE(secondsSinceLastInput());
}

} // namespace
