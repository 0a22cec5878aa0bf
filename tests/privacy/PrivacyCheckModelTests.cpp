/*
 * Drives the check model against a fake capture and checks the outcomes, the probe panels, the
 * signals and what the settings remember. Test and fake share one log: a run appends each request
 * to it, and the test either answers the pending callback by hand or sets an automatic answer
 * beforehand. Hand answers hold the run still at a known step, while automatic ones let it finish
 * by itself. The model is created on the first call of model(), so anything it depends on at
 * construction has to be decided before that call.
 */
#include "PrivacyTestSupport.h"
#include "privacy/PrivacyCheckModel.h"
#include "shell/AppSettings.h"
#include "support/TemporaryEnvironment.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Kind = CaptureOutcome::Kind;
// An upper bound, not a delay: a wait ends as soon as its condition holds, so the full minute
// passes only when something fails.
constexpr int waitMs = 60000;

// Hidden widgets are listed too, so an empty list means that the panels are gone and not just out
// of sight. Tests that care about visibility ask each panel.
QList<QWidget *> probePanels()
{
    QList<QWidget *> panels;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("PrivacyProbePanel"))
            panels.append(widget);
    }
    return panels;
}

class PrivacyCheckModelTest : public ::testing::Test {
protected:
    // The argument counts only on the call that creates the model. A test without permission must
    // therefore begin with model(false); later plain model() calls return that same object.
    PrivacyCheckModel &model(bool permission = true)
    {
        if (!m_model)
            m_model = std::make_unique<PrivacyCheckModel>(
                settings, permission, fakeEnvironment(log, systemVersion, permission));
        return *m_model;
    }

    // Runs a check whose captures answer with `answer` (legacy with `legacy`) and waits for it.
    PrivacyCheckResult runWith(bool protection, const CaptureAnswer &answer, const CaptureAnswer &legacy)
    {
        log->automatic = answer;
        log->legacyAnswer = legacy;
        // The spy has to exist before the run starts, and a new one per call keeps the signals of
        // earlier runs out. The wait below is an EXPECT because ASSERT_TRUE cannot be used in a
        // function that returns a value.
        QSignalSpy finished(&model(), &PrivacyCheckModel::resultChanged);
        model().run(protection);
        EXPECT_TRUE(finished.wait(waitMs));
        return *model().result();
    }

    TemporaryEnvironment environment;
    AppSettings settings {environment.defaults()};
    // Shared because the fake captures are made and destroyed inside a run: the log outlives them,
    // so the test can still read the flag that their destructor sets.
    std::shared_ptr<FakeScreenCapture::Log> log = std::make_shared<FakeScreenCapture::Log>();
    // Shared with the environment, which reads it on each request, so a test can change the system
    // version under a living model.
    std::shared_ptr<QString> systemVersion
        = std::make_shared<QString>(QStringLiteral("Debian 12 (kernel 6.1.0)"));
    // Declared last, so it is destroyed first, while the settings it was given still exist.
    std::unique_ptr<PrivacyCheckModel> m_model;
};

TEST_F(PrivacyCheckModelTest, RunShowsPanelsCapturesEveryMethodInOrderAndCleansUp)
{
    QSignalSpy running(&model(), &PrivacyCheckModel::isRunningChanged);
    model().run(true);
    EXPECT_TRUE(model().isRunning());
    // With no automatic answer the first request stays pending, which stops the run here with its
    // panels on screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->pending.size() == 1; }, waitMs));
    const QList<QWidget *> panels = probePanels();
    ASSERT_EQ(panels.size(), 2);
    for (QWidget *panel : panels)
        EXPECT_TRUE(panel->isVisible());
    // Two panels of 120 by 60 side by side.
    EXPECT_EQ(log->areas.first().size(), QSize(240, 60));

    // The legacy capture returns its answer directly instead of through a callback, so the answer
    // must be in place before the third callback below lets the run reach it.
    log->legacyAnswer = CaptureAnswer::failure(CaptureError::notAvailable);
    // Each method waits for the one before it.
    const CaptureAnswer answers[] = {CaptureAnswer::picture(sceneImage(Scene::bothPanels)),
        CaptureAnswer::failure(CaptureError::timedOut),
        CaptureAnswer::picture(sceneImage(Scene::controlOnly))};
    for (const CaptureAnswer &answer : answers) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !log->pending.isEmpty(); }, waitMs));
        // The callback leaves the list before it is called, so the next turn of the loop waits for
        // a new request and cannot answer the same one twice.
        log->pending.takeFirst()(answer);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isRunning(); }, waitMs));

    EXPECT_EQ(log->calls,
        (QList<QString> {QStringLiteral("stream"), QStringLiteral("screenshot"), QStringLiteral("systemTool"),
            QStringLiteral("legacy")}));
    const PrivacyCheckResult result = *model().result();
    EXPECT_EQ(result.outcome(CaptureMethod::stream), CaptureOutcome::visible());
    EXPECT_EQ(result.outcome(CaptureMethod::screenshot),
        CaptureOutcome::inconclusive(QStringLiteral("The capture did not finish in time")));
    EXPECT_EQ(result.outcome(CaptureMethod::systemTool), CaptureOutcome::hidden());
    EXPECT_EQ(result.outcome(CaptureMethod::legacy),
        CaptureOutcome::inconclusive(QStringLiteral("Not available on this system")));
    EXPECT_TRUE(result.protectionWasOn);
    EXPECT_EQ(result.systemVersion, *systemVersion);
    // One change when the run starts and one when it ends.
    EXPECT_EQ(running.count(), 2);
    for (QWidget *panel : probePanels())
        EXPECT_FALSE(panel->isVisible());
    // The panels are already hidden when the run ends, but their deletion may need another turn of
    // the event loop, so this waits.
    EXPECT_TRUE(QTest::qWaitFor([&] { return probePanels().isEmpty() && log->destroyed; }, waitMs));
}

