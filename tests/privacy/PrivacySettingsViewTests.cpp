/*
 * Works the settings pane as a user would, clicking its buttons and reading the texts it shows.
 * The fixture is itself the pane's host: the pane gets its settings, check model and hotkey text
 * from it, and the fixture records what the pane asks of it. Widgets are found by object name, so
 * renaming one in the pane breaks these tests. The check model runs on a fake capture whose shared
 * log decides when and how captures answer. Some tests depend on the pane being built before a
 * value changes, since child() and statusText() create it on first use.
 */
#include "PrivacyTestSupport.h"
#include "privacy/PrivacyCheckModel.h"
#include "privacy/PrivacyCheckResultView.h"
#include "privacy/PrivacyHelpView.h"
#include "privacy/PrivacyHost.h"
#include "privacy/PrivacySettingsView.h"
#include "shell/AppSettings.h"
#include "support/TemporaryEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int waitMs = 60000;

class PrivacySettingsViewTest : public ::testing::Test, public PrivacyHost {
protected:
    // The settings and the model are held by pointer, which lets these const methods hand out
    // references that can be changed.
    AppSettings &settings() const override { return *m_settings; }
    PrivacyCheckModel &privacyCheck() const override { return *m_model; }
    // Records the setting's value at the moment of the call, not just the call, so a test can see
    // whether the setting was written first.
    void applySharingType() override { applied.append(m_settings->hideFromScreenSharing()); }
    std::optional<QString> toggleNotesShortcutText() const override { return shortcut; }
    // Keeps one callback, the last one registered.
    void observeToggleNotesShortcut(QObject *, std::function<void()> changed) override
    {
        shortcutChanged = std::move(changed);
    }
    // The user records another combination for the hotkey, or clears it.
    void recordShortcut(std::optional<QString> text)
    {
        // Stored before the callback runs, because the callback carries no text and the pane has
        // to ask toggleNotesShortcutText() for it. Without a pane there is no callback to call.
        shortcut = std::move(text);
        if (shortcutChanged)
            shortcutChanged();
    }

    // Built and shown on first use, so a test can prepare settings or permission beforehand.
    PrivacySettingsView &pane()
    {
        if (!m_pane) {
            m_pane = std::make_unique<PrivacySettingsView>(*this);
            m_pane->show();
        }
        return *m_pane;
    }
    // Creates the pane if there is none yet, and gives null when no child has that name and type.
    template <typename T> T *child(const char *name)
    {
        return pane().findChild<T *>(QString::fromLatin1(name));
    }
    // A missing status and a hidden one both read as an empty string. isVisibleTo() asks whether
    // the widget would show if the pane did, so the answer does not depend on the pane's own
    // window being on screen.
    QString statusText()
    {
        const auto *status = pane().findChild<QWidget *>(QStringLiteral("status"));
        return status && status->isVisibleTo(&pane()) ? status->accessibleName() : QString();
    }

    TemporaryEnvironment environment;
    std::unique_ptr<AppSettings> m_settings = std::make_unique<AppSettings>(environment.defaults());
    std::shared_ptr<FakeScreenCapture::Log> log = std::make_shared<FakeScreenCapture::Log>();
    std::shared_ptr<QString> systemVersion
        = std::make_shared<QString>(QStringLiteral("Debian 12 (kernel 6.1.0)"));
    std::unique_ptr<PrivacyCheckModel> m_model
        = std::make_unique<PrivacyCheckModel>(*m_settings, true, fakeEnvironment(log, systemVersion));
    QList<bool> applied;
    std::optional<QString> shortcut;
    std::function<void()> shortcutChanged;
    // Declared last, so the pane is destroyed before the model, the settings and the other host
    // members it uses.
    std::unique_ptr<PrivacySettingsView> m_pane;
};

TEST_F(PrivacySettingsViewTest, ToggleWritesTheSettingThenAppliesIt)
{
    auto *toggle = child<QCheckBox>("hideFromScreenSharing");
    EXPECT_TRUE(toggle->isChecked());
    toggle->click();
    EXPECT_FALSE(m_settings->hideFromScreenSharing());
    // A value that was never stored could read as false as well, so the test first makes sure that
    // one was written.
    EXPECT_TRUE(environment.defaults().hasStoredValue(QStringLiteral("hideFromScreenSharing")));
    EXPECT_FALSE(environment.defaults().boolean(QStringLiteral("hideFromScreenSharing")));
    toggle->click();
    // Each entry is the new value, so the setting was already changed when the host was told to
    // apply it.
    EXPECT_EQ(applied, (QList<bool> {false, true}));
    // A change made outside the pane has to reach the check box too.
    m_settings->setHideFromScreenSharing(false);
    EXPECT_FALSE(toggle->isChecked());
}

