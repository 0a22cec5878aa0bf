/*
 * Runs the application's actions from end to end on a real controller and note store in a
 * temporary environment, with the desktop around them faked. Each test reaches the controller
 * through app(), which builds and starts it on first use, so anything it should find at its start
 * has to be set before that call. Hotkeys, clipboard contents and service calls go in; note texts,
 * window frames, the tray label, alerts and beeps are checked. Work that may finish after the call
 * returns is awaited with Qt's QTRY macros, or pushed through with showWaitingWindows().
 */
#include "app/AppController.h"
#include "app/HotkeyController.h"
#include "app/MainMenu.h"
#include "editor/PasteError.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/services/ServicesProvider.h"
#include "settings/HotkeyShortcuts.h"
#include "settings/SettingsWindowController.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/LaunchGuard.h"
#include "shell/UserDefaults.h"
#include "support/FakeAlertPresenter.h"
#include "support/FakeCopyKeystroke.h"
#include "support/FakeKeyGrabber.h"
#include "support/FakePasteboard.h"
#include "support/TemporaryEnvironment.h"
#include "support/Waits.h"
#include "tray/OnboardingWindowController.h"
#include "tray/StatusItemController.h"
#include "windows/FakeWindowSystem.h"
#include "windows/FrameEdges.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindowManager.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
const QKeyCombination ctrlAltN(ctrlAlt, Qt::Key_N);
const QKeyCombination ctrlAltH(ctrlAlt, Qt::Key_H);
const QKeyCombination ctrlAltT(ctrlAlt, Qt::Key_T);
const QKeyCombination ctrlAltC(ctrlAlt, Qt::Key_C);

// Two formats, so that a comparison of snapshots shows that a capture puts back everything it
// found, not just the plain text.
const PasteboardSnapshot twoFormats {{{QStringLiteral("text/plain"), "kept text"},
    {QStringLiteral("application/x-lumivane-check"), "kept bytes"}}};

// A started controller whose desktop (key grabs, clipboard, Copy key, pointer, beep) is fake.
class AppActionsTest : public ::testing::Test {
protected:
    // Built on the first call and kept until a test resets `controller`; the next call then opens
    // the same data file again with the current defaults. Every helper below but activate() goes
    // through it, so calling one of them can be what starts the application.
    AppController &app()
    {
        if (controller)
            return *controller;
        AppController::Options options;
        options.usesDefaultLocation = false;
        options.diagnostics = &diagnostics;
        options.alerts = &alerts;
        options.keyGrabber = &grabber;
        options.pasteboard = &pasteboard;
        options.copyKeystroke = &keystroke;
        options.mouseLocation = [] { return QPointF(300, 400); };
        options.beep = [this] { ++beeps; };
        options.windowSystem = &windowSystem;
        StoreError error;
        auto store = NoteStore::open(environment.dataFile(QStringLiteral("Notes.store")), &error);
        controller = std::make_unique<AppController>(std::make_unique<AppSettings>(environment.defaults()),
            std::move(store), environment.dataDirectory(),
            std::make_unique<LaunchGuard>(environment.defaults(), alerts), options);
        controller->start();
        return *controller;
    }

    // The texts of the live notes but the welcome note, sorted.
    QStringList noteTexts()
    {
        QStringList texts;
        for (const auto &note : app().store().notes()) {
            if (note->id() != AppController::welcomeNoteID())
                texts << note->plainText();
        }
        texts.sort();
        return texts;
    }

    // The note must already have its window: call showWaitingWindows() first where new windows may
    // still be waiting.
    NotePanel &panel(const QUuid &noteID) { return app().windowManager().controller(noteID)->panel(); }

    // How many note windows are on screen, and how many there are.
    std::pair<int, int> panelsShown()
    {
        int shown = 0;
        for (const auto &[id, window] : app().windowManager().controllers())
            shown += window->panel().isVisible() ? 1 : 0;
        return {shown, int(app().windowManager().controllers().size())};
    }

