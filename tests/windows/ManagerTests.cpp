/*
 * Checks how a NoteWindowManager brings a store's notes on screen, places them, hides them, saves
 * them and puts them back when the displays change. Tests fill the fixture's store first and start
 * the manager afterwards, since the start decides order and place from what the store holds.
 * Windows then come in slices: a test steps through them with showNextSlice, finishes them with
 * showWaitingWindows or lets the event loop run. Event filters on the application record what was
 * shown or painted, and a log handler tells when a re-placement has happened. In frames, y grows
 * upward, so a window's top edge is y plus height.
 */
#include "FakeWindowSystem.h"
#include "WindowFixture.h"
#include "editor/NoteTextPreview.h"
#include "editor/NoteTextView.h"
#include "windows/FrameEdges.h"
#include "windows/PlacementBook.h"

#include <QLoggingCategory>
#include <qpa/qwindowsysteminterface.h>

namespace {

using ManagerTest = WindowFixture;

// The note windows in the order they are shown.
class ShownOrder : public QObject {
public:
    // A filter on the application object sees the events of every window, so the windows need not
    // exist yet when the observer is made.
    explicit ShownOrder(const NoteWindowManager &manager)
        : m_manager(manager)
    {
        qApp->installEventFilter(this);
    }
    ~ShownOrder() override { qApp->removeEventFilter(this); }

    QList<QUuid> ids;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            // The event carries a widget but no note, so the id is looked up among the
            // controllers. This needs the manager to have registered a controller before showing
            // its panel: a window shown earlier than that would be missing from the list. A window
            // shown twice is listed twice.
            for (const auto &[id, window] : m_manager.controllers()) {
                if (&window->panel() == watched)
                    ids.append(id);
            }
        }
        // False lets the event go on to the window; true would swallow it and change what is being
        // observed.
        return false;
    }

private:
    // Held by reference: the observer has to be declared after the manager, so that it is
    // destroyed first.
    const NoteWindowManager &m_manager;
};

TEST_F(ManagerTest, StartBringsTheNotesOnScreenASliceAtATimeOldestFirstCascadedFromTheCorner)
{
    QList<std::shared_ptr<Note>> notes;
    for (int i = 0; i < 9; ++i)
        notes.append(addNote(QStringLiteral("note %1").arg(i), 1.7e9 + i));
    // In the store when the start runs, yet it must get no window: nine are expected below, not
    // ten.
    const auto trashed = addNote(QStringLiteral("trashed"));
    store->trash(*trashed, ChangeOrigin::app, Timestamp::now());
    const ShownOrder shown(manager);
    manager.setSliceBudget(std::chrono::milliseconds(0));

    manager.start();
    // The rest of the start (the tray icon first) comes before any window.
    EXPECT_TRUE(manager.controllers().empty());
    // Windows are owed although none exists: the state covers the wait before the first slice too.
    EXPECT_TRUE(manager.isShowingWindows());
    // However short the budget, a slice shows one window.
    manager.showNextSlice();
    EXPECT_EQ(manager.controllers().size(), 1u);
    // The event loop brings the others.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.isShowingWindows(); }, generousWaitMs));

    // A window manager puts each window in front of the others: the newest ends up there.
    QList<QUuid> oldestFirst;
    for (const auto &note : notes)
        oldestFirst.append(note->id());
    EXPECT_EQ(shown.ids, oldestFirst);
    EXPECT_EQ(manager.controllers().size(), 9u);
    EXPECT_FALSE(manager.controller(trashed->id()));
    for (int i = 0; i < 9; ++i) {
        // The cascade goes 26 units left and down per note and begins again after eight. Note 7 is
        // 182 in, at (984, 464); note 8 has k = 0 and lies exactly over note 0 at (1166, 646).
        const qreal k = (i % 8) * 26;
        NoteWindowController &controller = window(*notes[i]);
        EXPECT_EQ(controller.panel().frame(), QRectF(1440 - 24 - 250 - k, 900 - 24 - 230 - k, 250, 230)) << i;
        EXPECT_TRUE(controller.panel().isVisible());
    }
}

