/*
 * Drives a real AppController over a store and settings file in a temporary folder, and
 * AppDelegate through launches that end without a controller. A test first seeds settings, trash
 * or the launch count, then calls makeController and start(), and looks at the store, the syncs
 * and the note windows. The seeded store moves from the fixture into the controller, and both
 * write to one file, so dropping the controller and making another acts out a second launch.
 * Options are read when the controller is made; only the clock can be moved afterwards.
 */
#include "app/AppController.h"
#include "app/AppDelegate.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "notesapp/NotesAppSync.h"
#include "platform/capture/WindowSharingGuard.h"
#include "reminders/RemindersSync.h"
#include "settings/SettingsWindowController.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/LaunchGuard.h"
#include "support/FakeAlertPresenter.h"
#include "support/KernelTimers.h"
#include "support/TemporaryEnvironment.h"
#include "support/Waits.h"
#include "sync/CloudSync.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindowManager.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// In seconds, the unit of Timestamp::addingSeconds: the thirty-day limit is 30 * 86400 = 2592000.
constexpr double day = 86400;
// The guard keeps its launch count under this key. Tests write it to act out earlier launches and
// read it to see the reset.
const QString counterKey = QString::fromLatin1(LaunchGuard::counterKey);

// A controller over a store and settings file of its own, built as the launch builds it.
class AppControllerTest : public ::testing::Test {
protected:
    // Opens the same file on each call, so what an earlier store wrote is found again. A failed
    // open is recorded with EXPECT, and the caller then gets a null pointer.
    std::unique_ptr<NoteStore> openStore()
    {
        StoreError error;
        auto store = NoteStore::open(environment.dataFile(QStringLiteral("Notes.store")), &error);
        EXPECT_TRUE(store) << error.description().toStdString();
        return store;
    }

    // Whatever the launch is to find (settings, trash, purgeInterval) has to be in place before
    // this call. The reference it returns is good until the next call or until `controller` is
    // reset.
    AppController &makeController(std::chrono::milliseconds resetDelay = LaunchGuard::standardResetDelay)
    {
        // The old controller goes first, with the store it was given, so that openStore below does
        // not open a file still in use by it.
        controller.reset();
        AppController::Options options;
        options.usesDefaultLocation = false;
        options.purgeInterval = purgeInterval;
        options.diagnostics = &diagnostics;
        // Reads the member at each call, so a test that moves `now` later moves the running
        // controller's clock too.
        options.now = [this] { return now; };
        // A store seeded by the test is handed over and leaves `store` null; without one the file
        // is opened afresh. That null is what makes the next makeController or addTrashedNote open
        // the file again.
        controller = std::make_unique<AppController>(std::make_unique<AppSettings>(environment.defaults()),
            store ? std::move(store) : openStore(), environment.dataDirectory(),
            std::make_unique<LaunchGuard>(environment.defaults(), alerts, resetDelay), options);
        return *controller;
    }

    // A note trashed `age` seconds ago, in a store of its own that the next controller takes.
    QUuid addTrashedNote(double age, const QString &text = QStringLiteral("kept for a while"))
    {
        // Several calls before makeController fill one and the same store.
        if (!store)
            store = openStore();
        // Created ten seconds before it is trashed, so the two times stand in a believable order:
        // for an age of 86400 the note is made 86410 seconds before `now` and trashed 86400
        // seconds before it.
        auto note = std::make_shared<Note>(QUuid::createUuid(), NoteDocument::fromPlainText(text),
            NoteColor::pink, 1.0, now.addingSeconds(-age - 10));
        store->create(note);
        store->trash(*note, ChangeOrigin::app, now.addingSeconds(-age));
        return note->id();
    }

