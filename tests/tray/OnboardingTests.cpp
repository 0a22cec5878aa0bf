/*
 * Checks the welcome window from its geometry to its effect on the settings. The size, fitting and
 * placement functions are called directly with plain rectangles. The page tests build an
 * OnboardingView with the fixture as its application and record its two callbacks, one for a page
 * change and one for finishing. The window tests use OnboardingWindowController, which puts such a
 * view in a window and marks onboarding as completed when that window closes, though not when the
 * application quits. Tests that change a service do so before the view is built if the view reads
 * it then.
 */
#include "TrayFixture.h"
#include "model/NoteDocument.h"
#include "reminders/FakeRemindersGateway.h"
#include "settings/HotkeyRecorder.h"
#include "support/ShownTexts.h"
#include "support/Waits.h"
#include "tray/OnboardingView.h"
#include "tray/OnboardingWindowController.h"
#include "tray/WideButton.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowController.h"
#include "windows/ScreenCoordinates.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// An absent available size stands for having no screen to measure; the window expected then is the
// one for 1440 x 875.
struct SizeCase {
    std::optional<QSize> available;
    QSize window;
};

class OnboardingSize : public ::testing::TestWithParam<SizeCase> { };

TEST_P(OnboardingSize, IsAShareOfTheScreenWithinBounds)
{
    // The expected sizes match 86 % of the width and 88 % of the height: 1440 x 875 gives 1238.4 x
    // 770, so 1238 x 770. The result is then held between 720 x 600 and 1280 x 840, and last of
    // all cut to the screen: on 960 x 516 the height of 454 is first raised to 600 and then
    // lowered to 516.
    EXPECT_EQ(OnboardingWindowController::windowSize(GetParam().available), GetParam().window);
}

INSTANTIATE_TEST_SUITE_P(Cases, OnboardingSize,
    ::testing::Values(SizeCase {QSize(1440, 875), QSize(1238, 770)},
        SizeCase {QSize(1440, 900), QSize(1238, 792)}, SizeCase {QSize(800, 600), QSize(720, 600)},
        SizeCase {QSize(2560, 1415), QSize(1280, 840)}, SizeCase {std::nullopt, QSize(1238, 770)},
        // Smaller than the least size: never beyond the screen (1024 x 600; 1080 scaled twice).
        SizeCase {QSize(1024, 600), QSize(881, 600)}, SizeCase {QSize(960, 516), QSize(826, 516)}));