// Without a window manager the notes most likely looked for come first, and the windows that
// end up covered are never drawn.
TEST_F(ManagerTest, WhereWindowsStackAsAskedTheNewestComesFirstAndEachGoesBelow)
{
    FakeWindowSystem windowSystem;
    windowSystem.stacks = true;
    // A second manager on the same store and settings; the fixture's own is left unstarted, so the
    // windows recorded here come from this one alone.
    NoteWindowManager stacking(*store, settings);
    // No connection was opened under this bus name, so the monitor is cut off from the real
    // system's sleep signals.
    stacking.setSleepMonitor(
        std::make_unique<SleepMonitor>(QDBusConnection(QStringLiteral("no bus")), nullptr));
    stacking.setWindowSystem(windowSystem);
    QList<std::shared_ptr<Note>> notes;
    for (int i = 0; i < 3; ++i)
        notes.append(addNote(QStringLiteral("note %1").arg(i), 1.7e9 + i));
    const ShownOrder shown(stacking);
    stacking.start();
    // Brings all remaining windows before it returns, without a turn of the event loop.
    stacking.showWaitingWindows();

    EXPECT_EQ(shown.ids, (QList<QUuid> {notes[2]->id(), notes[1]->id(), notes[0]->id()}));
    const auto panel = [&stacking](const std::shared_ptr<Note> &note) -> NotePanel & {
        return stacking.controller(note->id())->panel();
    };
    using Stacking = std::pair<QWindow *, QWindow *>;
    // In each pair the first window goes directly below the second. Three windows give two pairs,
    // as the first one shown, the newest, has none to go below.
    EXPECT_EQ(windowSystem.stacked,
        (QList<Stacking> {{panel(notes[1]).windowHandle(), panel(notes[2]).windowHandle()},
            {panel(notes[0]).windowHandle(), panel(notes[1]).windowHandle()}}));
    // The place follows age, not the order of showing: the oldest note gets the corner at (1166,
    // 646) though it is shown last, and the newest is two steps in at (1114, 594).
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(panel(notes[i]).frame().topLeft(), QPointF(1166 - i * 26, 646 - i * 26)) << i;
}

// The note windows painted so far.
class PaintedPanels : public QObject {
public:
    PaintedPanels() { qApp->installEventFilter(this); }
    ~PaintedPanels() override { qApp->removeEventFilter(this); }

    // The pointers serve only for comparison and are not followed, and repeated paints of one
    // window leave a single entry.
    QSet<const QWidget *> panels;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter also sees objects that are not widgets, so the type check has to come before
        // the cast. Going up to window() counts the painting of a child, such as the text, for the
        // panel it sits in.
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            panels.insert(static_cast<QWidget *>(watched)->window());
        return false;
    }
};

// What the window system has announced (exposures) and what was posted, but no timer: the
// manager's next slice waits.
void deliverExposures()
{
    // Exposures go first because handling them can post further events, which the second call then
    // delivers in the same round.
    QWindowSystemInterface::flushWindowSystemEvents();
    QCoreApplication::sendPostedEvents();
}

// Drawn as each is exposed, a window's image would reach the X server ahead of the requests for
// the windows after it, which would then come on screen that much later.
TEST_F(ManagerTest, WindowsComingOnScreenTogetherAreDrawnOnceTheLastIsShownASliceAtATime)
{
    for (int i = 0; i < 3; ++i)
        addNote(QStringLiteral("note %1").arg(i), 1.7e9 + i);
    const PaintedPanels painted;
    manager.setSliceBudget(std::chrono::milliseconds(0));
    manager.start();
    // After each slice the exposures are delivered on purpose: a window that drew itself when
    // exposed would be in the set by then.
    for (size_t shown = 1; shown <= 3; ++shown) {
        manager.showNextSlice();
        deliverExposures();
        EXPECT_EQ(manager.controllers().size(), shown);
        EXPECT_TRUE(painted.panels.isEmpty()) << shown;
    }
    // All three windows exist, but the manager still counts as busy: drawing them is part of the
    // work this state reports.
    EXPECT_TRUE(manager.isShowingWindows());
    // The fourth slice is the first that draws. With a budget of zero it draws one window, as the
    // earlier ones showed one each.
    manager.showNextSlice();
    EXPECT_EQ(painted.panels.size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.isShowingWindows(); }, generousWaitMs));
    for (const auto &[id, window] : manager.controllers())
        EXPECT_TRUE(painted.panels.contains(&window->panel()));
}

// Covers a hide in the middle of the work: two windows are shown but not drawn, and the third note
// has no window at all. All three must end up painted, so hiding may not lose track of the drawing
// still owed.
TEST_F(ManagerTest, WindowsHiddenBeforeTheyAreDrawnAreDrawnWhenShownAgain)
{
    for (int i = 0; i < 3; ++i)
        addNote(QStringLiteral("note %1").arg(i), 1.7e9 + i);
    manager.setSliceBudget(std::chrono::milliseconds(0));
    manager.start();
    manager.showNextSlice();
    manager.showNextSlice();
    manager.setNotesHidden(true);
    // Hiding ends the work at once rather than letting the remaining slices run while nothing
    // should be on screen.
    EXPECT_FALSE(manager.isShowingWindows());

    // Made after the hide, so that the set holds only what is painted once the notes are back.
    const PaintedPanels painted;
    manager.setNotesHidden(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.isShowingWindows(); }, generousWaitMs));
    deliverExposures();
    EXPECT_EQ(manager.controllers().size(), 3u);
    for (const auto &[id, window] : manager.controllers())
        EXPECT_TRUE(painted.panels.contains(&window->panel()));
}