// The label is fetched once and kept, so the same widget must change its text and visibility as
// the combination changes. Clearing the combination hides the sentence, since it would have no key
// to name.
TEST_F(PrivacySettingsViewTest, HotkeySentenceFollowsTheKeyCombinationWhileThePaneLives)
{
    auto *hint = child<QLabel>("hotkeyHint");
    EXPECT_FALSE(hint->isVisibleTo(&pane()));
    recordShortcut(QStringLiteral("Ctrl+Alt+H"));
    EXPECT_TRUE(hint->isVisibleTo(&pane()));
    EXPECT_EQ(hint->text(),
        QStringLiteral("When you need to be certain, press Ctrl+Alt+H to hide every note before you share."));
    recordShortcut(QStringLiteral("Meta+F5"));
    EXPECT_EQ(hint->text(),
        QStringLiteral("When you need to be certain, press Meta+F5 to hide every note before you share."));
    recordShortcut(std::nullopt);
    EXPECT_FALSE(hint->isVisibleTo(&pane()));
}

TEST_F(PrivacySettingsViewTest, StatusWithoutAResultFollowsWhatWasRemembered)
{
    const QString notChecked
        = QStringLiteral("Not checked on this system version yet. What screen captures can see "
                         "may change with an update, so run the check once after each one.");
    const QString warning
        = QStringLiteral("The last check on this system version found that notes can be seen in "
                         "some screen captures. Hide them before you share your whole screen.");
    // A finding counts only for the current system version: the third case has one from another
    // version and still reads as not checked. The last case has a valid finding but protection is
    // off, so there is no warning.
    const struct {
        bool protection;
        std::optional<QString> checkedOn;
        bool foundVisible;
        QString status;
    } cases[] = {
        {true, std::nullopt, false, notChecked},
        {false, std::nullopt, false, notChecked},
        {true, QStringLiteral("Debian 11 (kernel 5.10)"), true, notChecked},
        {true, *systemVersion, true, warning},
        {true, *systemVersion, false, QString()},
        {false, *systemVersion, true, QString()},
    };
    // The pane is built during the first case. The later ones change the settings under a living
    // pane, which has to update its status by itself.
    for (const auto &c : cases) {
        m_settings->setHideFromScreenSharing(c.protection);
        m_settings->setPrivacyCheckSystemVersion(c.checkedOn);
        m_settings->setPrivacyCheckFoundVisible(c.foundVisible);
        EXPECT_EQ(statusText(), c.status) << c.protection << c.foundVisible;
    }
}

TEST_F(PrivacySettingsViewTest, RunButtonFollowsTheRunAndTheResultReplacesTheStatus)
{
    auto *run = child<QPushButton>("runButton");
    EXPECT_TRUE(run->isEnabled());
    EXPECT_FALSE(child<QProgressBar>("progress")->isVisibleTo(&pane()));
    // With protection off the result view must carry the extra protectionOff label checked below.
    m_settings->setHideFromScreenSharing(false);
    run->click();
    // Read right after the click, before the event loop turns, so the pane must switch over as
    // soon as the run starts.
    EXPECT_EQ(run->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(run->isEnabled());
    EXPECT_TRUE(child<QProgressBar>("progress")->isVisibleTo(&pane()));

    // Still in time, because the run asks for its first capture from the event loop, which has not
    // turned since the click. Set after that request, it would leave the first callback pending.
    log->automatic = CaptureAnswer::failure(CaptureError::timedOut);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_model->isRunning(); }, waitMs));
    EXPECT_EQ(run->text(), QStringLiteral("Run Privacy Check"))
        << "no mnemonic of its own among the pane's buttons";
    EXPECT_TRUE(run->isEnabled());
    // The view is looked up only now, since it exists once there is a result.
    auto *result = pane().findChild<PrivacyCheckResultView *>();
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->findChild<QLabel *>(QStringLiteral("protectionOff")));
    const auto *stream = result->findChild<QWidget *>(QStringLiteral("stream"));
    EXPECT_EQ(stream->findChild<QLabel *>(QStringLiteral("outcome"))->text(),
        QStringLiteral("Could not tell: The capture did not finish in time"));
    // The legacy capture does not use the automatic answer. It returns the log's default picture,
    // which shows both panels, hence the visible outcome.
    EXPECT_EQ(result->findChild<QWidget *>(QStringLiteral("legacy"))
                  ->findChild<QLabel *>(QStringLiteral("outcome"))
                  ->text(),
        QStringLiteral("Notes are visible"));
    // The three methods that timed out are left out of the summary, so only the legacy one is
    // named.
    EXPECT_EQ(result->findChild<QLabel *>(QStringLiteral("summary"))->text(),
        QStringLiteral("Hidden from: older capture method ✗ on this computer"));
    EXPECT_TRUE(result->findChild<QLabel *>(QStringLiteral("checked"))->text().contains(*systemVersion));
}