TEST(OnboardingFit, TheFrameGoesInsideTheAvailableAreaShrinkingOnlyWhereItMust)
{
    // The area spans 0 to 960 across and 32 to 540 down. A frame that fits is moved, not shrunk:
    // 600 x 300 at (500, 400) would end at (1100, 700), so it goes back to (360, 240). One of 1200
    // x 700 is too large both ways and takes the whole area.
    const QRect available(0, 32, 960, 508);
    const struct {
        QRect frame;
        QRect fitted;
    } cases[] = {
        {{100, 100, 600, 300}, {100, 100, 600, 300}},
        // Taller than the area, the title bar above the top edge.
        {{120, -40, 826, 620}, {120, 32, 826, 508}},
        // Past the bottom right corner.
        {{500, 400, 600, 300}, {360, 240, 600, 300}},
        {{-20, 0, 1200, 700}, {0, 32, 960, 508}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingWindowController::fittedFrame(c.frame, available), c.fitted) << c.frame.y();
}

TEST(OnboardingPlacement, BesideTheWindowAndInsideTheScreen)
{
    // The numbers put the note's left edge 355 in from the window's right edge: 100 + 1238 - 355 =
    // 983. For the window at 400 that gives 1283, which stays when no screen is known; on the
    // screen it is pulled back to 1440 - 240 - 12 = 1188, keeping a margin of 12. The y axis
    // points up here, so the bottom edge is the smaller y: 20 + 12 = 32 in the last case.
    const QSizeF note(240, 230);
    const QRectF screen(0, 0, 1440, 875);
    const struct {
        QRectF window;
        std::optional<QRectF> visible;
        QPointF origin;
    } cases[] = {
        {{100, 50, 1238, 792}, screen, {983, 371}},
        {{400, 50, 1238, 792}, screen, {1188, 371}},
        {{400, 50, 1238, 792}, std::nullopt, {1283, 371}},
        // Too narrow for the note: its left edge wins.
        {{0, 50, 200, 792}, QRectF(30, 0, 250, 875), {42, 371}},
        // Too low: its bottom edge wins.
        {{100, 0, 1238, 200}, QRectF(0, 20, 1440, 100), {983, 32}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(OnboardingWindowController::welcomeNoteOrigin(c.window, note, c.visible), c.origin)
            << c.window.x() << "," << c.window.y();
}

// Holds one OnboardingView and what it has reported. A test calls makeView() itself, after it has
// prepared the services and settings the view is to find.
class OnboardingTest : public TrayFixture {
protected:
    template <typename T> T *find(QWidget *page, const char *name) const
    {
        // A child that is missing fails the test by name, but the caller still gets the null
        // pointer.
        T *child = page->findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    QPushButton *back(int page) const
    {
        // Unlike find(), this reports no failure for a missing button, because the first page is
        // expected to have none.
        return view().pageWidget(page)->findChild<QPushButton *>(QStringLiteral("back"));
    }
    OnboardingView &view() const { return *m_view; }

    void makeView()
    {
        // The callbacks write to members of this fixture, so the view must not outlive it. As a
        // member of the derived class, it is destroyed before the members of TrayFixture.
        m_view = std::make_unique<OnboardingView>(
            *this, [this](int page) { pageChanges.append(page); }, [this] { ++finishes; });
        m_view->show();
    }

    QList<int> pageChanges;
    int finishes = 0;
    std::unique_ptr<OnboardingView> m_view;
};

TEST_F(OnboardingTest, ContinueAndBackWalkThePagesAndReportEachChange)
{
    makeView();
    EXPECT_EQ(view().page(), 0);
    EXPECT_TRUE(pageChanges.isEmpty()) << "nothing reported when first shown";
    EXPECT_FALSE(back(0)) << "the welcome page has no way back";
    for (int page = 0; page <= OnboardingView::lastPage; ++page) {
        // The pages exist from the start and can be asked for their buttons while hidden; only the
        // current one is visible.
        EXPECT_EQ(view().pageWidget(page)->isVisible(), page == 0);
        WideButton *primary = find<WideButton>(view().pageWidget(page), "primary");
        EXPECT_EQ(primary->text(), page == 2 ? QStringLiteral("Get Started") : QStringLiteral("Continue"));
        if (page > 0) {
            EXPECT_TRUE(back(page));
        }
    }

    view().primaryButton()->click();
    // Sent to the view and not to a button: Return has to reach the primary button from there.
    // Together with the click before it, this leads from page 0 to page 2.
    QTest::keyClick(&view(), Qt::Key_Return);
    EXPECT_EQ(view().page(), 2);
    EXPECT_TRUE(view().pageWidget(2)->isVisible());
    EXPECT_FALSE(view().pageWidget(1)->isVisible());
    back(2)->click();
    back(1)->click();
    EXPECT_EQ(pageChanges, (QList<int> {1, 2, 1, 0}));
    EXPECT_EQ(finishes, 0);

    // Starts on page 0 again. The first two keys turn to pages 1 and 2, which makes six changes
    // with the four above, and the third one finishes.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(&view(), Qt::Key_Enter);
    EXPECT_EQ(finishes, 1) << "Return presses Get Started on the last page";
    EXPECT_EQ(pageChanges.size(), 6) << "finishing is no page change";
}

// On the page's text background a label draws in the Text role unless told otherwise.
TEST_F(OnboardingTest, SubtitlesAndExplanationsAreInTheOneSecondaryColourAndEveryTextReads)
{
    makeView();
    QWidget *firstNote = view().pageWidget(1);
    const auto *subtitle = find<QLabel>(firstNote, "subtitle");
    EXPECT_EQ(subtitle->text(), QStringLiteral("It is the real thing, floating on the right."));
    const QColor secondaryColor = TextContrast::secondary(view().palette());
    QStringList secondary;
    // Compares the colour a label really draws with, by way of its own foreground role, so a label
    // left in another role is not collected.
    for (const QLabel *label : firstNote->findChildren<QLabel *>()) {
        if (label->palette().color(label->foregroundRole()) == secondaryColor)
            secondary.append(label->text());
    }
    // If the secondary colour were the same as the normal text colour, every ordinary label would
    // have been collected and the checks after this would prove nothing.
    ASSERT_NE(secondaryColor, view().palette().color(QPalette::Text));
    EXPECT_TRUE(secondary.contains(subtitle->text())) << secondary.join(u'|').toStdString();
    EXPECT_TRUE(secondary.contains(QStringLiteral("They work from any app. Click one to change it.")))
        << secondary.join(u'|').toStdString();
    for (int page = 0; page <= OnboardingView::lastPage; ++page) {
        SCOPED_TRACE(page);
        expectReadableTexts(*view().pageWidget(page));
    }
}

TEST_F(OnboardingTest, BackShowsWhenItHasTheKeyboard)
{
    makeView();
    view().activateWindow();
    // A widget has the keyboard focus only while its window is active, so setFocus() further down
    // relies on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view(), generousWaitMs));
    view().advance();
    QPushButton *button = back(1);
    // Taken before the focus arrives. The two pictures have to differ, whatever the focus mark
    // looks like.
    const QImage unfocused = button->grab().toImage();
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(button->hasFocus());
    EXPECT_NE(button->grab().toImage(), unfocused);
}

TEST_F(OnboardingTest, PrimaryButtonFadesWhenPressedAndMoreWhenDisabled)
{
    WideButton button(QStringLiteral("Continue"));
    EXPECT_EQ(button.currentOpacity(), 1.0);
    button.setDown(true);
    EXPECT_EQ(button.currentOpacity(), WideButton::pressedOpacity);
    button.setEnabled(false);
    EXPECT_EQ(button.currentOpacity(), WideButton::disabledOpacity) << "disabled wins over pressed";
    EXPECT_EQ(button.sizeHint().height(), WideButton::height);
}

TEST_F(OnboardingTest, CloudSwitchStoresTheSettingAndAsksTheAccountAgain)
{
    makeView();
    QWidget *extras = view().pageWidget(2);
    auto *toggle = find<QCheckBox>(extras, "cloudSync");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(find<QLabel>(extras, "cloudCaption")->text(),
        QStringLiteral("Needs a WebDAV server of your own: enter it in Settings > Sync."))
        << "no account yet: the switch says what it needs";
    // The account is entered with the view already built, and the caption is read again after the
    // click below. The one refresh counted by then shows that the switch asks the account as well
    // as storing its setting.
    environment.defaults().setString(
        QStringLiteral("cloudServerAddress"), QStringLiteral("https://dav.example/"));
    environment.defaults().setString(QStringLiteral("cloudUserName"), QStringLiteral("me"));
    toggle->click();
    EXPECT_FALSE(m_settings->iCloudSyncEnabled());
    EXPECT_EQ(cloudAccountRefreshes, 1);
    EXPECT_EQ(find<QLabel>(extras, "cloudCaption")->text(),
        QStringLiteral("Uses only your own cloud. No account with us."));

    // A build without cloud sync.
    CloudSync::Services withoutSync = CloudSync::systemServices();
    withoutSync.hasCloudSync = false;
    // The old view goes first, so that no view made for the old CloudSync is left when that object
    // is replaced.
    m_view.reset();
    m_cloudSync = std::make_unique<CloudSync>(*m_store, *m_settings,
        environment.dataFile(QStringLiteral("SyncState.json")), QStringLiteral("test"), withoutSync);
    makeView();
    // The earlier pointer belonged to the page of the view that was just destroyed.
    extras = view().pageWidget(2);
    m_cloudSync->refreshAccount();
    // The rest depends on this state, so the test stops here if the refresh does not lead to it.
    ASSERT_EQ(m_cloudSync->status().kind, SyncStatus::Kind::unavailable);
    EXPECT_FALSE(find<QCheckBox>(extras, "cloudSync")->isEnabled());
    EXPECT_EQ(find<QLabel>(extras, "cloudCaption")->text(), QStringLiteral("Not available in this build."));
}

TEST_F(OnboardingTest, TaskListRowFollowsTheAccess)
{
    auto gateway = std::make_unique<FakeRemindersGateway>();
    // Taken before the pointer is moved away. Moving it hands over ownership but leaves the object
    // where it is, so the reference is good for as long as m_remindersSync keeps the gateway.
    FakeRemindersGateway &fake = *gateway;
    fake.accessState = RemindersAccess::notDetermined;
    fake.answerToRequest = RemindersAccess::granted;
    m_remindersSync
        = std::make_unique<RemindersSync>(*m_store, *m_settings, std::move(gateway), m_diagnostics, m_alerts);
    makeView();
    QWidget *extras = view().pageWidget(2);
    // Two steps lead to the last page. A button on a hidden page counts as not visible, so
    // isVisible() would fail without them.
    view().advance();
    view().advance();
    auto *allow = find<QPushButton>(extras, "allowReminders");
    EXPECT_TRUE(allow->isVisible());
    EXPECT_EQ(allow->text(), QStringLiteral("Allow\u2026"));
    EXPECT_EQ(find<QLabel>(extras, "remindersCaption")->text(),
        QStringLiteral("Optional. You choose which notes, one by one."));
    allow->click();
    // The answer may come after the click has returned, so events are processed until the access
    // changes. The wait ends as soon as it does; 60 seconds is just the upper limit.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_remindersSync->access() == RemindersAccess::granted; }, 60000));
    EXPECT_FALSE(allow->isVisible());
    EXPECT_EQ(find<QLabel>(extras, "remindersCaption")->text(),
        QStringLiteral("Allowed. Turn it on per note from the note's \u2022\u2022\u2022 menu."));
    EXPECT_EQ(view().page(), 2) << "the answer changes no page";
}

TEST_F(OnboardingTest, LoginSwitchGoesBackToTheRealStateWithoutAMessage)
{
    // Has to be set before makeView(), because the switch takes its first state from the login
    // item when it is built.
    m_services.loginItem.enabled = true;
    makeView();
    QWidget *extras = view().pageWidget(2);
    auto *toggle = find<QCheckBox>(extras, "launchAtLogin");
    EXPECT_TRUE(toggle->isChecked()) << "read when the window is built";
    view().advance();
    view().advance();
    // Makes the next change fail. The click first turns the switch off, and the view then has to
    // set it back to what the login item still says.
    m_services.loginItem.failure = LoginItemError::cannotRemove;
    toggle->click();
    EXPECT_TRUE(toggle->isChecked()) << "the failed change snaps back";
    m_services.loginItem.failure.reset();
    toggle->click();
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(m_services.loginItem.enabled);
    EXPECT_TRUE(m_alerts.presented.isEmpty());
}

// Placed as it is built: a move asked for once the native window exists reaches Qt again while
// the window manager frames the window.
TEST_F(OnboardingTest, TheWindowIsBuiltCentredOnItsScreen)
{
    OnboardingWindowController onboarding(*this);
    const QWidget &window = *onboarding.window();
    ASSERT_TRUE(window.screen());
    // Both centres are rounded down to whole pixels: in a window 1238 wide the centre is at 618,
    // since its pixels run from 0 to 1237. Using the same sum as a window centred this way keeps
    // the comparison exact.
    EXPECT_EQ(
        window.geometry().topLeft(), window.screen()->availableGeometry().center() - window.rect().center());
}

TEST_F(OnboardingTest, ClosingTheWindowAnyWayCompletesOnboarding)
{
    OnboardingWindowController onboarding(*this);
    ASSERT_TRUE(onboarding.window());
    EXPECT_FALSE(onboarding.window()->isVisible());
    EXPECT_EQ(onboarding.window()->windowTitle(), QStringLiteral("Welcome to Lumivane"));
    EXPECT_EQ(onboarding.window()->minimumSize(), OnboardingWindowController::minimumSize);
    // Checked first, so that the change after closing must come from the close.
    EXPECT_FALSE(m_settings->onboardingCompleted());

    // The close button on the first page.
    onboarding.window()->show();
    onboarding.window()->close();
    EXPECT_TRUE(m_settings->onboardingCompleted());
    // Reads the same settings path through a new object, as the next start would: the value must
    // have been stored, not just held in memory.
    UserDefaults nextLaunch(environment.settingsPath());
    EXPECT_TRUE(AppSettings(nextLaunch).onboardingCompleted());

    // "Get Started" closes the window, which finishes once.
    m_settings->setOnboardingCompleted(false);
    // Set up after the value was put back to false, so that change is not counted and the expected
    // count is 1.
    QSignalSpy completions(m_settings.get(), &AppSettings::onboardingCompletedChanged);
    OnboardingWindowController again(*this);
    again.window()->show();
    // Three clicks: two turn the page and the last one is "Get Started". That click both finishes
    // and closes the window, and the setting must still change just once.
    for (int i = 0; i <= OnboardingView::lastPage; ++i)
        again.view().primaryButton()->click();
    EXPECT_FALSE(again.window()->isVisible());
    EXPECT_TRUE(m_settings->onboardingCompleted());
    EXPECT_EQ(completions.count(), 1);
}

TEST_F(OnboardingTest, QuittingWhileTheWindowIsOpenCompletesNothing)
{
    OnboardingWindowController onboarding(*this);
    onboarding.window()->show();
    // What quitting from the popover does: the application's Quit event closes every window.
    QEvent quit(QEvent::Quit);
    // sendEvent() delivers the event before it returns, so the window can be checked at once.
    QCoreApplication::sendEvent(qApp, &quit);
    EXPECT_FALSE(onboarding.window()->isVisible());
    // The window is closed just as by its close button, yet the setting stays false, so the
    // welcome window is still due at the next start.
    EXPECT_FALSE(m_settings->onboardingCompleted());
    UserDefaults nextLaunch(environment.settingsPath());
    EXPECT_FALSE(AppSettings(nextLaunch).onboardingCompleted());
}

TEST_F(OnboardingTest, PagesPastTheFirstSetTheWelcomeNoteBesideTheWindow)
{
    const auto note = m_windowManager->createNote(
        QPointF(0, 0), NoteDocument::fromPlainText(u"Welcome"), NoteColor::yellow, false);
    // Tells the controller which note to move. It is set before any page change is passed on.
    welcomeNoteID = note->id();
    NotePanel &panel = m_windowManager->controller(note->id())->panel();
    OnboardingWindowController onboarding(*this);
    onboarding.window()->show();
    // Works out the target anew at each call, from the window's position at that moment. The
    // window's frame and the screen's area come in Qt's coordinates and are converted to those the
    // panel's frame uses.
    const auto beside = [&] {
        const ScreenCoordinates coordinates = ScreenCoordinates::current();
        return OnboardingWindowController::welcomeNoteOrigin(
            coordinates.fromQt(onboarding.window()->frameGeometry()), panel.frame().size(),
            coordinates.fromQt(onboarding.window()->screen()->availableGeometry()));
    };
    const QRectF before = panel.frame();
    // Without a real distance at the start, a note that is not moved could pass for one that was.
    ASSERT_GT((beside() - before.topLeft()).manhattanLength(), 10) << "the fixture starts it elsewhere";

    onboarding.pageDidChange(0);
    EXPECT_EQ(panel.frame(), before) << "the first page leaves it where it is";
    for (const int page : {1, 2}) {
        // Puts the note back first, so that page 2 must move it by itself and not profit from page
        // 1.
        panel.setFrameOrigin(before.topLeft());
        onboarding.pageDidChange(page);
        // Allows 2 units in all, across and down together, between the panel's place and the
        // computed one.
        EXPECT_LE((panel.frame().topLeft() - beside()).manhattanLength(), 2) << page;
    }
}

} // namespace

// Stands outside the unnamed namespace, whose OnboardingTest can still be used by name in the rest
// of this source file.
TEST_F(OnboardingTest, FirstNotePageRecordsTheTwoShortcutsItNames)
{
    makeView();
    view().primaryButton()->click();
    const QList<HotkeyRecorder *> recorders = view().pageWidget(1)->findChildren<HotkeyRecorder *>();
    // The test stops here on another count, since the lines after it index both recorders.
    ASSERT_EQ(recorders.size(), 2);
    EXPECT_EQ(recorders[0]->objectName(), HotkeyShortcuts::newNote);
    EXPECT_EQ(recorders[1]->objectName(), HotkeyShortcuts::toggleNotes);

    recorders[1]->startRecording();
    QTest::keyClick(recorders[1]->findChild<QPushButton *>(QStringLiteral("field")), Qt::Key_Return);
    EXPECT_EQ(view().page(), 1) << "Return while recording is a key to record, not Continue";
    QTest::keyClick(
        recorders[1]->findChild<QPushButton *>(QStringLiteral("field")), Qt::Key_F8, Qt::MetaModifier);
    // Recording was started once, so a stored shortcut also shows that the Return before it did
    // not end the recording.
    EXPECT_EQ(m_services.hotkeys.shortcut(HotkeyShortcuts::toggleNotes), Qt::MetaModifier | Qt::Key_F8);
}