// After one slice note 0, the oldest, has its window and notes 1 to 3 wait. Each change below
// meets the manager in that half-done state.
TEST_F(ManagerTest, NotesTrashedOrMadeWhileWindowsComeOnScreenEndUpRight)
{
    QList<std::shared_ptr<Note>> notes;
    for (int i = 0; i < 4; ++i)
        notes.append(addNote(QStringLiteral("note %1").arg(i), 1.7e9 + i));
    manager.setSliceBudget(std::chrono::milliseconds(0));
    manager.start();
    manager.showNextSlice();

    // This note's window is already open, so the trashing has to close it, not just drop a waiting
    // entry.
    store->trash(*notes[0], ChangeOrigin::cloud, Timestamp::now());
    const auto made = manager.createNote(std::nullopt, NoteDocument(), std::nullopt, false);
    EXPECT_TRUE(window(*made).panel().isVisible());
    // Asked for by name (the onboarding places the welcome note), a waiting window comes at once.
    NoteWindowController *asked = manager.openedWindow(notes[1]->id());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked, manager.controller(notes[1]->id()));
    manager.showWaitingWindows();

    EXPECT_FALSE(manager.controller(notes[0]->id()));
    // Four on both sides: the three notes left of the first four and the one made meanwhile. A
    // window opened early and then again by a slice, or one left behind, would upset this or the
    // checks around it.
    EXPECT_EQ(manager.controllers().size(), size_t(store->notes().size()));
    for (const auto &note : store->notes())
        EXPECT_TRUE(window(*note).panel().isVisible()) << note->plainText().toStdString();
}

// Texts read into notes beside the window come with their documents: the windows show those
// rather than decoding what was just encoded from them. Told apart here by unlike stored forms.
TEST_F(ManagerTest, NewNotesWindowsShowTheDocumentsTheyWereMadeOf)
{
    manager.start();
    // The document and its encoded form hold different texts on purpose. The note then reads
    // "stored", and a window showing that would have decoded it instead of using the document
    // handed over.
    const auto prepared = [](const QString &text) {
        return PreparedDocument {NoteDocument::fromPlainText(text),
            EncodedDocument::of(NoteDocument::fromPlainText(QStringLiteral("stored")))};
    };
    manager.createNote(std::nullopt, prepared(QStringLiteral("made alone")), std::nullopt, false);
    manager.createNotes(std::nullopt,
        {prepared(QStringLiteral("made together 1")), prepared(QStringLiteral("made together 2"))});
    manager.showWaitingWindows();
    QList<std::shared_ptr<Note>> made;
    // The stored text is what identifies the three notes, as it is the same in all of them.
    for (const auto &note : store->notes()) {
        if (note->plainText() == QStringLiteral("stored"))
            made << note;
    }
    ASSERT_EQ(made.size(), 3);
    QStringList shown;
    for (const auto &note : made) {
        NoteWindowController &controller = window(*note);
        // A window without an editor draws its text through a NoteTextPreview, so the text is read
        // from whichever of the two is there.
        auto *drawing = controller.hasEditor() ? nullptr : controller.panel().findChild<NoteTextPreview *>();
        shown << (drawing ? drawing->text().toPlainText() : controller.textView().toPlainText());
    }
    // Sorted because the order in which the store lists the notes is not what is being checked.
    shown.sort();
    EXPECT_EQ(shown,
        (QStringList {QStringLiteral("made alone"), QStringLiteral("made together 1"),
            QStringLiteral("made together 2")}));
}

TEST_F(ManagerTest, HiddenNotesGetNoWindowUntilTheyAreShown)
{
    // Set before the start, which then has to leave the windows unmade rather than make them and
    // hide them.
    settings.setNotesHidden(true);
    const auto older = addNote(QStringLiteral("older"), 1.7e9);
    const auto newer = addNote(QStringLiteral("newer"), 1.7e9 + 1);
    manager.start();
    EXPECT_TRUE(manager.controllers().empty());
    EXPECT_FALSE(manager.isShowingWindows());
    // A note that arrives from elsewhere meanwhile waits as well.
    auto arrived = std::make_shared<Note>(QUuid::createUuid(),
        NoteDocument::fromPlainText(QStringLiteral("from the cloud")), NoteColor::blue, 1.0,
        Timestamp::now());
    store->create(arrived, ChangeOrigin::cloud);
    EXPECT_FALSE(manager.controller(arrived->id()));
    // While notes are hidden, even asking for one window by its id gives null, and bringing it to
    // the front creates nothing. Only showing the notes again, or showNote, opens them.
    EXPECT_FALSE(manager.openedWindow(older->id()));
    manager.orderFrontRegardless(older->id());
    EXPECT_TRUE(manager.controllers().empty());

    manager.setNotesHidden(false);
    EXPECT_TRUE(manager.isShowingWindows());
    manager.showWaitingWindows();
    for (const auto &note : {older, newer, arrived})
        EXPECT_TRUE(window(*note).panel().isVisible()) << note->plainText().toStdString();

    // Hidden again, the windows stay, off screen.
    manager.setNotesHidden(true);
    EXPECT_EQ(manager.controllers().size(), 3u);
    for (const auto &[id, controller] : manager.controllers())
        EXPECT_FALSE(controller->panel().isVisible());
}