    // A log that is not there reads as empty, so a test for a missing line passes whether or not
    // the file was ever written.
    QByteArray diagnosticsLog() const
    {
        QFile file(environment.dataFile(QStringLiteral("Diagnostics.log")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are destroyed from the last to the first, so the controller goes before the
    // diagnostics and alerts it was given pointers or references to, and the files go last.
    TemporaryEnvironment environment;
    FakeAlertPresenter alerts;
    Diagnostics diagnostics;
    // Copied into the options by makeController; a change after that does not reach the
    // controller.
    std::chrono::milliseconds purgeInterval = AppController::standardPurgeInterval;
    // The controller's clock, which the tests move by hand.
    Timestamp now = Timestamp(1750000000);
    // Null until a test seeds it, and null again once makeController has taken it.
    std::unique_ptr<NoteStore> store;
    std::unique_ptr<AppController> controller;
};

TEST_F(AppControllerTest, WelcomeDocumentHasFixedBlocks)
{
    const NoteDocument document = AppController::makeWelcomeDocument();
    struct Expected {
        BlockKind kind;
        const char *text;
        InlineStyle style;
    };
    const Expected expected[] = {
        {BlockKind::paragraph, "Welcome to Lumivane", InlineStyle::bold()},
        {BlockKind::paragraph, "This note floats above your other windows. Drag the top edge to move it.",
            {}},
        {BlockKind::checklist, "Click here and type", {}},
        {BlockKind::checklist, "Double-click the top edge to collapse", {}},
        {BlockKind::checklist, "Use the tray icon for more notes", {}},
    };
    EXPECT_EQ(document.version, 1);
    ASSERT_EQ(document.blocks.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const Block &block = document.blocks[i];
        // The ids are fixed, not random: the block at index 0 ends in 1 and the one at index 4
        // ends in 5. toUpper is needed because QUuid writes its digits in lower case.
        EXPECT_EQ(block.id.toString(QUuid::WithoutBraces).toUpper(),
            QStringLiteral("57454C43-4F4D-4500-8000-00000000000%1").arg(i + 1));
        EXPECT_EQ(block.kind, expected[i].kind);
        // The whole text of a block is one run, so the bold of the first block covers all of it.
        EXPECT_EQ(block.runs,
            (QList<TextRun> {{QString::fromUtf8(expected[i].text), expected[i].style, std::nullopt}}));
        EXPECT_FALSE(block.isChecked);
        EXPECT_FALSE(block.dueDate);
        EXPECT_FALSE(block.reminderID);
    }
    // Two digits do not fit the pattern: a fresh random id each time.
    EXPECT_NE(AppController::welcomeBlockID(10), AppController::welcomeBlockID(10));
    EXPECT_EQ(AppController::welcomeNoteID().toString(QUuid::WithoutBraces).toUpper(),
        QStringLiteral("57454C43-4F4D-4500-8000-4C554D495641"));
}

TEST_F(AppControllerTest, FirstStartCreatesExactlyTheWelcomeNoteInTheDefaultColour)
{
    {
        AppSettings settings(environment.defaults());
        settings.setDefaultColor(NoteColor::green);
        // Switched on to show that the welcome note does not follow it: the note must still come
        // out in the default green.
        settings.setRandomNewNoteColors(true);
        settings.setDefaultOpacity(0.8);
    }
    AppController &app = makeController();
    QList<StoreEvent> events;
    // Observing starts before start(), or the created event would be missed.
    app.store().observe(&app, [&](const StoreEvent &event) { events.append(event); });
    app.start();

    ASSERT_EQ(app.store().notes().size(), 1);
    const auto note = app.store().notes().front();
    EXPECT_EQ(note->id(), AppController::welcomeNoteID());
    // A fixed time and not the controller's clock, which stands at 1750000000 here.
    EXPECT_EQ(note->createdAt(), Timestamp(1700000000));
    EXPECT_EQ(note->modifiedAt(), Timestamp(1700000000));
    EXPECT_EQ(note->color(), NoteColor::green);
    EXPECT_DOUBLE_EQ(note->opacity(), 0.8);
    EXPECT_EQ(NoteDocument::decode(note->documentData()), AppController::makeWelcomeDocument());
    EXPECT_EQ(app.welcomeNote(), note);
    // Comparing the whole list shows that nothing follows the creation, such as an update for the
    // colour or the opacity.
    EXPECT_EQ(events, (QList<StoreEvent> {{note->id(), StoreEvent::Kind::created, ChangeOrigin::app}}));

    // The next start finds it and adds nothing.
    controller.reset();
    // `store` was handed over to the first controller, so this opens the file that the first
    // launch left behind.
    AppController &next = makeController();
    next.start();
    EXPECT_EQ(next.store().notes().size(), 1);
}

// A note in the trash is enough to hold the welcome note back, and welcomeNote() is null then.
TEST_F(AppControllerTest, StoreWithOnlyTrashedNotesGetsNoWelcomeNote)
{
    const QUuid trashed = addTrashedNote(day);
    AppController &app = makeController();
    app.start();
    EXPECT_TRUE(app.store().notes().isEmpty());
    ASSERT_EQ(app.store().deletedNotes().size(), 1);
    EXPECT_EQ(app.store().deletedNotes().front()->id(), trashed);
    EXPECT_FALSE(app.welcomeNote());
}

TEST_F(AppControllerTest, StartPurgesTrashOlderThanThirtyDaysAndWelcomesBackAnEmptyStore)
{
    // One second over the limit, 2592001 against 2592000, while the note below stands at 29 *
    // 86400 = 2505600 and has to stay.
    addTrashedNote(30 * day + 1);
    const QUuid recent = addTrashedNote(29 * day);
    AppController &app = makeController();
    app.start();
    ASSERT_EQ(app.store().deletedNotes().size(), 1);
    EXPECT_EQ(app.store().deletedNotes().front()->id(), recent);
    EXPECT_TRUE(app.store().notes().isEmpty());

    // Everything gone: the welcome note comes back with its fixed id.
    controller.reset();
    store = openStore();
    // Emptying the trash by hand leaves a store with no notes of either kind, and makeController
    // takes this same store over.
    store->purge(*store->deletedNotes().front(), ChangeOrigin::app);
    AppController &next = makeController();
    next.start();
    ASSERT_EQ(next.store().notes().size(), 1);
    EXPECT_EQ(next.store().notes().front()->id(), AppController::welcomeNoteID());
}

TEST_F(AppControllerTest, PurgeTimerPurgesNotesThatReachThirtyDaysLater)
{
    purgeInterval = 20ms;
    // At 2591999 seconds the note is one second short of the limit, so the purge at start leaves
    // it.
    addTrashedNote(30 * day - 1);
    AppController &app = makeController();
    app.start();
    ASSERT_TRUE(app.purgeTimer());
    EXPECT_TRUE(app.purgeTimer()->isActive());
    EXPECT_EQ(app.store().deletedNotes().size(), 1);
    // The age is now 2592001 seconds. Only the clock moves; the purge itself has to come from the
    // timer's next tick.
    now = now.addingSeconds(2);
    // The macro runs the event loop while it waits, without which the timer could not fire.
    QTRY_VERIFY_WITH_TIMEOUT(app.store().deletedNotes().isEmpty(), generousWaitMs);
    EXPECT_TRUE(app.purgeTimer()->isActive()) << "every day again";
}

TEST_F(AppControllerTest, PurgeTimerWaitsOnTheClockThatCountsSleep)
{
    // The guard's reset waits longer here, so the earliest wait on that clock is the purge's.
    purgeInterval = 1h;
    // The 2h is the guard's reset delay and the purge interval is 1h, so the two waits can be told
    // apart by their length.
    makeController(2h).start();
    const QList<std::chrono::nanoseconds> armed = armedContinuousClockTimers();
    ASSERT_EQ(armed.size(), 1);
    // Part of the hour has run down by the time the timer is read, so a range is checked: the
    // upper bound rules out the guard's two hours, the lower one a much shorter wait.
    EXPECT_LE(armed.front(), 1h);
    EXPECT_GT(armed.front(), 50min);
}

TEST_F(AppControllerTest, NormalStartRunsTheSyncsAndArmsTheGuard)
{
    // A short reset delay lets the test see the launch count go back to 0 without a long wait.
    AppController &app = makeController(10ms);
    app.start();
    EXPECT_FALSE(app.syncingIsPaused());
    EXPECT_TRUE(app.cloudSync().isStarted());
    EXPECT_TRUE(app.remindersSync().isStarted());
    EXPECT_TRUE(app.notesApp().isStarted());
    EXPECT_TRUE(app.windowManager().isStarted());
    EXPECT_TRUE(app.statusItem());
    EXPECT_FALSE(diagnosticsLog().contains("syncing paused"));
    // Has to be read before the event loop runs again, as the reset takes the 1 back to 0 after
    // about ten milliseconds.
    EXPECT_EQ(environment.defaults().integer(counterKey), 1);
    QTRY_COMPARE_WITH_TIMEOUT(environment.defaults().integer(counterKey), 0, generousWaitMs);
}

TEST_F(AppControllerTest, SafeModeHoldsTheSyncsBackUntilResumed)
{
    // A count of 2 left over from earlier launches is enough to put this one into safe mode.
    environment.defaults().setInteger(counterKey, 2);
    AppController &app = makeController(10ms);
    app.start();
    EXPECT_TRUE(app.launchGuard().startsInSafeMode());
    EXPECT_TRUE(app.syncingIsPaused());
    EXPECT_FALSE(app.cloudSync().isStarted());
    EXPECT_FALSE(app.remindersSync().isStarted());
    EXPECT_FALSE(app.notesApp().isStarted());
    // Counts the line instead of looking for it, so a second copy in the log fails as well.
    EXPECT_EQ(
        diagnosticsLog().count("[app] starting with syncing paused after repeated unexpected quits\n"), 1);
    // The guard's reset runs all the same.
    QTRY_COMPARE_WITH_TIMEOUT(environment.defaults().integer(counterKey), 0, generousWaitMs);

    // The held-back syncs start within the same run; no new launch is needed.
    app.resumeSyncing();
    EXPECT_FALSE(app.syncingIsPaused());
    EXPECT_TRUE(app.cloudSync().isStarted());
    EXPECT_TRUE(app.remindersSync().isStarted());
    EXPECT_TRUE(app.notesApp().isStarted());
}

TEST_F(AppControllerTest, IntegrationsCreateUnfocusedNotesAndFillTheNoteMenu)
{
    AppController &app = makeController();
    // The callback is set from construction on, so it can be called early, but it gives back no
    // note until start() has run.
    EXPECT_FALSE(app.remindersSync().createNote()(NoteDocument::fromPlainText(u"before start")));
    app.start();

    const auto fromReminders = app.remindersSync().createNote()(NoteDocument::fromPlainText(u"Groceries"));
    const auto fromNotesApp = app.notesApp().createNote()(NoteDocument::fromPlainText(u"Imported"));
    ASSERT_TRUE(fromReminders);
    ASSERT_TRUE(fromNotesApp);
    EXPECT_EQ(app.store().note(fromReminders->id())->plainText(), QStringLiteral("Groceries"));
    // The welcome note from start() and the two made here.
    EXPECT_EQ(app.store().notes().size(), 3);

    // The task-list switch, a separator (there even when the notes app has no items), the notes
    // app's items.
    QObject owner;
    // The actions are made as children of the owner passed in, so they are deleted with `owner` at
    // the end of the test.
    const QList<QAction *> items = app.windowManager().integrationMenuProvider()(*fromReminders, &owner);
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Sync Checklist with Task List"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Send to Gnote"));
    EXPECT_EQ(items[3]->text(), QStringLiteral("Keep Gnote Copy Updated"));
    for (const QAction *item : items)
        EXPECT_EQ(item->parent(), &owner);
}

TEST_F(AppControllerTest, PopoverActionsReachTheNoteWindows)
{
    AppController &app = makeController();
    app.start();
    // The popover's calls are made through the TrayHost interface, which the controller
    // implements.
    TrayHost &host = app;
    auto note = app.windowManager().createNote(
        std::nullopt, NoteDocument::fromPlainText(u"Groceries"), std::nullopt, false);
    NoteWindowController *window = app.windowManager().controller(note->id());
    ASSERT_TRUE(window);

    host.setNotesHidden(true);
    EXPECT_FALSE(window->panel().isVisible());
    note->setClickThrough(true);
    // Has to undo both states set above: it clears the hidden setting and shows the window, and it
    // takes click-through off the note.
    host.showNote(*note);
    EXPECT_FALSE(app.settings().notesHidden());
    EXPECT_TRUE(window->panel().isVisible());
    EXPECT_FALSE(note->isClickThrough()) << "an opened note takes clicks again";

    host.setClickThroughAll(true);
    EXPECT_TRUE(app.windowManager().isAnyClickThrough());
    host.setClickThroughAll(false);
    EXPECT_FALSE(app.windowManager().isAnyClickThrough());

    // The note's window controller is gone after this call, so `window` must not be used below.
    host.deleteNote(*note);
    EXPECT_TRUE(note->isDeleted());
    EXPECT_FALSE(app.windowManager().controller(note->id())) << "a trashed note's window closes";
}

TEST_F(AppControllerTest, SharingTypeAndHiddenNotesReachTheNoteWindows)
{
    AppController &app = makeController();
    app.start();
    // start() has made the welcome note and its window, so there is an open window to change.
    NoteWindowController *welcome = app.windowManager().controller(AppController::welcomeNoteID());
    ASSERT_TRUE(welcome);

    // What the Privacy pane does after its switch.
    for (const bool hide : {false, true}) {
        // Setting first, then applySharingType, which carries it over to windows already open.
        // Going from false to true makes the second round a real change on the same window.
        app.settings().setHideFromScreenSharing(hide);
        app.applySharingType();
        EXPECT_EQ(WindowSharingGuard::sharingType(welcome->panel()),
            hide ? SharingType::none : SharingType::readOnly);
    }

    // Launching again brings hidden notes back on screen, not only in the settings.
    app.windowManager().setNotesHidden(true);
    ASSERT_FALSE(welcome->panel().isVisible());
    app.showPopover();
    EXPECT_FALSE(app.settings().notesHidden());
    // The event loop brings the windows back.
    EXPECT_TRUE(QTest::qWaitFor([&] { return welcome->panel().isVisible(); }, generousWaitMs));
}

TEST_F(AppControllerTest, RemindersStayDisabledOutsideTheDefaultDataDirectory)
{
    AppController &app = makeController();
    // start() is not called: the denied access and both sync values are settled when the
    // controller is made.
    EXPECT_EQ(app.remindersSync().access(), RemindersAccess::denied);
    EXPECT_EQ(app.cloudSync().stateFilePath(), environment.dataFile(QStringLiteral("SyncState.json")));
    // Only the state file moves to the test's folder; the container identifier stays the default
    // one.
    EXPECT_EQ(app.cloudSync().containerIdentifier(), CloudSync::defaultContainerIdentifier());
}

TEST(AppDelegateTest, UnderATestHarnessTheLaunchBuildsNothing)
{
    TemporaryEnvironment environment;
    // Set before the launch, which looks for it, and removed below so that later tests in this
    // process do not see it.
    qputenv(AppDelegate::testHarnessMarker, "1");
    AppDelegate delegate(std::make_unique<FakeAlertPresenter>());
    delegate.applicationDidFinishLaunching();
    // Termination runs with no controller, so the delegate has to cope with a null one here.
    delegate.applicationWillTerminate();
    qunsetenv(AppDelegate::testHarnessMarker);
    EXPECT_FALSE(AppDelegate::isRunningTests());
    EXPECT_EQ(delegate.controller(), nullptr);
    EXPECT_FALSE(delegate.applicationShouldTerminateAfterLastWindowClosed());
}

TEST(AppDelegateTest, WithoutAHomeFolderTheLaunchSaysWhyAndBuildsNothing)
{
    // Kept so that it can be put back for the rest of the test process.
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    auto alerts = std::make_unique<FakeAlertPresenter>();
    // Taken before the presenter moves into the delegate, since `alerts` is null afterwards. It is
    // good as long as the delegate lives.
    FakeAlertPresenter &presented = *alerts;
    AppDelegate delegate(std::move(alerts));
    delegate.applicationDidFinishLaunching();
    // Put back before the checks, so that an ASSERT that ends the test early cannot leave HOME
    // unset.
    qputenv("HOME", home);

    EXPECT_EQ(delegate.controller(), nullptr);
    ASSERT_EQ(presented.presented.size(), 1);
    const Alert &alert = presented.presented.front();
    EXPECT_EQ(alert.style, Alert::Style::critical);
    EXPECT_EQ(alert.messageText, u"Lumivane cannot start");
    EXPECT_TRUE(alert.informativeText.contains(u"Set HOME to your home folder"))
        << alert.informativeText.toStdString();
    EXPECT_EQ(alert.buttons, QStringList({QStringLiteral("Quit")}));
}

// A settings window on a small screen is shorter than the Sync pane: the pane scrolls, and
// its fields keep the height their text needs.
TEST_F(AppControllerTest, SyncPaneKeepsItsFieldsWholeInAShortWindow)
{
    AppController &app = makeController();
    // The settings window opens without start() having run.
    app.showSettings(SettingsTab::sync);
    QWidget *window = app.settingsWindow()->window();
    window->resize(500, 300);
    // Heights are settled only once the window is laid out and on screen, so the field is measured
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window, generousWaitMs));
    auto *password = window->findChild<QLineEdit *>(QStringLiteral("password"));
    ASSERT_TRUE(password);
    // minimumSizeHint follows from the font and the frame. A pane squeezed into 300 pixels instead
    // of scrolling would press the field below it.
    EXPECT_GE(password->height(), password->minimumSizeHint().height());
}

} // namespace