    // The id of the note made by `make`, the one note the store did not hold before.
    QUuid newNoteOf(const std::function<void()> &make)
    {
        // Ids are compared before and after instead of taking the last note, so the store's order
        // does not matter. A null id comes back if nothing was added.
        QSet<QUuid> before;
        for (const auto &note : app().store().notes())
            before.insert(note->id());
        make();
        QCoreApplication::processEvents();
        for (const auto &note : app().store().notes()) {
            if (!before.contains(note->id()))
                return note->id();
        }
        return {};
    }

    // ASSERT_TRUE returns only from this function, so a window that never becomes active is
    // reported as a failure while the calling test goes on.
    static void activate(QWidget &window)
    {
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window, 10000));
    }

    TemporaryEnvironment environment;
    FakeAlertPresenter alerts;
    FakeWindowSystem windowSystem;
    Diagnostics diagnostics;
    FakeKeyGrabber grabber;
    FakePasteboard pasteboard;
    FakeCopyKeystroke keystroke;
    int beeps = 0;
    // Declared last so that it is destroyed first, while the fakes and diagnostics its options
    // point to still exist.
    std::unique_ptr<AppController> controller;
};

// The four combinations are compared as sets, since the order of grabbing does not matter. The
// new-note hotkey leaves one empty note, so the count stays at 1 while Ctrl+Alt+C is down and
// grows only on its release.
TEST_F(AppActionsTest, FourHotkeysHoldTheirDefaultsAndTheCaptureWaitsForTheRelease)
{
    EXPECT_EQ(HotkeyShortcuts::allNames(),
        (QStringList {QStringLiteral("newNote"), QStringLiteral("toggleNotes"),
            QStringLiteral("captureSelection"), QStringLiteral("toggleClickThrough")}));
    app();
    EXPECT_EQ(QSet<QKeyCombination>(grabber.held.cbegin(), grabber.held.cend()),
        (QSet<QKeyCombination> {ctrlAltN, ctrlAltH, ctrlAltT, ctrlAltC}));

    ASSERT_TRUE(grabber.press(ctrlAltN));
    EXPECT_EQ(noteTexts(), QStringList {QString()});

    pasteboard.setText(QStringLiteral("from the clipboard"));
    ASSERT_TRUE(grabber.down(ctrlAltC));
    EXPECT_EQ(noteTexts().size(), 1);
    ASSERT_TRUE(grabber.up(ctrlAltC));
    EXPECT_EQ(noteTexts(), (QStringList {QString(), QStringLiteral("from the clipboard")}));
    EXPECT_EQ(keystroke.presses, 0) << "the capture copies only when the user allowed it";

    // Restoring the defaults brings back a combination the user changed.
    const QKeyCombination other(Qt::MetaModifier, Qt::Key_F5);
    app().globalHotkeys().setShortcut(HotkeyShortcuts::newNote, other);
    EXPECT_EQ(environment.defaults().string(HotkeyShortcuts::newNote), QStringLiteral("Meta+F5"));
    EXPECT_FALSE(grabber.press(ctrlAltN));
    app().globalHotkeys().reset(HotkeyShortcuts::allNames());
    EXPECT_TRUE(grabber.press(ctrlAltN));
}

// The label is read straight after each press, so the action itself has to refresh the tray.
TEST_F(AppActionsTest, ToggleNotesHidesAndShowsWithTheTrayIconFollowing)
{
    app();
    ASSERT_TRUE(grabber.press(ctrlAltH));
    EXPECT_TRUE(app().settings().notesHidden());
    EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane, notes hidden"));
    ASSERT_TRUE(grabber.press(ctrlAltH));
    EXPECT_FALSE(app().settings().notesHidden());
    EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane"));
}

// The first press finds one note with click-through of its own and only clears that; the second
// finds none and turns the setting for all notes on. The icon is updated by hand at the start
// because the note was changed directly, not through an action.
TEST_F(AppActionsTest, ToggleClickThroughTurnsANotesOwnClickThroughOffThenAllOn)
{
    const auto note = app().store().notes().front();
    note->setClickThrough(true);
    app().store().save();
    app().statusItem()->updateIcon();
    EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane, click-through on"));

    ASSERT_TRUE(grabber.press(ctrlAltT));
    EXPECT_FALSE(note->isClickThrough());
    EXPECT_FALSE(app().settings().clickThroughAll());
    // Shows that the action saved the note it changed.
    EXPECT_FALSE(app().store().hasChanges());
    EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane"));

    ASSERT_TRUE(grabber.press(ctrlAltT));
    EXPECT_TRUE(app().settings().clickThroughAll());
    EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane, click-through on"));
}