// Showing one note lifts the hiding for all, but the chosen window comes within the call while the
// other three wait for slices. The user sees the wanted note first, however many there are.
TEST_F(ManagerTest, ShowingAHiddenNoteShowsItFirstWithTheKeyboardAndTheOthersAfter)
{
    settings.setNotesHidden(true);
    QList<std::shared_ptr<Note>> notes;
    for (int i = 0; i < 4; ++i)
        notes.append(addNote(QStringLiteral("note %1").arg(i), 1.7e9 + i));
    manager.start();

    manager.showNote(*notes[1]);
    EXPECT_FALSE(settings.notesHidden());
    NoteWindowController &chosen = window(*notes[1]);
    EXPECT_TRUE(chosen.panel().isVisible());
    EXPECT_EQ(chosen.panel().focusWidget(), &chosen.textView());
    // Where the start would have put it: one cascade step in.
    EXPECT_EQ(chosen.panel().frame(), QRectF(1166 - 26, 646 - 26, 250, 230));
    // Checked before the event loop has had a turn, so this is the work of showNote alone.
    EXPECT_EQ(manager.controllers().size(), 1u);
    EXPECT_TRUE(manager.isShowingWindows());

    EXPECT_TRUE(QTest::qWaitFor([&] { return !manager.isShowingWindows(); }, generousWaitMs));
    for (const auto &note : notes)
        EXPECT_TRUE(window(*note).panel().isVisible()) << note->plainText().toStdString();
    // The windows that came later must not have taken the focus inside the chosen one.
    EXPECT_EQ(chosen.panel().focusWidget(), &chosen.textView());
}

// Repaints still posted after the start are forced out and counted; there must be none.
TEST_F(ManagerTest, StartLeavesNoRepaintForLater)
{
    addNote(QStringLiteral("first"));
    addNote(QStringLiteral("second"));
    startManager();

    // A repaint asked for later would paint every note a second time once its window is exposed.
    struct UpdateLaterCounter : QObject {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::UpdateLater;
            return false;
        }
    } counter;
    // Installed after the start, so that requests already dealt with are not counted, only those
    // still in the queue.
    qApp->installEventFilter(&counter);
    QCoreApplication::sendPostedEvents();
    qApp->removeEventFilter(&counter);
    EXPECT_EQ(counter.count, 0);
}

TEST_F(ManagerTest, ANoteWithAPlacementOpensWhereItWasAndCollapsedAsAStrip)
{
    const auto note = addNote(QStringLiteral("placed"));
    PlacementBook book;
    // Recorded under the signature of the present screens, as that is the key by which a placement
    // is found again for an arrangement.
    book.record(WindowPlacement {300, 200, 320, 260, QStringLiteral("any"), 0, 0, Timestamp(1.7e9)},
        screenSetSignature(manager.currentScreens()));
    note->setPlacementsData(book.encode());
    note->setCollapsed(true);
    store->save();

    startManager();

    NoteWindowController &controller = window(*note);
    // The placement holds the full size, 260 high from y = 200, so its top edge is at 460. The
    // strip keeps that top edge and is 26 high, hence y = 434.
    EXPECT_EQ(controller.panel().frame(), QRectF(300, 434, 320, 26));
    EXPECT_TRUE(controller.header().showsTitle());
    // Asks whether the text view would show inside its panel, so the answer comes from the
    // collapsing and not from whether the panel itself is on screen.
    EXPECT_FALSE(controller.textView().isVisibleTo(&controller.panel()));
}

TEST_F(ManagerTest, CreatedNotesOpenAtTheAskedCornerKeptOnScreen)
{
    startManager();
    struct Case {
        QPointF at;
        QRectF frame;
    };
    // The point is the window's top-left corner: with a height of 230 and the top at 700, y is
    // 470. A window at x = 1400 would reach 1650, so it is moved to 1440 - 250 = 1190, flush with
    // the edge and without the margin of 24 used for default places.
    const Case cases[] = {
        {{500, 700}, {500, 470, 250, 230}},
        // Near the right edge the window is pushed left to stay inside the visible frame.
        {{1400, 700}, {1190, 470, 250, 230}},
    };
    for (const Case &c : cases) {
        const auto note = manager.createNote(c.at, NoteDocument(), NoteColor::blue, false);
        EXPECT_EQ(window(*note).panel().frame(), c.frame);
        EXPECT_EQ(note->color(), NoteColor::blue);
        EXPECT_EQ(note->opacity(), settings.defaultOpacity());
        EXPECT_TRUE(store->note(note->id()));
    }
    // Without a point: the default place, one cascade step in for each window already open.
    const auto third = manager.createNote(std::nullopt, NoteDocument(), std::nullopt, false);
    EXPECT_EQ(window(*third).panel().frame(), QRectF(1166 - 52, 646 - 52, 250, 230));
}