// The view is built straight from a result with a single outcome. The other three methods must
// still get a row, so that a reader sees they were not tested.
TEST_F(PrivacySettingsViewTest, ResultViewShowsEveryMethodEvenUntested)
{
    PrivacyCheckResult result;
    result.protectionWasOn = true;
    result.outcomes.insert(CaptureMethod::screenshot, CaptureOutcome::hidden());
    PrivacyCheckResultView view(result);
    const QStringList rows {QStringLiteral("stream"), QStringLiteral("screenshot"),
        QStringLiteral("systemTool"), QStringLiteral("legacy")};
    for (const QString &row : rows)
        ASSERT_TRUE(view.findChild<QWidget *>(row)) << row.toStdString();
    // The accessible name joins the method and its outcome, so a screen reader gets the whole row
    // at once.
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("systemTool"))->accessibleName(),
        QStringLiteral("Screenshot tools, Could not tell: Not tested"));
    EXPECT_EQ(view.findChild<QWidget *>(QStringLiteral("screenshot"))->accessibleName(),
        QStringLiteral("Screen capture by apps (still image), Notes are hidden"));
    EXPECT_FALSE(view.findChild<QLabel *>(QStringLiteral("protectionOff")));
}

TEST_F(PrivacySettingsViewTest, ResultSaysWhenItWasCheckedToTheMinute)
{
    const struct {
        const char *locale;
        const char *checked;
    } cases[] = {
        {"C", "Checked 17 Dec 2026 20:45 on "},
        {"de_DE", "Checked 17.12.26 20:45 on "},
    };
    PrivacyCheckResult result;
    result.protectionWasOn = true;
    // Built from local time, so the view shows 20:45 in whatever time zone the test runs. The 38
    // seconds must be dropped and not rounded up to 20:46.
    result.date = Timestamp(QDateTime(QDate(2026, 12, 17), QTime(20, 45, 38)).toSecsSinceEpoch());
    result.systemVersion = QStringLiteral("Debian 12");
    // Holds the current default locale. The default is shared by the whole process, so it is put
    // back at the end for the tests that follow.
    const QLocale before;
    for (const auto &c : cases) {
        // Set before the view is built, because the view writes its date text with the default
        // locale.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        PrivacyCheckResultView view(result);
        EXPECT_TRUE(view.findChild<QLabel *>(QStringLiteral("checked"))
                        ->text()
                        .startsWith(QString::fromUtf8(c.checked)))
            << view.findChild<QLabel *>(QStringLiteral("checked"))->text().toStdString();
    }
    QLocale::setDefault(before);
}

TEST_F(PrivacySettingsViewTest, WithoutPermissionTheCheckCannotStartAndShowingThePaneReadsItAgain)
{
    // The pane must be shown before the permission is taken away. Showing it reads the permission
    // again, and the fake environment answers true, so a pane created later would undo the change.
    pane();
    m_model->setHasPermission(false);
    EXPECT_TRUE(child<QWidget>("permission")->isVisibleTo(&pane()));
    EXPECT_FALSE(child<QPushButton>("runButton")->isEnabled());
    pane().hide();
    // Only the showing brings the permission back here: nothing else sets it between the two
    // checks.
    pane().show();
    EXPECT_TRUE(m_model->hasPermission());
    EXPECT_FALSE(child<QWidget>("permission")->isVisibleTo(&pane()));
    EXPECT_TRUE(child<QPushButton>("runButton")->isEnabled());
}

TEST_F(PrivacySettingsViewTest, ClosingTheWindowEndsTheRun)
{
    QWidget window;
    // Owned by the window, which lives on the stack and so takes the view down before the
    // fixture's model and settings go.
    auto *hosted = new PrivacySettingsView(*this, &window);
    window.show();
    hosted->findChild<QPushButton *>(QStringLiteral("runButton"))->click();
    // Waits for a capture to be under way, so that closing the window has something to end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->pending.size() == 1; }, waitMs));
    window.close();
    // Checked straight after close(), without a wait: the run must be cancelled by then and leave
    // no result.
    EXPECT_FALSE(m_model->isRunning());
    EXPECT_TRUE(log->destroyed);
    EXPECT_FALSE(m_model->result());
}

TEST_F(PrivacySettingsViewTest, HelpSheetClosesOnReturnAndOpensAgain)
{
    pane().findChild<QPushButton *>(QStringLiteral("helpButton"))->click();
    ASSERT_TRUE(pane().showingHelp());
    QDialog *sheet = pane().helpSheet();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->findChild<PrivacyHelpView *>());
    // The sheet deletes itself after closing, so the test waits for its destruction and does not
    // touch the pointer afterwards.
    QSignalSpy gone(sheet, &QObject::destroyed);
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(gone.wait(waitMs));
    EXPECT_FALSE(pane().showingHelp());

    pane().findChild<QPushButton *>(QStringLiteral("helpButton"))->click();
    ASSERT_TRUE(pane().showingHelp());
    // The first sheet is gone, so the new one is asked for again. Escape must close it just as
    // Return closed the first.
    QSignalSpy goneAgain(pane().helpSheet(), &QObject::destroyed);
    QTest::keyClick(pane().helpSheet(), Qt::Key_Escape);
    ASSERT_TRUE(goneAgain.wait(waitMs));
    EXPECT_FALSE(pane().showingHelp());
}

} // namespace