// A copy needs both the user's setting and the keystroke's `trusted` flag; if either is missing,
// the capture takes what the clipboard already holds. In every case the clipboard ends with both
// of its formats, even after the copy has replaced them.
TEST_F(AppActionsTest, CaptureCopiesOnlyWhenAllowedAndTrustedAndBeepsWithoutText)
{
    struct Case {
        const char *what;
        bool allowed;
        bool trusted;
        QStringList notes;
        int presses;
        int beeps;
    };
    const Case cases[] = {
        {"allowed and trusted: the selection", true, true, {QStringLiteral("selected words")}, 1, 0},
        {"allowed, not trusted: the clipboard", true, false, {QStringLiteral("kept text")}, 0, 0},
        {"not allowed: the clipboard", false, true, {QStringLiteral("kept text")}, 0, 0},
    };
    for (const Case &c : cases) {
        controller.reset();
        // Written while no controller exists, so the one that noteTexts() starts below reads the
        // new value.
        environment.reopenDefaults().setBool(QStringLiteral("captureUsesAccessibility"), c.allowed);
        keystroke = FakeCopyKeystroke();
        keystroke.trusted = c.trusted;
        keystroke.onCopy = [this] { pasteboard.setText(QStringLiteral("selected words")); };
        pasteboard.set(twoFormats);
        const QStringList before = noteTexts();

        app().newNoteFromSelection();
        QTRY_COMPARE_WITH_TIMEOUT(noteTexts().size(), before.size() + 1, 10000);
        // Notes of earlier rounds may still be in the reopened store, so each earlier text is
        // taken out once. In the third round "kept text" can be there twice, and removeOne()
        // leaves the new one.
        QStringList added = noteTexts();
        for (const QString &text : before)
            added.removeOne(text);
        EXPECT_EQ(added, c.notes) << c.what;
        EXPECT_EQ(keystroke.presses, c.presses) << c.what;
        EXPECT_EQ(pasteboard.snapshot(), twoFormats) << c.what;
        // The counter is not reset between rounds, so each 0 also covers the rounds before it, and
        // the empty clipboard below brings it to 1.
        EXPECT_EQ(beeps, c.beeps) << c.what;
    }

    pasteboard.set({});
    app().newNoteFromSelection();
    EXPECT_EQ(beeps, 1) << "an empty clipboard gives a beep";
}

// Text beyond what a paste takes makes no note, whether copied for the capture or found on the
// clipboard: the capture says why, as a paste does, and the clipboard is put back.
TEST_F(AppActionsTest, CaptureOfTextTooLongForANoteSaysWhyAndMakesNone)
{
    const QString tooLong(EditorPasteboard::maximumPasteLength + 1, u'w');
    for (const bool copies : {true, false}) {
        controller.reset();
        alerts.presented.clear();
        environment.reopenDefaults().setBool(QStringLiteral("captureUsesAccessibility"), copies);
        keystroke = FakeCopyKeystroke();
        keystroke.onCopy = [&] { pasteboard.setText(tooLong); };
        // With a copy, the long text arrives only through onCopy and the clipboard must get both
        // its formats back; without one, it is on the clipboard from the start and must stay
        // there.
        pasteboard.set(
            copies ? twoFormats : PasteboardSnapshot {{{QStringLiteral("text/plain"), tooLong.toUtf8()}}});
        const PasteboardSnapshot before = pasteboard.snapshot();
        const QStringList notes = noteTexts();

        app().newNoteFromSelection();
        QTRY_COMPARE_WITH_TIMEOUT(alerts.presented.size(), 1, 10000);
        EXPECT_EQ(alerts.presented[0].messageText, message(PasteError::textTooLong)) << copies;
        EXPECT_EQ(alerts.presented[0].informativeText, informativeText(PasteError::textTooLong)) << copies;
        EXPECT_EQ(noteTexts(), notes) << copies;
        EXPECT_EQ(pasteboard.snapshot(), before) << copies;
        EXPECT_EQ(keystroke.presses, copies ? 1 : 0);
        EXPECT_EQ(beeps, 0);
    }
}