TEST_F(ManagerTest, WindowsPlacedByTheProgramAreRememberedWhereTheyOpenAndSavedOnce)
{
    const auto cascaded = addNote(QStringLiteral("cascaded"));
    const auto second = addNote(QStringLiteral("cascaded too"), 1.7e9 + 1);
    startManager();
    // The start has put the places into the notes but not yet saved them. One turn of the event
    // loop does so, for both notes together.
    EXPECT_TRUE(store->hasChanges());
    QCoreApplication::processEvents();
    EXPECT_FALSE(store->hasChanges());
    // A new note is stored with the place its window opens at, not written again for it: the row
    // of a long note is nearly all text.
    const auto created = manager.createNote(QPointF(500, 700), NoteDocument(), std::nullopt, false);
    EXPECT_FALSE(store->hasChanges());
    const QString signature = screenSetSignature(manager.currentScreens());
    for (const auto &note : {cascaded, second, created}) {
        // The place must be stored under the present arrangement and equal the frame really on
        // screen, and that arrangement must be noted as the last one used.
        const PlacementBook book = PlacementBook::of(*note);
        ASSERT_TRUE(book.bySignature.contains(signature)) << note->title().toStdString();
        EXPECT_EQ(book.bySignature.value(signature).frame(), window(*note).panel().frame());
        EXPECT_EQ(book.lastSignature, signature);
    }
}

// A step is 26 right and 26 down from the window already there, so (500, 470) is followed by (526,
// 444) and (552, 418). At the right edge the step to the right is taken back by keeping the window
// on screen, and only y changes: 470, 444, 418.
TEST_F(ManagerTest, ANoteAskedForWhereAnotherOpenedGoesACascadeStepFurther)
{
    startManager();
    // A double click on "+" asks twice for the same corner; the third ask comes once more.
    const struct {
        QPointF at;
        QList<QRectF> frames;
    } cases[] = {
        {{500, 700}, {{500, 470, 250, 230}, {526, 444, 250, 230}, {552, 418, 250, 230}}},
        // Kept on screen at the right edge: the step still shows the window below.
        {{1400, 700}, {{1190, 470, 250, 230}, {1190, 444, 250, 230}, {1190, 418, 250, 230}}},
    };
    for (const auto &c : cases) {
        for (const QRectF &expected : c.frames) {
            const auto note = manager.createNote(c.at, NoteDocument(), std::nullopt, false);
            EXPECT_EQ(window(*note).panel().frame(), expected) << c.at.x();
        }
    }
}

TEST_F(ManagerTest, CreatingOrShowingANoteBringsHiddenNotesBack)
{
    const auto existing = addNote(QStringLiteral("existing"));
    startManager();
    manager.setNotesHidden(true);
    EXPECT_TRUE(settings.notesHidden());
    EXPECT_FALSE(window(*existing).panel().isVisible());

    const auto created = manager.createNote(std::nullopt, NoteDocument(), std::nullopt, true);
    EXPECT_FALSE(settings.notesHidden());
    EXPECT_TRUE(window(*created).panel().isVisible());
    // The new note's window is there when createNote returns; the ones that were hidden come back
    // in slices, which this call completes.
    manager.showWaitingWindows();
    EXPECT_TRUE(window(*existing).panel().isVisible());

    manager.setNotesHidden(true);
    manager.showNote(*existing);
    EXPECT_FALSE(settings.notesHidden());
    manager.showWaitingWindows();
    EXPECT_TRUE(window(*created).panel().isVisible());
}

TEST_F(ManagerTest, HidingSavesWhatIsPendingFirst)
{
    const auto note = addNote(QStringLiteral("before"));
    startManager();
    NoteWindowController &controller = window(*note);
    controller.textView().setPlainText(QStringLiteral("typed"));
    // Makes sure a save is really waiting; otherwise the checks after hiding would pass without
    // proving anything.
    ASSERT_TRUE(controller.saveDebouncer().isPending());
    manager.setNotesHidden(true);
    EXPECT_FALSE(controller.saveDebouncer().isPending());
    EXPECT_EQ(note->plainText(), QStringLiteral("typed"));
}