TEST_F(PrivacyCheckModelTest, WithoutPermissionNoPanelIsShownAndEveryMethodSaysSo)
{
    QSignalSpy finished(&model(false), &PrivacyCheckModel::resultChanged);
    EXPECT_FALSE(model().hasPermission());
    model().run(true);
    EXPECT_TRUE(probePanels().isEmpty());
    // wait() counts only signals that arrive while it is waiting, so this also shows that the
    // result comes through the event loop and not from within run().
    ASSERT_TRUE(finished.wait(waitMs));
    for (const CaptureMethod method : allCaptureMethods)
        EXPECT_EQ(model().result()->outcome(method),
            CaptureOutcome::inconclusive(QStringLiteral("Screen Recording permission is off")));
    EXPECT_TRUE(log->calls.isEmpty());
    // Protection was on, but a run with nothing conclusive must not count as a check of this
    // system.
    EXPECT_FALSE(settings.privacyCheckSystemVersion());
}

// The two starts differ in their argument, so protectionWasOn tells which of them the result
// belongs to.
TEST_F(PrivacyCheckModelTest, SecondStartDuringARunIsDropped)
{
    model().run(true);
    model().run(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->pending.size() == 1; }, waitMs));
    EXPECT_TRUE(model().isRunning());
    // This answers the methods still to come. The stream request is already pending and has to be
    // answered by hand.
    log->automatic = CaptureAnswer::picture(sceneImage(Scene::bothPanels));
    log->pending.takeFirst()(*log->automatic);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model().isRunning(); }, waitMs));
    EXPECT_EQ(log->calls.count(QStringLiteral("stream")), 1);
    EXPECT_TRUE(model().result()->protectionWasOn);
}

TEST_F(PrivacyCheckModelTest, OnlyConclusiveRunsWithProtectionAreRemembered)
{
    const auto visible = CaptureAnswer::picture(sceneImage(Scene::bothPanels));
    const auto hidden = CaptureAnswer::picture(sceneImage(Scene::controlOnly));
    const auto failed = CaptureAnswer::failure(CaptureError::noPicture);

    // Protection off: shown, never remembered, even when every method saw the panel.
    runWith(false, visible, visible);
    EXPECT_FALSE(settings.privacyCheckSystemVersion());
    EXPECT_FALSE(settings.privacyCheckFoundVisible());
    EXPECT_FALSE(model().isCheckedOnThisSystem());

    // One visible outcome among three inconclusive ones.
    QSignalSpy checked(&model(), &PrivacyCheckModel::isCheckedOnThisSystemChanged);
    // The first answer serves the three asynchronous methods and the second the legacy one, so a
    // single visible outcome is enough for the finding.
    runWith(true, failed, visible);
    EXPECT_EQ(settings.privacyCheckSystemVersion(), *systemVersion);
    EXPECT_TRUE(settings.privacyCheckFoundVisible());
    EXPECT_TRUE(model().isCheckedOnThisSystem());
    EXPECT_TRUE(model().warnsThatNotesShow());
    EXPECT_EQ(checked.count(), 1);
    // With the notes already hidden there is nothing to warn about, though the finding itself
    // stays stored.
    settings.setNotesHidden(true);
    EXPECT_FALSE(model().warnsThatNotesShow());
    settings.setNotesHidden(false);

    // Nothing conclusive leaves the memory as it was.
    const Timestamp before = model().result()->date;
    runWith(true, failed, failed);
    EXPECT_TRUE(settings.privacyCheckFoundVisible());
    // Not strictly greater, since two quick runs may end on the same timestamp.
    EXPECT_GE(model().result()->date, before);
    EXPECT_EQ(model().result()->summary(),
        QStringLiteral("The check could not capture the screen, so it cannot tell."));

    // A later run with every conclusive outcome hidden clears the finding.
    runWith(true, hidden, failed);
    EXPECT_FALSE(settings.privacyCheckFoundVisible());

    // A system update: the remembered check no longer counts.
    *systemVersion = QStringLiteral("Debian 13 (kernel 6.12.0)");
    // No run happens in between: the stored version simply no longer equals the current one.
    EXPECT_FALSE(model().isCheckedOnThisSystem());
}

TEST_F(PrivacyCheckModelTest, CancelEndsTheRunWithoutAResult)
{
    model().run(true);
    // Waits until a capture exists, so that there is one for cancel() to destroy.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->pending.size() == 1; }, waitMs));
    QSignalSpy results(&model(), &PrivacyCheckModel::resultChanged);
    model().cancel();
    EXPECT_FALSE(model().isRunning());
    // Checked without turning the event loop: unlike a run that ends normally, a cancelled one
    // must have removed its capture and panels by the time cancel() returns.
    EXPECT_TRUE(log->destroyed);
    EXPECT_TRUE(probePanels().isEmpty());
    EXPECT_FALSE(model().result());
    EXPECT_EQ(results.count(), 0);
    // A new run can start at once.
    log->destroyed = false;
    model().run(true);
    EXPECT_TRUE(model().isRunning());
}

// The model starts with permission, so setting true again is no change and must stay silent.
TEST_F(PrivacyCheckModelTest, PermissionTellsOnlyOfChanges)
{
    QSignalSpy changed(&model(), &PrivacyCheckModel::hasPermissionChanged);
    model().setHasPermission(true);
    EXPECT_EQ(changed.count(), 0);
    model().setHasPermission(false);
    EXPECT_EQ(changed.count(), 1);
}

} // namespace