// Only the ends are trimmed, so the line break between "first" and "second" stays. Blank text is
// answered differently by the two entries: createNoteFromText() beeps, while the service returns
// noTextSelected to its caller.
TEST_F(AppActionsTest, TextBecomesATrimmedNoteAndBlankTextABeep)
{
    app().createNoteFromText(QStringLiteral("  one word \n"));
    EXPECT_EQ(noteTexts(), QStringList {QStringLiteral("one word")});
    app().createNoteFromText(QStringLiteral(" \n\t "));
    EXPECT_EQ(beeps, 1);

    // The D-Bus entry hands its text to the same action.
    ASSERT_TRUE(app().servicesProvider());
    EXPECT_EQ(
        app().servicesProvider()->newNoteFromSelection(QStringLiteral("  first\nsecond  ")), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(noteTexts().size(), 2, generousWaitMs);
    EXPECT_EQ(noteTexts(), (QStringList {QStringLiteral("first\nsecond"), QStringLiteral("one word")}));
    EXPECT_EQ(app().servicesProvider()->newNoteFromSelection(QStringLiteral("  \n ")),
        ServicesError::noTextSelected);
    EXPECT_EQ(noteTexts().size(), 2);
}

// A thousand calls at once must not make a thousand saves and windows before the next call.
TEST_F(AppActionsTest, TextsHandedOverTogetherBecomeNotesInOneGoWhoseWindowsFollow)
{
    ServicesProvider &services = *app().servicesProvider();
    app().windowManager().setNotesHidden(true);
    int created = 0;
    int windowsMadeMeanwhile = 0;
    NoteWindowManager &windows = app().windowManager();
    // Looks for the note's window at the moment the note is announced, so a window made within the
    // same step would be counted.
    app().store().observe(&services, [&](const StoreEvent &event) {
        if (event.kind != StoreEvent::Kind::created)
            return;
        ++created;
        windowsMadeMeanwhile += windows.controller(event.noteID) ? 1 : 0;
    });
    // Each caller is answered once its note is stored.
    QList<qsizetype> storedWhenAnswered;
    for (const char *text : {" first ", "second", "third\n"}) {
        EXPECT_EQ(services.newNoteFromSelection(
                      QString::fromLatin1(text), [&] { storedWhenAnswered << noteTexts().size(); }),
            std::nullopt);
    }
    QTRY_COMPARE_WITH_TIMEOUT(storedWhenAnswered.size(), 3, generousWaitMs);
    // Answers of 1, 2, 3 would mean that each note was stored by itself; three times 3 means that
    // all were stored before the first caller was answered.
    EXPECT_EQ(storedWhenAnswered, (QList<qsizetype> {3, 3, 3}));
    EXPECT_EQ(created, 3);
    EXPECT_EQ(noteTexts(), (QStringList {"first", "second", "third"}));
    EXPECT_FALSE(app().settings().notesHidden()) << "new notes bring hidden ones back";
    EXPECT_EQ(windowsMadeMeanwhile, 0) << "the windows wait their turn";

    windows.showWaitingWindows();
    EXPECT_EQ(panelsShown().first, 4);
    QList<QRectF> frames;
    for (const auto &note : app().store().notes()) {
        if (note->id() != AppController::welcomeNoteID())
            frames << panel(note->id()).frame();
    }
    EXPECT_EQ(frames.count(frames.first()), 3) << "each below and right of the pointer";
}

// Notes 0, 1 and 2 went to the trash 300, 100 and 200 seconds ago, so most recent first is 1, 2,
// 0, which differs from the order of creation and cannot be mistaken for it.
TEST_F(AppActionsTest, EmptyingRecentlyDeletedPurgesNoteByNoteMostRecentFirst)
{
    QList<QUuid> trashed;
    for (int age : {300, 100, 200}) {
        const auto note = app().windowManager().createNote(
            std::nullopt, NoteDocument::fromPlainText(u"old"), std::nullopt, false);
        app().store().trash(*note, ChangeOrigin::app, Timestamp::now().addingSeconds(-age));
        trashed << note->id();
    }
    QList<StoreEvent> events;
    QList<int> leftWhenAnnounced;
    app().store().observe(&app(), [&](const StoreEvent &event) {
        events << event;
        // Counted inside the callback: one purge of all three together would give 0, 0, 0 rather
        // than 2, 1, 0.
        leftWhenAnnounced << int(app().store().deletedNotes().size());
    });
    app().emptyRecentlyDeleted();
    EXPECT_EQ(events,
        (QList<StoreEvent> {{trashed[1], StoreEvent::Kind::purged, ChangeOrigin::app},
            {trashed[2], StoreEvent::Kind::purged, ChangeOrigin::app},
            {trashed[0], StoreEvent::Kind::purged, ChangeOrigin::app}}));
    EXPECT_EQ(leftWhenAnnounced, (QList<int> {2, 1, 0})) << "each purge is saved and reloaded on its own";
    EXPECT_TRUE(app().store().deletedNotes().isEmpty());
}

// Checks only that the callback runs, whatever the account's state; the answer may come after the
// call has returned.
TEST_F(AppActionsTest, RefreshingTheCloudAccountAnswersWhenDone)
{
    bool done = false;
    app().refreshCloudAccount([&] { done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
}

// The first result decides: a failure followed by a created note leaves the notes hidden, while a
// list already linked brings them back. The ids are made up and match no note, so the outcome
// rests on the kind of result.
TEST_F(AppActionsTest, BringingInWhileHiddenShowsTheNotesAgainUnlessTheFirstResultFailed)
{
    app().windowManager().setNotesHidden(true);
    app().presentBringInResults({RemindersSync::BringInResult::failed(QStringLiteral("gone")),
        RemindersSync::BringInResult::created(QUuid::createUuid())});
    EXPECT_TRUE(app().settings().notesHidden());
    ASSERT_EQ(alerts.presented.size(), 1);
    EXPECT_EQ(alerts.presented.front().messageText, QStringLiteral("That list could not be brought in"));

    // Refreshes the tray while the notes are hidden, so the plain label at the end shows that
    // presenting the results changed it.
    app().statusItem()->updateIcon();
    app().presentBringInResults({RemindersSync::BringInResult::alreadyLinked(QUuid::createUuid())});
    EXPECT_FALSE(app().settings().notesHidden());
    EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane"));
}

// Closing tells the two windows apart: the settings controller is kept and shows its window again,
// while onboarding gets a new controller. Opening the settings or the import also closes the
// popover.
TEST_F(AppActionsTest, WindowsOfTheActionsAreReusedWhileOpenAndThePopoverClosesFirst)
{
    StatusItemController &statusItem = *app().statusItem();
    statusItem.showPopover();
    app().showSettings();
    EXPECT_FALSE(statusItem.isPopoverShown());
    SettingsWindowController *settings = app().settingsWindow();
    app().settingsWindow()->window()->close();
    app().showSettings();
    EXPECT_EQ(app().settingsWindow(), settings) << "one settings window for the life of the process";
    EXPECT_TRUE(settings->window()->isVisible());

    statusItem.showPopover();
    app().openNotesAppImport();
    EXPECT_FALSE(statusItem.isPopoverShown());

    app().showOnboarding();
    OnboardingWindowController *onboarding = app().onboardingWindow();
    app().showOnboarding();
    EXPECT_EQ(app().onboardingWindow(), onboarding) << "the open onboarding comes forward";
    onboarding->window()->close();
    app().showOnboarding();
    EXPECT_NE(app().onboardingWindow(), onboarding) << "a closed onboarding is made anew";
    EXPECT_TRUE(app().onboardingWindow()->window()->isVisible());
}

// The text comes from the shortcut in force, not from the default: Ctrl+Alt+H, then Ctrl+Alt+J,
// then none once the shortcut is cleared.
TEST_F(AppActionsTest, PrivacyAdviceNamesTheToggleNotesHotkeyAsTheUserSetIt)
{
    EXPECT_EQ(app().toggleNotesShortcutText(), QKeySequence(ctrlAltH).toString(QKeySequence::NativeText));
    app().globalHotkeys().setShortcut(HotkeyShortcuts::toggleNotes, QKeyCombination(ctrlAlt, Qt::Key_J));
    EXPECT_EQ(app().toggleNotesShortcutText(),
        QKeySequence(QKeyCombination(ctrlAlt, Qt::Key_J)).toString(QKeySequence::NativeText));
    app().globalHotkeys().setShortcut(HotkeyShortcuts::toggleNotes, std::nullopt);
    EXPECT_EQ(app().toggleNotesShortcutText(), std::nullopt);

    // The open Privacy pane follows every change.
    app().showSettings(SettingsTab::privacy);
    auto *hint = app().settingsWindow()->window()->findChild<QLabel *>(QStringLiteral("hotkeyHint"));
    ASSERT_TRUE(hint);
    // isHidden() reads the label's own state, so it holds even where a parent is not on screen, as
    // isVisible() would not. The pane was opened with no shortcut set, so there is nothing to name
    // yet.
    EXPECT_TRUE(hint->isHidden());
    app().globalHotkeys().reset(HotkeyShortcuts::allNames());
    EXPECT_FALSE(hint->isHidden());
    EXPECT_TRUE(hint->text().contains(QKeySequence(ctrlAltH).toString(QKeySequence::NativeText)))
        << hint->text().toStdString();
}

// Hiding the application is kept apart from hiding the notes: windows, settings and popover go,
// but the notesHidden setting stays false. That matters most for Ctrl+Alt+H, which must bring the
// windows back here rather than switch the setting to true.
TEST_F(AppActionsTest, HidingTheApplicationLastsUntilTheUserReachesItAgain)
{
    struct Way {
        const char *what;
        std::function<void()> reach;
    };
    const Way ways[] = {
        {"the tray icon", [this] { app().statusItem()->togglePopover(); }},
        {"Ctrl+Alt+H", [this] { grabber.press(ctrlAltH); }},
        {"Ctrl+Alt+N", [this] { grabber.press(ctrlAltN); }},
        {"text over D-Bus", [this] { app().createNoteFromText(QStringLiteral("handed over")); }},
    };
    app().showSettings();
    QWidget *settings = app().settingsWindow()->window();
    for (const Way &way : ways) {
        app().hideApplication();
        EXPECT_EQ(panelsShown().first, 0) << way.what;
        EXPECT_FALSE(settings->isVisible()) << way.what;
        EXPECT_FALSE(app().statusItem()->isPopoverShown()) << way.what;
        // Nothing of it reaches the next launch, nor the tray's hidden-notes look.
        EXPECT_FALSE(app().settings().notesHidden()) << way.what;
        // Read through a new UserDefaults from the settings file, to check what is saved and not
        // just what the running application holds.
        EXPECT_FALSE(UserDefaults(environment.settingsPath()).boolean(QStringLiteral("notesHidden")))
            << way.what;
        EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane")) << way.what;

        way.reach();
        app().windowManager().showWaitingWindows();
        // Some ways add a note, so the shown count is compared with the total and not with a fixed
        // number.
        EXPECT_EQ(panelsShown().first, panelsShown().second) << way.what;
        EXPECT_TRUE(settings->isVisible()) << way.what;
        EXPECT_FALSE(app().settings().notesHidden()) << way.what;
    }
}

// Each round hides the notes again and first checks that the icon says so; otherwise an icon that
// never changed would pass. None of the ways calls updateIcon() here, so the icon has to follow by
// itself.
TEST_F(AppActionsTest, TrayIconFollowsHiddenNotesBackWhateverBringsThem)
{
    const QUuid welcome = AppController::welcomeNoteID();
    struct Way {
        const char *what;
        std::function<void()> bringBack;
    };
    const Way ways[] = {
        {"Ctrl+Alt+N", [this] { grabber.press(ctrlAltN); }},
        {"text over D-Bus", [this] { app().createNoteFromText(QStringLiteral("handed over")); }},
        {"the capture hotkey",
            [this] {
                pasteboard.setText(QStringLiteral("on the clipboard"));
                grabber.press(ctrlAltC);
            }},
        {"the menu's New Note",
            [this] { app().windowManager().createNote(std::nullopt, NoteDocument(), std::nullopt, true); }},
        {"an import", [this] { app().createIntegrationNote(NoteDocument::fromPlainText(u"imported")); }},
        {"a list brought in before one that failed",
            [this, welcome] {
                // The reverse of the earlier order: with the success first, the failure after it
                // does not keep the notes hidden.
                app().presentBringInResults({RemindersSync::BringInResult::alreadyLinked(welcome),
                    RemindersSync::BringInResult::failed(QStringLiteral("gone"))});
            }},
    };
    for (const Way &way : ways) {
        app().windowManager().setNotesHidden(true);
        ASSERT_TRUE(app().statusItem()->iconShowsNotesHidden()) << way.what;
        way.bringBack();
        EXPECT_FALSE(app().settings().notesHidden()) << way.what;
        EXPECT_FALSE(app().statusItem()->iconShowsNotesHidden()) << way.what;
        EXPECT_EQ(app().statusItem()->currentLabel(), QStringLiteral("Lumivane")) << way.what;
    }
}

// A note made by hotkey opens with the pointer just inside its corner, one made from text opens
// beside it: from (300, 400) the first corner is (300 - 24, 400 + 13), the second (300 + 16, 400 -
// 16).
TEST_F(AppActionsTest, NewNotesOpenBesideThePointer)
{
    // The pointer is at (300, 400); a point given is the window's top-left corner, y up.
    const QUuid fromHotkey = newNoteOf([this] { grabber.press(ctrlAltN); });
    const QRectF hotkeyFrame = panel(fromHotkey).frame();
    // y grows upwards, so the top edge is the largest y, which QRectF itself would call the
    // bottom.
    EXPECT_EQ(QPointF(hotkeyFrame.x(), maxY(hotkeyFrame)), QPointF(276, 413)) << "24 left of it, 13 above";

    const QUuid fromText = newNoteOf([this] { app().createNoteFromText(QStringLiteral("handed over")); });
    const QRectF textFrame = panel(fromText).frame();
    EXPECT_EQ(QPointF(textFrame.x(), maxY(textFrame)), QPointF(316, 384)) << "16 right of it, 16 below";
}

// The same two keys are pressed in a note, where they must neither close, minimize nor delete it,
// and in the settings window, where they must act. Without the second half, keys that never
// arrived would pass as well.
TEST_F(AppActionsTest, CloseWindowAndMinimizeLeaveANoteAloneAndActOnOtherWindows)
{
    const QUuid noteID = AppController::welcomeNoteID();
    app();
    // Windows take the menu's keys as they become active.
    MainMenu menu {MainMenu::Targets()};
    app().windowManager().showNote(*app().store().note(noteID));
    NotePanel &note = panel(noteID);
    activate(note);
    for (const Qt::Key key : {Qt::Key_W, Qt::Key_M}) {
        QTest::keyClick(QApplication::focusWidget(), key, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(note.isVisible()) << "Ctrl+" << char(key);
        EXPECT_FALSE(note.isMinimized()) << "Ctrl+" << char(key);
    }
    EXPECT_TRUE(app().store().note(noteID) && !app().store().note(noteID)->isDeleted());

    app().showSettings();
    QWidget *settings = app().settingsWindow()->window();
    activate(*settings);
    QTest::keyClick(settings, Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(settings->isMinimized());
    app().showSettings();
    activate(*settings);
    QTest::keyClick(settings, Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(settings->isVisible());
}

// With no window of ours active, the alert ends by handing the focus back to the other
// application; with the settings active, it stays there. The counter runs on, so a second 1 means
// no further hand-back.
TEST_F(AppActionsTest, KeyboardGoesBackWhereItWasAfterAnInfoAlert)
{
    app().showInfoAlert(QStringLiteral("Nothing to bring in"), QStringLiteral("Every list has a note."));
    EXPECT_EQ(windowSystem.focusGivenBack, 1) << "to the application the user came from";

    app().showSettings();
    QWidget *settings = app().settingsWindow()->window();
    activate(*settings);
    app().showInfoAlert(QStringLiteral("That list could not be brought in"), QStringLiteral("gone"));
    EXPECT_EQ(windowSystem.focusGivenBack, 1) << "an alert asked for from the settings leaves it there";
    EXPECT_EQ(QApplication::activeWindow(), settings);
}

} // namespace