// A note that is collapsed and lets clicks through could be neither read nor clicked, so showing
// it undoes both. A trashed note is the counterpart: asking for it opens nothing and changes
// nothing.
TEST_F(ManagerTest, ShowingACollapsedClickThroughNoteMakesItUsable)
{
    const auto note = addNote(QStringLiteral("out of the way"));
    note->setCollapsed(true);
    note->setClickThrough(true);
    note->setExpandedHeight(200);
    store->save();
    const auto trashed = addNote(QStringLiteral("trashed"));
    startManager();
    store->trash(*trashed, ChangeOrigin::app, Timestamp::now());

    // Watched from after the trashing, so that its event is not taken for one caused by showNote.
    const auto spy = watchEvents();
    manager.showNote(*trashed);
    EXPECT_FALSE(manager.controller(trashed->id()));
    EXPECT_TRUE(spy->isEmpty());

    manager.showNote(*note);
    NoteWindowController &controller = window(*note);
    EXPECT_FALSE(note->isClickThrough());
    EXPECT_FALSE(note->isCollapsed());
    EXPECT_FALSE(controller.panel().ignoresMouseEvents());
    // The height comes from the note's own expanded height, not from the default of 230.
    EXPECT_EQ(controller.frame().height(), 200);
    // The change is announced as local state, made by the app and not by the editor or the cloud.
    EXPECT_TRUE(
        events(*spy).contains(StoreEvent {note->id(), StoreEvent::Kind::localState, ChangeOrigin::app}));
    EXPECT_EQ(controller.panel().focusWidget(), &controller.textView());
}

TEST_F(ManagerTest, ShowingANoteOffEveryScreenBringsItBack)
{
    const auto note = addNote(QStringLiteral("lost"));
    startManager();
    NoteWindowController &controller = window(*note);
    // Beyond the 1440 by 900 display in both directions, so no part of the window can be seen or
    // grabbed.
    controller.applyFrame(QRectF(5000, 5000, 250, 230));
    manager.showNote(*note);
    // Nothing remembered: the top-right corner of the first display.
    EXPECT_EQ(controller.panel().frame(), QRectF(1166, 646, 250, 230));
}

TEST_F(ManagerTest, DeletingSavesTheTextThenTrashesOrPurgesAndClosesTheWindow)
{
    const auto kept = addNote(QStringLiteral("kept"));
    const auto blank = addNote(QStringLiteral("   "));
    startManager();
    NoteWindowController &controller = window(*kept);
    controller.textView().setPlainText(QStringLiteral("last words"));

    // The typed text is still waiting for its delayed save here. It has to be written before the
    // window closes, or the trashed note would come back without it.
    manager.deleteNote(*kept);
    EXPECT_TRUE(kept->isDeleted());
    EXPECT_EQ(kept->plainText(), QStringLiteral("last words"));
    EXPECT_FALSE(manager.controller(kept->id()));

    // A note of nothing but spaces counts as empty and is removed from the store outright, while
    // the one with text stays there, marked as deleted.
    manager.deleteNote(*blank);
    EXPECT_FALSE(store->note(blank->id()));
    EXPECT_FALSE(manager.controller(blank->id()));

    // Restoring opens a new window.
    store->restore(*kept, ChangeOrigin::cloud, Timestamp::now());
    EXPECT_TRUE(manager.controller(kept->id()));
}

// The origin of a change decides whether the text is loaded again. An editor's own save must not
// put text back into the view, as that would replace what is being typed; a change from the cloud
// must, and it renews the title too. Colour is applied for either origin.
TEST_F(ManagerTest, ContentEventsReloadOutsideChangesOnlyAndAlwaysReapplyColour)
{
    const auto note = addNote(QStringLiteral("original"));
    startManager();
    NoteWindowController &controller = window(*note);
    NoteTextView &editor = controller.textView();

    // As an editor save would have it: the store changes but the text view keeps its own text.
    store->updateDocument(NoteDocument::fromPlainText(QStringLiteral("from the editor")), *note,
        ChangeOrigin::editor, Timestamp::now());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("original"));

    store->setColor(NoteColor::green, *note, ChangeOrigin::editor, Timestamp::now());
    EXPECT_EQ(controller.background().noteColor(), NoteColor::green);

    store->updateDocument(NoteDocument::fromPlainText(QStringLiteral("from the cloud")), *note,
        ChangeOrigin::cloud, Timestamp::now());
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("from the cloud"));
    EXPECT_EQ(controller.header().title(), QStringLiteral("from the cloud"));
}

// Click-through has two sources: a flag on each note and the switch for all. Turning the switch
// off clears the notes' own flags as well, because a note that lets clicks through cannot be
// clicked to change it back.
TEST_F(ManagerTest, ClickThroughForAllAndItsWayBack)
{
    const auto own = addNote(QStringLiteral("own"));
    const auto other = addNote(QStringLiteral("other"));
    own->setClickThrough(true);
    store->save();
    startManager();
    EXPECT_TRUE(manager.isAnyClickThrough());
    EXPECT_TRUE(window(*own).panel().ignoresMouseEvents());
    EXPECT_FALSE(window(*other).panel().ignoresMouseEvents());

    const auto spy = watchEvents();
    manager.setClickThroughAll(true);
    // Turning the switch on leaves the note's own flag as it was.
    EXPECT_TRUE(own->isClickThrough());
    EXPECT_TRUE(window(*other).panel().ignoresMouseEvents());
    EXPECT_TRUE(window(*other).background().isClickThrough());

    manager.setClickThroughAll(false);
    EXPECT_FALSE(own->isClickThrough());
    // The cleared flag is already saved, and the empty spy below shows that neither call announced
    // a store event.
    EXPECT_FALSE(own->hasUnsavedChanges());
    EXPECT_FALSE(manager.isAnyClickThrough());
    EXPECT_FALSE(window(*own).panel().ignoresMouseEvents());
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(ManagerTest, SharingTypeFollowsTheSetting)
{
    const auto note = addNote(QStringLiteral("secret"));
    startManager();
    EXPECT_EQ(WindowSharingGuard::sharingType(window(*note).panel()), SharingType::none);
    settings.setHideFromScreenSharing(false);
    // Brings windows that are already open in line with the changed setting.
    manager.applySharingType();
    EXPECT_EQ(WindowSharingGuard::sharingType(window(*note).panel()), SharingType::readOnly);
}

TEST_F(ManagerTest, OutsideChangesAndQuitRunPendingSaves)
{
    const auto note = addNote(QStringLiteral("start"));
    startManager();
    NoteWindowController &controller = window(*note);
    controller.textView().setPlainText(QStringLiteral("typed before sync"));
    controller.panel().move(controller.panel().pos() + QPoint(0, 0));

    // The test calls the store's hook for outside changes itself. It has to save the text typed in
    // that note before it returns, so that the incoming change meets what the user wrote and not
    // an older version.
    store->willApplyExternalChange()(note->id());
    EXPECT_EQ(note->plainText(), QStringLiteral("typed before sync"));

    controller.textView().setPlainText(QStringLiteral("typed before quit"));
    manager.flushPendingSaves();
    EXPECT_EQ(note->plainText(), QStringLiteral("typed before quit"));
    EXPECT_FALSE(store->hasChanges());
}

TEST_F(ManagerTest, VisibleNoteFramesLeaveOutTheDraggedNoteAndHiddenOnes)
{
    const auto a = addNote(QStringLiteral("a"), 1.7e9);
    const auto b = addNote(QStringLiteral("b"), 1.7e9 + 1);
    const auto c = addNote(QStringLiteral("c"), 1.7e9 + 2);
    startManager();
    window(*c).panel().hide();
    // Note a is left out by its id, as a dragged window should not be measured against itself, and
    // c because it is hidden. Only b remains.
    EXPECT_EQ(manager.visibleNoteFrames(a->id()), QList<QRectF> {window(*b).panel().frame()});
}

// Display changes --------------------------------------------------------------------------

class DisplayChangeTest : public WindowFixture {
protected:
    DisplayChangeTest()
    {
        // The lines are static and outlive a test, so they are emptied before the handler can add
        // new ones.
        s_lines.clear();
        s_previous = qInstallMessageHandler(&DisplayChangeTest::record);
    }
    // Runs before the fixture's own destructor, so messages logged during its teardown go to the
    // previous handler again.
    ~DisplayChangeTest() override { qInstallMessageHandler(s_previous); }

    // Static because Qt takes a plain function pointer as the message handler, which is also why
    // the data it uses is static. Messages of other categories are passed on, so warnings from
    // elsewhere still appear.
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (QLatin1String(context.category) == QLatin1String("com.lumivane.app.windows"))
            s_lines.append(message);
        else
            s_previous(type, context, message);
    }

    // Waits for the re-placement that follows the last change.
    void waitForReplacement(qsizetype lines)
    {
        // Counts all lines since the test began, not since the last call: a test waits for 1 after
        // its first change and for 2 after its second. The lines only come while the category's
        // info messages are switched on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return s_lines.size() >= lines; }, generousWaitMs));
    }

    // A note moved to a frame by the user, and remembered there.
    std::shared_ptr<Note> movedNote(const QRectF &frame)
    {
        const auto note = manager.createNote(
            std::nullopt, NoteDocument::fromPlainText(QStringLiteral("moved")), std::nullopt, false);
        NoteWindowController &controller = window(*note);
        controller.panel().setFrame(frame);
        // Records the frame now instead of after the delay, so that a display change right
        // afterwards finds it.
        controller.placementDebouncer().flush();
        EXPECT_FALSE(PlacementBook::of(*note).isEmpty());
        return note;
    }

    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(DisplayChangeTest, ChangesCloseTogetherReplaceTheWindowsOnceAndNeverMovedNotesStay)
{
    // Switches on the info messages that waitForReplacement counts. The rule holds for the whole
    // process, which is why it is reset at the end.
    QLoggingCategory::setFilterRules(QStringLiteral("com.lumivane.app.windows.info=true"));
    const auto unmoved = addNote(QStringLiteral("never moved"), 1.7e9);
    const auto second = addNote(QStringLiteral("never moved either"), 1.7e9 + 1);
    startManager();
    const QRectF first = window(*unmoved).panel().frame();
    const QRectF next = window(*second).panel().frame();
    ASSERT_NE(first, next);

    // A second display to the right, then rearranged, then a wake: one re-placement.
    setOffscreenScreens({largeDisplay, QRect(1440, 0, 1024, 768)});
    setOffscreenScreens({largeDisplay, QRect(1440, 100, 1024, 768)});
    // The wake asks for a re-placement through the same delayed path as a screen change, so the
    // three requests fall into one.
    manager.scheduleScreensDidChange();
    waitForReplacement(1);
    // Twice the delay is long enough for a second re-placement to show itself, so the single line
    // below means there was none.
    QTest::qWait(2 * NoteWindowManager::screenChangeDelay.count());
    EXPECT_EQ(s_lines, QStringList {QStringLiteral("Display arrangement changed: 2 display(s)")});

    // The cascade stays as it was, and is now remembered for this arrangement.
    EXPECT_EQ(window(*unmoved).panel().frame(), first);
    EXPECT_EQ(window(*second).panel().frame(), next);
    EXPECT_FALSE(PlacementBook::of(*unmoved).isEmpty());
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(DisplayChangeTest, NotesOnARemovedDisplayComeBackFullyVisibleCollapsedOnesAsStrips)
{
    // The second display is there before any note is made, so the places are remembered for the
    // arrangement of two. That is the entry found again when the display returns.
    setOffscreenScreens({largeDisplay, QRect(1440, 0, 1024, 768)});
    QLoggingCategory::setFilterRules(QStringLiteral("com.lumivane.app.windows.info=true"));
    startManager();
    const auto moved = movedNote(QRectF(2000, 300, 300, 200));
    const auto unmoved = manager.createNote(QPointF(2100, 800), NoteDocument(), std::nullopt, false);
    const auto collapsed = movedNote(QRectF(1600, 500, 250, 230));
    window(*collapsed).setCollapsed(true);
    // Taken while both displays are there, to compare the strip's top edge with later on.
    const QRectF strip = window(*collapsed).frame();
    ASSERT_EQ(strip.height(), 26);

    setOffscreenScreens({largeDisplay});
    waitForReplacement(1);

    const QRectF visible(0, 0, 1440, 900);
    for (const auto &note : {moved, unmoved, collapsed}) {
        const QRectF frame = window(*note).panel().frame();
        EXPECT_TRUE(visible.contains(frame)) << note->plainText().toStdString();
    }
    // Its proportions on the display that is left.
    const QRectF back = window(*moved).panel().frame();
    EXPECT_EQ(back.size(), QSizeF(300, 200));
    EXPECT_EQ(window(*collapsed).panel().frame().height(), 26);

    // With the display back, the remembered places come back too.
    setOffscreenScreens({largeDisplay, QRect(1440, 0, 1024, 768)});
    waitForReplacement(2);
    EXPECT_EQ(window(*moved).panel().frame(), QRectF(2000, 300, 300, 200));
    // The strip is compared by its top edge and height, as a collapsed note hangs from the top of
    // its full frame.
    EXPECT_EQ(maxY(window(*collapsed).panel().frame()), maxY(strip));
    EXPECT_EQ(window(*collapsed).panel().frame().height(), 26);
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(DisplayChangeTest, SleepSavesAtOnceAndWakePlacesTheWindowsAgain)
{
    QLoggingCategory::setFilterRules(QStringLiteral("com.lumivane.app.windows.info=true"));
    auto monitor = std::make_unique<SleepMonitor>(QDBusConnection(QStringLiteral("no bus")), nullptr);
    // The reference is taken before ownership moves to the manager, as the pointer is empty
    // afterwards. The monitor lives on inside the manager, and the test sends its signals through
    // the reference.
    SleepMonitor &sleep = *monitor;
    manager.setSleepMonitor(std::move(monitor));
    const auto note = addNote(QStringLiteral("awake"));
    startManager();
    window(*note).textView().setPlainText(QStringLiteral("typed before sleeping"));

    // The text must be saved when the signal returns: the machine may stop right after it, so
    // nothing can be left to a timer.
    Q_EMIT sleep.willSleep();
    EXPECT_EQ(note->plainText(), QStringLiteral("typed before sleeping"));
    // Waking leads to a re-placement though no screen changed here; its log line is what the wait
    // below looks for.
    Q_EMIT sleep.didWake();
    waitForReplacement(1);
    QLoggingCategory::setFilterRules(QString());
}

} // namespace
