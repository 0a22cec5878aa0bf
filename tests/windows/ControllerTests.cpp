/*
 * Drives note windows through collapsing, moving, editing, saving and their popups, and checks
 * both the window and the stored note. Most tests put notes in the store, start the manager and
 * work on the window it made; some build a NoteWindowController directly to watch it before its
 * editor exists. Changes flow both ways: edits wait in a debouncer until they are stored, and
 * outside changes reach the editor through the store. Tests therefore settle animations, flush
 * debouncers or wait for background work before they read a result. Frames given to applyFrame()
 * have y growing upwards, while widget geometry has it growing downwards.
 */
#include "WindowFixture.h"
#include "editor/DueDateEditorViewController.h"
#include "editor/LinkEditorViewController.h"
#include "editor/NoteTextPreview.h"
#include "editor/NoteTextView.h"
#include "platform/windowing/PopupDeactivationGuard.h"
#include "support/Waits.h"
#include "windows/DecodedDocument.h"
#include "windows/FormatBarView.h"
#include "windows/FrameEdges.h"
#include "windows/NoteBackgroundView.h"
#include "windows/NoteHeaderView.h"
#include "windows/PlacementBook.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QThreadPool>
#include <qpa/qwindowsysteminterface.h>

namespace {

// One started manager and the window of one note in it.
class ControllerTest : public WindowFixture {
protected:
    // Starts the manager, so a test calls this or openNote() once, and adds beforehand the notes
    // that are to have windows from the start.
    NoteWindowController &open(const std::shared_ptr<Note> &note)
    {
        startManager();
        return window(*note);
    }

    NoteWindowController &openNote(const QString &text = QStringLiteral("A note"))
    {
        return open(addNote(text));
    }

    // The assertion inside returns from this helper only. When the window never becomes active the
    // test is marked as failed but goes on with its next line.
    void makeKey(NoteWindowController &controller)
    {
        controller.panel().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.panel(), generousWaitMs));
    }
};

TEST_F(ControllerTest, CollapsesToTheTopStripAndExpandsToTheRememberedHeight)
{
    NoteWindowController &controller = openNote();
    // Sets the frame at once, without animation. With y growing upwards the top edge is at 300 +
    // 300 = 600, and that edge is what collapsing keeps: a strip 26 high starts at 600 - 26 = 574.
    controller.applyFrame(QRectF(100, 300, 250, 300));

    const auto spy = watchEvents();
    controller.setCollapsed(true);
    Note &note = controller.note();
    // The height is remembered as collapsing starts. Read from the window later, it would be that
    // of a frame on the way or of the strip.
    EXPECT_EQ(note.expandedHeight(), 300);
    EXPECT_TRUE(controller.header().showsTitle());
    EXPECT_FALSE(controller.textView().isVisibleTo(&controller.panel()));
    // A collapse is one change of local state and leaves the modification time alone, so folding a
    // note does not make it look edited.
    EXPECT_EQ(
        events(*spy), (QList<StoreEvent> {{note.id(), StoreEvent::Kind::localState, ChangeOrigin::app}}));
    EXPECT_EQ(note.modifiedAt(), Timestamp(1.7e9));
    EXPECT_TRUE(controller.placementDebouncer().isPending());
    // The frame gets there over a moment, not at once, and ends exactly on the strip.
    EXPECT_TRUE(controller.isAnimatingFrame());
    // Two frames exist during an animation: panel().frame() is what is on the screen, still the
    // old one at this moment, and controller.frame() is where the window is heading.
    EXPECT_EQ(controller.panel().frame(), QRectF(100, 300, 250, 300));
    EXPECT_EQ(controller.frame(), QRectF(100, 574, 250, 26));
    settle(controller);
    EXPECT_EQ(controller.panel().frame(), QRectF(100, 574, 250, 26));
    // The strip's height is also the window's maximum, so a collapsed note cannot be dragged
    // taller. Expanding has to lift that limit and bring back the minimum of 90, which the strip
    // itself would violate.
    EXPECT_EQ(controller.panel().maximumHeight(), 26);

    controller.setCollapsed(false);
    EXPECT_TRUE(controller.isAnimatingFrame());
    settle(controller);
    EXPECT_EQ(controller.panel().frame(), QRectF(100, 300, 250, 300));
    EXPECT_EQ(controller.panel().minimumHeight(), 90);
    EXPECT_FALSE(controller.header().showsTitle());
    EXPECT_TRUE(controller.textView().isVisibleTo(&controller.panel()));

    // Nothing to do for the state the note is already in.
    spy->clear();
    controller.setCollapsed(false);
    EXPECT_TRUE(spy->isEmpty());
}

// The heights a window is given, in order.
class HeightLog : public QObject {
public:
    // Listens through an event filter and keeps a reference to the window, so the window has to
    // outlive the log.
    explicit HeightLog(QWidget &window)
        : m_window(window)
    {
        m_window.installEventFilter(this);
    }
    ~HeightLog() override { m_window.removeEventFilter(this); }

    QList<int> heights;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A resize event carries the size just given, so even steps between two paints are
        // recorded. Returning false lets the window handle the event as usual.
        if (event->type() == QEvent::Resize)
            heights.append(static_cast<QResizeEvent *>(event)->size().height());
        return false;
    }

private:
    QWidget &m_window;
};

TEST_F(ControllerTest, EveryCollapseAndExpandGoesOnlyTowardsItsEnd)
{
    NoteWindowController &controller = openNote();
    controller.applyFrame(QRectF(100, 300, 250, 300));
    HeightLog log(controller.panel());
    // Goes through both directions twice, so that a second round starts from limits and a
    // remembered height left by the first.
    for (const bool collapsed : {true, false, true, false}) {
        log.heights.clear();
        controller.setCollapsed(collapsed);
        settle(controller);
        // An empty list would count as sorted, and first() and last() may not be called on it.
        ASSERT_FALSE(log.heights.isEmpty());
        // Collapsing must never grow: the list read backwards has to be ascending, so 300, 180, 26
        // passes as 26, 180, 300, while 300, 310, 26 fails. Equal neighbours are allowed.
        // Expanding is checked in the forward direction.
        const bool steady = collapsed ? std::is_sorted(log.heights.rbegin(), log.heights.rend())
                                      : std::is_sorted(log.heights.begin(), log.heights.end());
        EXPECT_TRUE(steady) << (collapsed ? "collapse " : "expand ") << log.heights.size() << " heights from "
                            << log.heights.first();
        EXPECT_EQ(log.heights.last(), collapsed ? 26 : 300);
    }
}

TEST_F(ControllerTest, ExpandsWithoutARememberedHeightToADefaultNeverBelowTheMinimum)
{
    struct Case {
        double remembered;
        qreal height;
    };
    // A remembered 0 stands for no height and gives the default of 230; 50 is raised to the
    // minimum of 90; 400 is taken as it is.
    const Case cases[] = {{0, 230}, {50, 90}, {400, 400}};
    QList<std::shared_ptr<Note>> notes;
    for (const Case &c : cases) {
        notes.append(addNote(QStringLiteral("collapsed")));
        notes.last()->setCollapsed(true);
        notes.last()->setExpandedHeight(c.remembered);
    }
    // The collapsed state is set on the notes themselves and saved before the manager starts, so
    // the windows come up as strips and no controller has had a chance to remember a height.
    store->save();
    startManager();
    for (qsizetype i = 0; i < notes.size(); ++i) {
        NoteWindowController &controller = window(*notes[i]);
        const QRectF strip = controller.panel().frame();
        EXPECT_EQ(strip.height(), 26);
        controller.setCollapsed(false);
        settle(controller);
        EXPECT_EQ(controller.panel().frame().height(), cases[i].height) << cases[i].remembered;
        // The top edge stays where the strip had it, so the window grows downwards whatever its
        // height.
        EXPECT_EQ(maxY(controller.panel().frame()), maxY(strip));
    }
}

TEST_F(ControllerTest, LayoutStateLeavesAFrameThatAlreadyFitsAlone)
{
    NoteWindowController &controller = openNote();
    controller.applyFrame(QRectF(100, 300, 250, 300));
    controller.applyLayoutState(true);
    EXPECT_EQ(controller.panel().frame(), QRectF(100, 300, 250, 300));

    // Changes the flag on the note only, behind the controller's back. The window still has its
    // full frame, and applyLayoutState() has to bring it in line.
    controller.note().setCollapsed(true);
    controller.applyLayoutState(true);
    settle(controller);
    const QRectF strip = controller.panel().frame();
    EXPECT_EQ(strip, QRectF(100, 574, 250, 26));
    // Applied to a strip that already fits, the same call must not start an animation towards the
    // frame the window has.
    controller.applyLayoutState(true);
    EXPECT_FALSE(controller.isAnimatingFrame());
    EXPECT_EQ(controller.panel().frame(), strip);
}

TEST_F(ControllerTest, FramesJumpWhenNoAnimationIsAskedForOrNoneCouldBeSeen)
{
    NoteWindowController &controller = openNote();
    controller.applyFrame(QRectF(100, 300, 250, 300));
    controller.note().setCollapsed(true);
    // The argument says whether to animate. With false the window is on its final frame when the
    // call returns, so no settle() is needed.
    controller.applyLayoutState(false);
    EXPECT_FALSE(controller.isAnimatingFrame());
    EXPECT_EQ(controller.panel().frame(), QRectF(100, 574, 250, 26));

    // With the notes hidden nobody could see an animation, so even setCollapsed(), which animates
    // otherwise, jumps.
    manager.setNotesHidden(true);
    controller.setCollapsed(false);
    EXPECT_FALSE(controller.isAnimatingFrame());
    // The flag was set on the note directly, so the former height of 300 was never remembered and
    // the default applies. The top edge stays at 600, which puts the bottom at 600 - 230 = 370.
    EXPECT_EQ(controller.panel().frame(), QRectF(100, 370, 250, 230));
}

TEST_F(ControllerTest, HalfWayTheNoteCountsAsArrivedAndAChangeOfMindTurnsBack)
{
    NoteWindowController &controller = openNote();
    Note &note = controller.note();
    controller.applyFrame(QRectF(100, 300, 250, 300));
    controller.setCollapsed(true);
    settle(controller);
    const QRectF strip = controller.panel().frame();

    controller.setCollapsed(false);
    ASSERT_TRUE(controller.isAnimatingFrame());
    // Makes sure the window really is on the way; had it arrived already, the checks below would
    // pass without showing anything.
    ASSERT_NE(controller.panel().frame(), QRectF(100, 300, 250, 300));
    // Leaving the note or quitting now remembers the frame it grows to, never one on the way.
    controller.flushPendingSaves();
    // Both the stored placement and the expanded height come from the target frame. Saving the
    // frame on the screen would bring the note back with some height between 26 and 300.
    EXPECT_EQ(PlacementBook::of(note).bySignature.first().frame(), QRectF(100, 300, 250, 300));
    EXPECT_EQ(note.expandedHeight(), 300);
    // The manager's list of visible frames also reports the target.
    EXPECT_TRUE(manager.visibleNoteFrames(QUuid()).contains(QRectF(100, 300, 250, 300)));

    // Collapsing again on the way keeps the full height for later and heads back to the strip.
    controller.setCollapsed(true);
    // The window is now somewhere between 26 and 300 high. Taking that as the expanded height
    // would shrink the note a little with every change of mind.
    EXPECT_EQ(note.expandedHeight(), 300);
    EXPECT_EQ(controller.frame(), strip);
    settle(controller);
    EXPECT_EQ(controller.panel().frame(), strip);

    // A frame set at once (a display change, say) ends an animation there.
    controller.setCollapsed(false);
    // The new frame replaces the target as well: an animation left running would carry the window
    // back to x = 100. The minimum of 90 shows that the expanded limits are in place although the
    // animation never finished.
    controller.applyFrame(QRectF(400, 300, 250, 300));
    EXPECT_FALSE(controller.isAnimatingFrame());
    EXPECT_EQ(controller.panel().frame(), QRectF(400, 300, 250, 300));
    EXPECT_EQ(controller.panel().minimumHeight(), 90);
}

TEST_F(ControllerTest, APinnedNoteGoesBackWhenTheWindowManagerMovesItAnyway)
{
    NoteWindowController &controller = openNote();
    NotePanel &panel = controller.panel();
    // The native window has to be on the screen before geometry reports are sent to it, or reports
    // of its first showing could mix with them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, generousWaitMs));
    controller.applyFrame(QRectF(200, 200, 250, 230));
    controller.togglePinned();
    EXPECT_FALSE(panel.isMovable());
    // From here on the rectangles are widget geometry, with y growing downwards, unlike the frame
    // passed to applyFrame().
    const QRect placed = panel.geometry();
    // What a window manager reports after moving or resizing the window itself.
    const auto managerPuts = [&](QRect geometry) {
        // Synchronous delivery has the report handled before the call returns; processEvents()
        // then runs whatever the panel put off in answer to it.
        QWindowSystemInterface::handleGeometryChange<QWindowSystemInterface::SynchronousDelivery>(
            panel.windowHandle(), geometry);
        QCoreApplication::processEvents();
    };

    managerPuts(placed.translated(120, 40));
    EXPECT_EQ(panel.geometry(), placed);
    // The widget and its native window keep separate geometries, and both have to be back. A
    // widget that was right over a moved window would draw in the wrong place.
    EXPECT_EQ(panel.windowHandle()->geometry(), placed);
    EXPECT_FALSE(controller.placementDebouncer().isPending());

    // A resize that would move its top-left corner leaves the corner where it is.
    managerPuts(placed.adjusted(-30, 0, 0, 0));
    const QRect wider = placed.adjusted(0, 0, 30, 0);
    EXPECT_EQ(panel.geometry(), wider);
    EXPECT_TRUE(controller.placementDebouncer().isPending()) << "the new size is remembered";
    // Clears the save scheduled by the resize, so that a pending one further down could only come
    // from the moves that follow.
    controller.placementDebouncer().cancel();

    // A window manager that puts it back there again keeps it there, rather than going round
    // for ever; nothing is remembered.
    managerPuts(wider.translated(0, 50));
    // The first report is answered by moving back, the second identical one is accepted. Answering
    // every report would loop with a window manager that insists.
    managerPuts(wider.translated(0, 50));
    EXPECT_EQ(panel.geometry(), wider.translated(0, 50));
    EXPECT_FALSE(controller.placementDebouncer().isPending());

    // Unpinned, the move is the user's.
    controller.togglePinned();
    EXPECT_TRUE(panel.isMovable());
    managerPuts(wider.translated(60, 60));
    EXPECT_EQ(panel.geometry(), wider.translated(60, 60));
    EXPECT_TRUE(controller.placementDebouncer().isPending());
}

TEST_F(ControllerTest, LaysTheTextOutOnceAtTheWindowsWidth)
{
    const auto note = addNote(QStringLiteral(
        "A line long enough to wrap more than once in a note window two hundred and fifty wide"));
    // Made directly, without starting the manager, so the layout can be marked before the window
    // is shown for the first time.
    NoteWindowController controller(note, manager, QRectF(100, 300, 250, 230));
    QTextDocument *text = controller.textView().document();
    ASSERT_GT(text->firstBlock().layout()->lineCount(), 1);
    // Any later layout of the text places its paragraphs again.
    const QPointF sentinel(-1234, -1234);
    // Works as a mark: a new layout would overwrite this impossible position. If it is still there
    // after showing, the text was wrapped at its final width the first time.
    text->firstBlock().layout()->setPosition(sentinel);

    // Shown without asking for the keyboard, then left to handle its events, so that a layout put
    // off until the first showing would have happened by the check.
    controller.show(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.panel(), generousWaitMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(text->firstBlock().layout()->position(), sentinel);
}

// Offscreen windows take the keyboard as they show, which makes their editors: these stay hidden.
TEST_F(ControllerTest, AWindowDrawsItsTextUntilThePointerOrTheKeyboardReachesIt)
{
    // However long the text: notes that open together cost an editor each only once reached.
    const auto note = addNote(QStringLiteral("a line of a long note\n").repeated(100));
    NoteWindowController hovered(note, manager, QRectF(100, 300, 250, 230));
    EXPECT_FALSE(hovered.hasEditor());
    auto *drawing = hovered.panel().findChild<NoteTextPreview *>();
    ASSERT_NE(drawing, nullptr);
    // With 100 lines the text does not fit into the window. The editor must still wait, so its
    // absence is not a special case for short notes.
    EXPECT_FALSE(drawing->fits());
    // Gives queued work a chance to run; an editor made a moment later rather than in the
    // constructor would be found here.
    QCoreApplication::processEvents();
    EXPECT_EQ(hovered.panel().findChild<NoteTextView *>(), nullptr);

    // Outside changes redraw it.
    store->updateDocument(NoteDocument::fromPlainText(QStringLiteral("from the cloud")), *note,
        ChangeOrigin::cloud, Timestamp::now());
    // This controller was made outside the manager, which has not been started, so the test passes
    // on the store's change itself.
    hovered.reloadFromNote();
    EXPECT_EQ(drawing->text().toPlainText(), QStringLiteral("from the cloud"));
    EXPECT_FALSE(hovered.hasEditor());

    // The pointer coming in puts the editor in its place, with the same text and frame.
    const QRect frame = drawing->geometry();
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(drawing, &enter);
    // Asked before textView(), which makes the editor when there is none and would hide a missing
    // reaction to the pointer.
    ASSERT_TRUE(hovered.hasEditor());
    NoteTextView &editor = hovered.textView();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("from the cloud"));
    EXPECT_EQ(editor.geometry(), frame);
    EXPECT_TRUE(editor.isVisibleTo(&hovered.panel()));
    EXPECT_FALSE(drawing->isVisibleTo(&hovered.panel()));

    // A window asked for with the keyboard gets its editor with the focus.
    NoteWindowController focused(addNote(QStringLiteral("second")), manager, QRectF(400, 300, 250, 230));
    focused.show(true);
    ASSERT_TRUE(focused.hasEditor());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused.panel(), generousWaitMs));
    EXPECT_TRUE(focused.textView().hasFocus());
}

// A note made with its document decoded already (a long text read into blocks beside the window)
// is not decoded again for its window, and a window drawn keeps no copy of the whole document
// unless the note is too long to decode again; the pointer passing over such a note makes no
// editor. Told apart here by a document unlike the stored one.
TEST_F(ControllerTest, AWindowShowsTheDocumentItIsGivenAndKeepsOnlyALongOneOnceDrawn)
{
    const auto note = addNote(QStringLiteral("stored"));
    // Differs from the stored text on purpose: whichever word a window shows tells whether its
    // text came from the document passed in or from decoding the note. A new document is made for
    // each window.
    const auto given = [] { return NoteDocument::fromPlainText(QStringLiteral("given")); };

    NoteWindowController reachedAtOnce(note, manager, QRectF(100, 300, 250, 230), given());
    // textView() is called before the drawing has been asked for its text, so the document is
    // still waiting there and goes to the editor without the note being decoded.
    EXPECT_EQ(reachedAtOnce.textView().toPlainText(), QStringLiteral("given"))
        << "the editor takes what the drawing was to draw";

    NoteWindowController drawnFirst(note, manager, QRectF(400, 300, 250, 230), given());
    auto *drawing = drawnFirst.panel().findChild<NoteTextPreview *>();
    ASSERT_NE(drawing, nullptr);
    // The order of the checks counts: once the drawing has its text the document is let go, and
    // only then does textView() have to decode the note, which says "stored".
    EXPECT_EQ(drawing->text().toPlainText(), QStringLiteral("given"));
    EXPECT_FALSE(drawing->waitingDocument()) << "the drawing keeps only what it draws";
    EXPECT_EQ(drawnFirst.textView().toPlainText(), QStringLiteral("stored"))
        << "nothing else kept the document: the editor reads the note";

    // Decoding a note this long again would hold the window: its document stays for the editor.
    const auto longNote = addNote(QString(DecodedDocument::keptBytes, u'x'));
    NoteWindowController longDrawn(longNote, manager, QRectF(700, 300, 250, 230), given());
    auto *longDrawing = longDrawn.panel().findChild<NoteTextPreview *>();
    ASSERT_NE(longDrawing, nullptr);
    EXPECT_EQ(longDrawing->text().toPlainText(), QStringLiteral("given"));
    // The drawing has let go of this document too, so the "given" that the editor shows at the end
    // comes from a copy kept outside the drawing.
    EXPECT_FALSE(longDrawing->waitingDocument());
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(longDrawing, &enter);
    EXPECT_FALSE(longDrawn.hasEditor()) << "the pointer passing over waits for a click or a key";
    EXPECT_EQ(longDrawn.textView().toPlainText(), QStringLiteral("given"));
}

// A note of a million short paragraphs takes seconds to decode: its window is made and answers
// meanwhile, and draws the text once it is decoded. A quit meanwhile leaves the note as it is; the
// pointer passing over meanwhile makes no editor, and an editor asked for meanwhile waits for all
// of it.
TEST_F(ControllerTest, ALargeNoteIsDecodedBesideItsWindow)
{
    QStringList lines;
    // Counts 40 bytes of stored data for each short paragraph. That is only an estimate, and the
    // assertion on the real size below catches it if the encoding becomes tighter.
    while (lines.size() * 40 < DecodedDocument::decodedAsideBytes)
        lines.append(QStringLiteral("p%1").arg(lines.size()));
    const QString text = lines.join(u'\n');
    const auto note = addNote(text);
    const auto other = addNote(text);
    const QByteArray stored = note->documentData();
    ASSERT_GE(stored.size(), DecodedDocument::decodedAsideBytes);
    const auto spy = watchEvents();

    NoteWindowController drawn(note, manager, QRectF(100, 300, 250, 230));
    auto *drawing = drawn.panel().findChild<NoteTextPreview *>();
    ASSERT_NE(drawing, nullptr);
    EXPECT_TRUE(drawing->text().isEmpty());
    // Stands for a quit while the window has no text yet. Saving the empty window would erase the
    // note; the last two checks of the test show that neither its data nor any event came of it.
    drawn.flushPendingSaves();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawing->text().isEmpty(); }, generousWaitMs));
    EXPECT_TRUE(drawing->text().toPlainText().startsWith(QStringLiteral("p0\np1\n")));
    EXPECT_FALSE(drawn.hasEditor());

    // The pointer passing over does not wait for the text; once it is decoded, it gets the editor.
    NoteWindowController passed(other, manager, QRectF(700, 300, 250, 230));
    auto *passedDrawing = passed.panel().findChild<NoteTextPreview *>();
    ASSERT_NE(passedDrawing, nullptr);
    QEvent enter(QEvent::Enter);
    // The text is still being decoded, so this visit of the pointer is not remembered: the editor
    // appears only when the same event is sent again after the drawing has its text.
    QCoreApplication::sendEvent(passedDrawing, &enter);
    EXPECT_FALSE(passed.hasEditor());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !passedDrawing->text().isEmpty(); }, generousWaitMs));
    QCoreApplication::sendEvent(passedDrawing, &enter);
    EXPECT_TRUE(passed.hasEditor());

    NoteWindowController reached(other, manager, QRectF(400, 300, 250, 230));
    // Asking for the editor returns it at once, before it holds the whole text. isBuilding() turns
    // false when the rest is in, and only then may the text be compared.
    NoteTextView &editor = reached.textView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor.isBuilding(); }, generousWaitMs));
    // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both of these very long
    // texts.
    EXPECT_TRUE(editor.toPlainText() == text);
    EXPECT_TRUE(note->documentData() == stored);
    EXPECT_TRUE(spy->isEmpty());
}

TEST_F(ControllerTest, TypingIsSavedAMomentAfterTheLastKeyWithTheTitle)
{
    NoteWindowController &controller = openNote(QString());
    EXPECT_EQ(controller.accessibilityTitle(), QStringLiteral("Empty note"));
    const auto spy = watchEvents();
    QTest::keyClicks(&controller.textView(), QStringLiteral("Groceries"));
    // The keys are in the editor but neither stored nor announced yet; the debouncer holds them
    // back until typing pauses.
    EXPECT_TRUE(controller.saveDebouncer().isPending());
    EXPECT_TRUE(spy->isEmpty());

    // Waits for the debouncer to run out by itself instead of flushing it, so the delayed save is
    // tested from end to end.
    ASSERT_TRUE(spy->wait(generousWaitMs));
    const Note &note = controller.note();
    EXPECT_EQ(
        events(*spy), (QList<StoreEvent> {{note.id(), StoreEvent::Kind::content, ChangeOrigin::editor}}));
    EXPECT_EQ(note.plainText(), QStringLiteral("Groceries"));
    EXPECT_GT(note.modifiedAt(), Timestamp(1.7e9));
    EXPECT_EQ(controller.header().title(), QStringLiteral("Groceries"));
    EXPECT_EQ(controller.panel().accessibleName(), QStringLiteral("Note: Groceries"));
    // The editor's own save is not loaded back into it.
    EXPECT_EQ(controller.textView().textCursor().position(), 9);
}

TEST_F(ControllerTest, AnOutsideChangeWaitsForTheUsersPendingTextAndLosesToIt)
{
    NoteWindowController &controller = openNote(QStringLiteral("before"));
    controller.textView().setPlainText(QStringLiteral("mine"));
    // The pending save is what makes the editor refuse the outside text; without it the update
    // below would simply be loaded.
    ASSERT_TRUE(controller.saveDebouncer().isPending());
    Note &note = controller.note();
    store->updateDocument(
        NoteDocument::fromPlainText(QStringLiteral("theirs")), note, ChangeOrigin::cloud, Timestamp::now());
    EXPECT_EQ(controller.textView().toPlainText(), QStringLiteral("mine"));
    controller.saveDebouncer().flush();
    // The store held "theirs" for a moment. The flush writes the editor's text over it, so the
    // last word is the user's.
    EXPECT_EQ(note.plainText(), QStringLiteral("mine"));
}

TEST_F(ControllerTest, AnOutsideChangeLosesToAPasteStillGoingIn)
{
    NoteWindowController &controller = openNote(QStringLiteral("before"));
    QStringList lines;
    // Three times the number of paragraphs that go in at once, so the paste needs several turns of
    // the event loop and the outside change can arrive in between.
    for (int i = 0; i < 3 * NoteTextView::paragraphsPastedAtOnce; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    QApplication::clipboard()->setText(lines.join(u'\n'));
    controller.textView().paste();
    ASSERT_TRUE(controller.textView().isPasting());
    Note &note = controller.note();
    store->updateDocument(
        NoteDocument::fromPlainText(QStringLiteral("theirs")), note, ChangeOrigin::cloud, Timestamp::now());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.textView().isPasting(); }, generousWaitMs));
    // The last line arrives last, so finding it shows that the paste was carried through and not
    // cut short by the outside change.
    EXPECT_TRUE(controller.textView().toPlainText().contains(lines.last()));
    controller.saveDebouncer().flush();
    EXPECT_TRUE(note.plainText().contains(lines.last()));
}

// A quit waits neither for a long paste to go in nor for the window to lay out the rest of it, and
// loses none of it: the note is saved with all of it.
TEST_F(ControllerTest, AQuitSavesAPasteStillGoingIn)
{
    NoteWindowController &controller = openNote(QStringLiteral("before"));
    NoteTextView &text = controller.textView();
    QStringList lines;
    for (int i = 0; i < 3 * NoteTextView::paragraphsPastedAtOnce; ++i)
        lines.append(QStringLiteral("line %1").arg(i));
    QApplication::clipboard()->setText(lines.join(u'\n'));
    // The caret goes to the end, so the first pasted line joins the word "before" and the expected
    // text is a plain concatenation.
    text.moveCursor(QTextCursor::End);
    text.paste();
    ASSERT_TRUE(text.isPasting());
    manager.flushPendingSaves();
    // Still pasting after the flush, yet the note is complete: the save adds the part that has not
    // gone into the editor instead of waiting for it.
    EXPECT_TRUE(text.isPasting());
    EXPECT_EQ(controller.note().plainText(), QStringLiteral("before") + lines.join(u'\n'));
}

// Keys typed while a long text is built go in once it is, as if typed then, to be undone as typing
// is, though the window lost the keyboard meanwhile; they are saved once in.
TEST_F(ControllerTest, KeysTypedWhileALongTextIsBuiltAreUndoneAsTyping)
{
    QStringList lines;
    // Thirty characters a line is a rough count, above the 21 of the first line. Going to twice
    // the limit makes up for that, and the assertion on isBuilding() confirms the text is long
    // enough.
    while (lines.size() * 30 < 2 * NoteTextView::loadedAtOnce)
        lines.append(QStringLiteral("line %1 of a long note").arg(lines.size()));
    const QString stored = lines.join(u'\n');
    NoteWindowController &controller = openNote(stored);
    NoteTextView &text = controller.textView();
    ASSERT_TRUE(text.isBuilding());
    QTest::keyClicks(&text, QStringLiteral("xy"));
    // Tells the panel that it lost the keyboard while the two keys are still waiting. They must be
    // neither dropped nor saved before the text they belong to is there.
    QEvent leaving(QEvent::WindowDeactivate);
    QApplication::sendEvent(&controller.panel(), &leaving);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isBuilding(); }, generousWaitMs));
    EXPECT_TRUE(text.toPlainText().startsWith(QStringLiteral("xyline 0")));
    controller.saveDebouncer().flush();
    // A text of this length may be encoded on another thread, in which case flush() only starts
    // the save.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isSavingInBackground(); }, generousWaitMs));
    EXPECT_TRUE(controller.note().plainText() == QStringLiteral("xy") + stored);
    // A single undo takes both letters away and nothing else, so the keys form one typing step and
    // the loading of the text is not part of the undo history.
    QTest::keyClick(&text, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(text.toPlainText() == stored);
}

// A large text is encoded for its save on another thread while the window goes on; the save
// counts as waiting until it is stored, so an outside change loses to it, and a flush saves the
// latest text at once, which a save still under way does not overwrite later.
TEST_F(ControllerTest, ALargeTextIsEncodedForItsSaveBesideTheWindow)
{
    QStringList lines;
    while (lines.size() * 40 < NoteWindowController::backgroundSaveBytes)
        lines.append(QStringLiteral("line %1 of a long note").arg(lines.size()));
    NoteWindowController &controller = openNote(lines.join(u'\n'));
    Note &note = controller.note();
    // The loop above only estimates 40 bytes a line; below this size the save would run at once
    // and the test would check the wrong path.
    ASSERT_GE(note.documentData().size(), NoteWindowController::backgroundSaveBytes);
    NoteTextView &text = controller.textView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isBuilding(); }, generousWaitMs));
    // Compares the stored note with the original text behind some typed letters. The caret starts
    // at the beginning, so the keys x, y and z gather there in that order.
    const auto typed = [&](const QString &start) { return note.plainText() == start + lines.join(u'\n'); };

    QTest::keyClicks(&text, QStringLiteral("x"));
    // For a large text the flush returns while the encoding is under way. The debouncer is no
    // longer pending, so isSavingInBackground() is what tells that the note is behind the editor.
    controller.saveDebouncer().flush();
    EXPECT_TRUE(controller.isSavingInBackground());
    EXPECT_TRUE(typed(QString())) << "stored once it is encoded";
    store->updateDocument(
        NoteDocument::fromPlainText(QStringLiteral("theirs")), note, ChangeOrigin::cloud, Timestamp::now());
    // The outside change arrives between the flush and the storing. It must not be loaded, or the
    // letter just typed would vanish from the editor.
    EXPECT_TRUE(text.toPlainText().startsWith(QStringLiteral("xline 0")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.isSavingInBackground(); }, generousWaitMs));
    EXPECT_TRUE(typed(QStringLiteral("x"))) << "the user's text wins";

    QTest::keyClicks(&text, QStringLiteral("y"));
    controller.saveDebouncer().flush();
    ASSERT_TRUE(controller.isSavingInBackground());
    // Typed after the background save took its copy, so that save knows "xy" at most.
    // flushPendingSaves() has to store the newer "xyz" itself and give up the one on the way.
    QTest::keyClicks(&text, QStringLiteral("z"));
    controller.flushPendingSaves();
    EXPECT_FALSE(controller.isSavingInBackground());
    EXPECT_TRUE(typed(QStringLiteral("xyz")));
    // Lets the overtaken encoding finish and then delivers whatever it posted back to this thread.
    // Without both steps the test could end before the late result had its chance to overwrite the
    // note.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(typed(QStringLiteral("xyz"))) << "the earlier save came too late";
}

TEST_F(ControllerTest, OutsideTicksArePatchedInAndOtherChangesReloadTheText)
{
    NoteWindowController &controller = openNote(QStringLiteral("- [ ] milk\n- [ ] bread"));
    Note &note = controller.note();
    NoteTextView &text = controller.textView();
    QTextCursor cursor = text.textCursor();
    // The caret inside the first item and the address of the document serve as witnesses: a reload
    // would replace or reset them, a patch leaves them alone.
    cursor.setPosition(3);
    text.setTextCursor(cursor);
    const QTextDocument *shown = text.document();

    // Decoded from the note's own data, so the blocks are the ones the editor shows and differ in
    // the tick alone. That is what allows patching instead of reloading.
    NoteDocument ticked = NoteDocument::decode(note.documentData());
    ticked.blocks[0].isChecked = true;
    store->updateDocument(ticked, note, ChangeOrigin::reminders, Timestamp::now());
    EXPECT_EQ(text.document(), shown);
    EXPECT_EQ(text.currentDocument(), ticked);
    EXPECT_EQ(text.textCursor().position(), 3);

    // A new document from plain text shares no blocks with the old one, so there is nothing to
    // patch and the whole text is loaded, with the title following.
    store->updateDocument(NoteDocument::fromPlainText(QStringLiteral("rewritten")), note, ChangeOrigin::cloud,
        Timestamp::now());
    EXPECT_EQ(text.toPlainText(), QStringLiteral("rewritten"));
    EXPECT_EQ(controller.header().title(), QStringLiteral("rewritten"));
}

TEST_F(ControllerTest, AReloadWaitsWhileAnInputMethodIsComposing)
{
    NoteWindowController &controller = openNote(QStringLiteral("text"));
    NoteTextView &text = controller.textView();
    // Puts "ka" into the editor as text still being composed. It is drawn at the caret but does
    // not belong to the document.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QCoreApplication::sendEvent(&text, &composing);
    // What the editor made of the composition is saved; the composed text is not part of it.
    controller.saveDebouncer().flush();
    ASSERT_EQ(controller.note().plainText(), QStringLiteral("text"));

    store->updateDocument(NoteDocument::fromPlainText(QStringLiteral("changed elsewhere")), controller.note(),
        ChangeOrigin::cloud, Timestamp::now());
    // The change is put off, not lost: replacing the text now would break off the composition, so
    // the controller tries again later.
    EXPECT_TRUE(controller.reloadRetry().isPending());
    EXPECT_EQ(text.toPlainText(), QStringLiteral("text"));

    // The input method lets go of the text; the next try loads the change.
    text.textCursor().block().layout()->setPreeditArea(-1, QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.reloadRetry().isPending(); }, generousWaitMs));
    EXPECT_EQ(text.toPlainText(), QStringLiteral("changed elsewhere"));
}

TEST_F(ControllerTest, OnlyTheUsersMovesScheduleAPlacementSave)
{
    NoteWindowController &controller = openNote();
    // Platform events from the first showing could look like moves, so the window has to be on the
    // screen before placement saves are watched.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&controller.panel(), generousWaitMs));
    controller.applyFrame(QRectF(200, 200, 260, 240));
    controller.setCollapsed(true);
    // Collapsing and expanding schedule saves of their own. These are cancelled, so the check that
    // nothing is pending speaks for reapplyPlacement().
    controller.placementDebouncer().cancel();
    controller.setCollapsed(false);
    controller.placementDebouncer().cancel();
    controller.reapplyPlacement(manager.currentScreens());
    EXPECT_FALSE(controller.placementDebouncer().isPending());

    // Moved and resized through the panel itself, past the controller, which is how a change by
    // the user arrives. The cancel in between makes each of the two prove its own save.
    controller.panel().move(controller.panel().pos() + QPoint(40, 0));
    EXPECT_TRUE(controller.placementDebouncer().isPending());
    controller.placementDebouncer().cancel();
    controller.panel().resize(300, 300);
    EXPECT_TRUE(controller.placementDebouncer().isPending());
}

TEST_F(ControllerTest, RemembersAFrameOncePerArrangementAndTheExpandedOneWhenCollapsed)
{
    NoteWindowController &controller = openNote();
    Note &note = controller.note();
    const QList<ScreenInfo> screens = manager.currentScreens();
    controller.applyFrame(QRectF(100, 200, 300, 250));
    controller.savePlacement(screens);
    const PlacementBook book = PlacementBook::of(note);
    ASSERT_EQ(book.bySignature.size(), 1);
    const WindowPlacement placement = book.bySignature.first();
    EXPECT_EQ(placement.frame(), QRectF(100, 200, 300, 250));
    // Positions are also kept relative to the screen of 1440 by 900, with y measured from the top
    // edge: the note's top is at 200 + 250 = 450, so its share is (900 - 450) / 900 = 0.5.
    EXPECT_EQ(placement.relativeX, 100.0 / 1440);
    EXPECT_EQ(placement.relativeY, (900.0 - 450) / 900);
    EXPECT_EQ(note.expandedHeight(), 250);
    // Placements go to the store's file at once; nothing is left for a later save.
    EXPECT_FALSE(store->hasChanges());

    // The same frame again writes nothing.
    const auto data = note.placementsData();
    controller.savePlacement(screens);
    EXPECT_EQ(note.placementsData(), data);

    // While the note is a strip the placement still describes the expanded window, otherwise
    // expanding after a restart would have only 26 to go by.
    controller.setCollapsed(true);
    controller.savePlacement(screens);
    EXPECT_EQ(PlacementBook::of(note).bySignature.first().frame(), QRectF(100, 200, 300, 250));

    // Nothing is remembered for a frame out of reach, or without screens.
    controller.applyFrame(QRectF(5000, 5000, 300, 26));
    controller.savePlacement(screens);
    controller.savePlacement({});
    EXPECT_EQ(PlacementBook::of(note).bySignature.first().frame(), QRectF(100, 200, 300, 250));
}

TEST_F(ControllerTest, SnapsToScreenEdgesAndOtherNotesUnlessBypassedOrTurnedOff)
{
    const auto other = addNote(QStringLiteral("other"));
    NoteWindowController &controller = openNote();
    // Gives the other note a right edge at 300 + 250 = 550. Both frames are set before any
    // snapping, as the result depends on where the neighbour stands.
    window(*other).applyFrame(QRectF(300, 400, 250, 230));
    controller.applyFrame(QRectF(700, 100, 250, 230));

    // At 556 the left edge is 6 away from the neighbour's right edge and is drawn to 550; y is
    // near no edge and stays. At 7 the screen's left edge at 0 attracts it in the same way.
    EXPECT_EQ(controller.snappedOrigin(QPointF(556, 420), false), QPointF(550, 420));
    EXPECT_EQ(controller.snappedOrigin(QPointF(7, 500), false), QPointF(0, 500));
    // The second argument bypasses snapping for one call, while the setting below turns it off for
    // all of them.
    EXPECT_EQ(controller.snappedOrigin(QPointF(7, 500), true), QPointF(7, 500));
    settings.setSnappingEnabled(false);
    EXPECT_EQ(controller.snappedOrigin(QPointF(7, 500), false), QPointF(7, 500));
}

TEST_F(ControllerTest, ANewNoteBesideOpensDownAndRightInThisColourUnlessColoursAreRandom)
{
    NoteWindowController &controller = openNote();
    store->setColor(NoteColor::purple, controller.note(), ChangeOrigin::app, Timestamp::now());
    controller.applyFrame(QRectF(400, 300, 250, 230));
    // With random colours off and green as the default, purple on the new note can only have come
    // from the note beside it.
    settings.setRandomNewNoteColors(false);
    settings.setDefaultColor(NoteColor::green);

    controller.newNoteBeside();
    const auto beside = store->notes().first();
    EXPECT_NE(beside->id(), controller.note().id());
    EXPECT_EQ(beside->color(), NoteColor::purple);
    // The new window is 28 to the right and 28 further down. As y grows upwards, down means 300 -
    // 28 = 272.
    EXPECT_EQ(window(*beside).panel().frame(), QRectF(428, 272, 250, 230));
}

TEST_F(ControllerTest, AKeyNoteThatStartsLettingClicksThroughSavesAndLetsTheKeyboardGo)
{
    NoteWindowController &controller = openNote();
    controller.show(true);
    makeKey(controller);
    controller.textView().setPlainText(QStringLiteral("typed"));
    // Now a text save and a placement save are both waiting, so the checks below can tell whether
    // each was carried out early.
    controller.panel().move(controller.panel().pos() + QPoint(10, 0));

    controller.toggleClickThrough();
    // Once clicks go through, the note can no longer be clicked into, so everything pending is
    // saved now and no widget keeps the focus.
    EXPECT_TRUE(controller.panel().ignoresMouseEvents());
    EXPECT_TRUE(controller.background().isClickThrough());
    EXPECT_FALSE(controller.saveDebouncer().isPending());
    EXPECT_FALSE(controller.placementDebouncer().isPending());
    EXPECT_EQ(controller.note().plainText(), QStringLiteral("typed"));
    EXPECT_FALSE(controller.panel().focusWidget());
}

TEST_F(ControllerTest, UnpinningFromTheHeaderIsLocalState)
{
    const auto note = addNote(QStringLiteral("pinned"));
    note->setPinned(true);
    // Saved beforehand so that the store has no changes when the test starts. hasChanges() being
    // false after unpin() then means that unpinning saved by itself.
    store->save();
    NoteWindowController &controller = open(note);
    EXPECT_TRUE(controller.header().pinButton()->isVisibleTo(&controller.header()));
    EXPECT_TRUE(controller.isPinned());

    const auto spy = watchEvents();
    controller.unpin();
    EXPECT_FALSE(note->isPinned());
    EXPECT_FALSE(store->hasChanges());
    EXPECT_EQ(note->modifiedAt(), Timestamp(1.7e9));
    // The pin belongs to this computer's view of the note: the change is announced as local state
    // and the modification time stays.
    EXPECT_EQ(
        events(*spy), (QList<StoreEvent> {{note->id(), StoreEvent::Kind::localState, ChangeOrigin::app}}));
    EXPECT_FALSE(controller.header().pinButton()->isVisibleTo(&controller.header()));
}

TEST_F(ControllerTest, TheFormatBarComesWithTheKeyboardAndLeavesWithItSavingTheNote)
{
    NoteWindowController &controller = openNote();
    // The format bar does not exist until the window first gets the keyboard, hence a null pointer
    // here and not a hidden widget.
    EXPECT_FALSE(controller.formatBar());
    EXPECT_FALSE(controller.header().controlsVisible());

    controller.hoverChanged(true);
    EXPECT_TRUE(controller.header().controlsVisible());
    // Without the keyboard the header's controls follow the pointer alone; further down they are
    // visible with no hover at all because the window is active.
    controller.hoverChanged(false);
    EXPECT_FALSE(controller.header().controlsVisible());

    controller.show(true);
    makeKey(controller);
    ASSERT_TRUE(controller.formatBar());
    EXPECT_TRUE(controller.formatBar()->isVisible());
    EXPECT_EQ(controller.formatBar()->noteColor(), controller.note().color());
    EXPECT_TRUE(controller.header().controlsVisible());
    // Below the editor, not over its last lines.
    EXPECT_LE(controller.textView().geometry().bottom(), controller.formatBar()->geometry().top());

    controller.textView().setPlainText(QStringLiteral("leaving"));
    // Takes the keyboard away from the note. The label deletes itself when closed, so it is
    // created with new and not touched after close().
    auto *elsewhere = new QLabel(QStringLiteral("another window"));
    elsewhere->setAttribute(Qt::WA_DeleteOnClose);
    elsewhere->show();
    elsewhere->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller.panel().isActiveWindow(); }, generousWaitMs));
    EXPECT_FALSE(controller.formatBar()->isVisible());
    EXPECT_FALSE(controller.header().controlsVisible());
    // The test does not flush anything: losing the keyboard is enough to store the text.
    EXPECT_EQ(controller.note().plainText(), QStringLiteral("leaving"));
    elsewhere->close();
}

TEST_F(ControllerTest, AppearanceFollowsTheNoteWithTheOpacityKeptInRange)
{
    NoteWindowController &controller = openNote();
    Note &note = controller.note();
    // Stored opacities outside 0.4 to 1.0 are brought to the nearer end, so 0.1 still gives a
    // visible note. The tolerance is needed because a widget keeps its opacity in steps of 1/255:
    // 0.75 comes back as 191 / 255, about 0.749.
    const std::pair<double, qreal> cases[] = {{0.1, 0.4}, {0.75, 0.75}, {1.5, 1.0}};
    for (const auto &[stored, shown] : cases) {
        note.setOpacity(stored);
        controller.applyAppearance();
        EXPECT_NEAR(controller.panel().windowOpacity(), shown, 0.01) << stored;
    }
    note.setColorRaw(QStringLiteral("pink"));
    // Makes sure that there is a format bar, which otherwise comes with the keyboard, so the new
    // colour can be checked on it as well.
    controller.formatBarView();
    controller.applyAppearance();
    EXPECT_EQ(controller.background().noteColor(), NoteColor::pink);
    EXPECT_EQ(controller.header().noteColor(), NoteColor::pink);
    EXPECT_EQ(controller.formatBar()->noteColor(), NoteColor::pink);
}

// Adds what the popup tests share: a note window that is on the screen, so popups have a place to
// open from, and typed access to the editor inside the current popup.
class PopoverTest : public ControllerTest {
protected:
    NoteWindowController &openShown(const QString &text)
    {
        NoteWindowController &controller = openNote(text);
        controller.show(false);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&controller.panel(), generousWaitMs));
        return controller;
    }

    // Gives null both without a popover and when it holds another kind of editor. The name hides
    // the base class's open() in these tests; openNote() still reaches that one.
    template <typename Editor> static Editor *open(const NoteWindowController &controller)
    {
        QWidget *popover = controller.popover();
        return popover ? popover->findChild<Editor *>() : nullptr;
    }

    // Replaces the first block by a checklist item due on a day, as a sync would.
    void setDueDate(NoteWindowController &controller, const Timestamp &due)
    {
        // Starts from the document in the editor, so the block keeps its id and the change counts
        // as one to that item.
        NoteDocument document = controller.textView().currentDocument();
        document.blocks[0].dueDate = due;
        store->updateDocument(document, controller.note(), ChangeOrigin::cloud, Timestamp::now());
    }

    // Midnight in local time, which is what the picker yields when only a date is chosen, so the
    // two can be compared exactly.
    static Timestamp day(int d) { return Timestamp::fromDateTime(QDateTime(QDate(2030, 5, d), QTime(0, 0))); }
};

TEST_F(PopoverTest, ABadgeClickOpensTheDueDateEditorBelowTheBadgeAndItsAnswerIsSaved)
{
    NoteWindowController &controller = openShown(QStringLiteral("- [ ] pay\nrent"));
    setDueDate(controller, day(1));
    NoteTextView &text = controller.textView();
    // The badge exists only because a due date was set just before; without one there would be no
    // rectangle to dereference. It is in viewport coordinates, hence the click on the viewport and
    // the mapping to the screen further down.
    const QRectF badge = *text.dueBadgeRect(text.allParagraphs().first());
    QTest::mouseClick(text.viewport(), Qt::LeftButton, {}, badge.center().toPoint());

    auto *editor = open<DueDateEditorViewController>(controller);
    ASSERT_TRUE(editor);
    QWidget *popover = controller.popover();
    EXPECT_TRUE(popover->windowFlags() & Qt::Popup);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_GE(popover->geometry().top(), text.viewport()->mapToGlobal(badge.bottomLeft()).y());
    // The popup is a window of its own, so hiding the note from screen sharing does not cover it
    // and it needs the sharing type itself.
    EXPECT_EQ(WindowSharingGuard::sharingType(*popover), SharingType::none);
    EXPECT_EQ(editor->current(), day(1));

    editor->picker()->setDate(QDate(2030, 5, 2));
    editor->doneButton()->click();
    EXPECT_FALSE(controller.popover());
    EXPECT_EQ(text.currentDocument().blocks[0].dueDate, day(2));
    // One undo returns from day 2 to day 1, so the answer went in as a single step. The redo then
    // restores day 2, which is what the flush has to store.
    text.undo();
    EXPECT_EQ(text.currentDocument().blocks[0].dueDate, day(1)) << "one undo step";
    text.redo();
    controller.saveDebouncer().flush();
    EXPECT_EQ(NoteDocument::decode(controller.note().documentData()).blocks[0].dueDate, day(2));
}

TEST_F(PopoverTest, TheDueDateFieldShowsItsHoursAndMinutesWholeOnceTheTimeIsIncluded)
{
    NoteWindowController &controller = openShown(QStringLiteral("- [ ] pay"));
    // Opened directly with no current date, as for an item without a badge. The rectangle is only
    // the place the popup points to.
    controller.showDueDateEditor(
        controller.textView().currentDocument().blocks[0].id, std::nullopt, QRect(20, 20, 10, 10));
    auto *editor = open<DueDateEditorViewController>(controller);
    ASSERT_TRUE(editor);
    editor->timeCheckbox()->click();
    // Including the time makes the field wider; the new layout is worked out in the event loop, so
    // measuring before this would see the old size.
    QApplication::processEvents();

    QDateTimeEdit *picker = editor->picker();
    EXPECT_NE(picker->displayedSections() & QDateTimeEdit::MinuteSection, 0);
    EXPECT_EQ(picker->displayedSections() & QDateTimeEdit::SecondSection, 0);
    const auto *field = picker->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    // Measures the text in the field's own font against the room inside it. That the field reports
    // the full text says nothing about whether all of it can be seen.
    EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->contentsRect().width())
        << "cut off: " << field->text().toStdString();
    // Maps the picker into the popover's coordinates, since the popover has to have grown along
    // with it.
    const QRect shown(picker->mapTo(controller.popover(), QPoint()), picker->size());
    EXPECT_TRUE(controller.popover()->rect().contains(shown));
}

TEST_F(PopoverTest, APasteTooLongSaysSoAtTheCaret)
{
    NoteWindowController &controller = openShown(QStringLiteral("kept"));
    NoteTextView &text = controller.textView();
    auto *data = new QMimeData;
    // One character over the limit, the shortest text that is refused. The clipboard takes
    // ownership of the mime data, so the test does not delete it.
    data->setText(QString(EditorPasteboard::maximumPasteLength + 1, u'x'));
    QApplication::clipboard()->setMimeData(data);
    text.paste();
    QWidget *popover = controller.popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    const auto *notice = popover->findChild<QLabel *>();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->text().contains(message(PasteError::textTooLong)));
    EXPECT_TRUE(notice->text().contains(informativeText(PasteError::textTooLong)));
    // The paste is refused as a whole: nothing goes in up to the limit, and no save is scheduled.
    EXPECT_EQ(text.toPlainText(), QStringLiteral("kept"));
    EXPECT_FALSE(controller.saveDebouncer().isPending());
}

TEST_F(PopoverTest, CancelChangesNothingAndAGoneItemIsLeftAlone)
{
    NoteWindowController &controller = openShown(QStringLiteral("- [ ] pay\nrent"));
    NoteTextView &text = controller.textView();
    const NoteDocument before = text.currentDocument();
    const QUuid item = before.blocks[0].id;
    controller.showDueDateEditor(item, std::nullopt, QRect(20, 20, 10, 10));
    open<DueDateEditorViewController>(controller)->cancelOperation();
    EXPECT_FALSE(controller.popover());
    EXPECT_EQ(text.currentDocument(), before);

    controller.showDueDateEditor(item, std::nullopt, QRect(20, 20, 10, 10));
    auto *editor = open<DueDateEditorViewController>(controller);
    // The outside change replaces the blocks while the editor is open, so the item it was opened
    // for no longer exists.
    store->updateDocument(NoteDocument::fromPlainText(QStringLiteral("rent")), controller.note(),
        ChangeOrigin::cloud, Timestamp::now());
    editor->doneButton()->click();
    // The answer is addressed by the item's id, not by its position. Going by position it would
    // have landed on "rent", now the first block.
    EXPECT_FALSE(controller.saveDebouncer().isPending());
    EXPECT_EQ(text.toPlainText(), QStringLiteral("rent"));
}

TEST_F(PopoverTest, TheLinkEditorsAnswerGoesToTheSelectionWithTheKeyboardBackInTheNote)
{
    NoteWindowController &controller = openShown(QStringLiteral("read this"));
    makeKey(controller);
    NoteTextView &text = controller.textView();
    QTextCursor selection = text.textCursor();
    // Anchors at 5 and extends to 9, which selects "this" in "read this".
    selection.setPosition(5);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    text.setTextCursor(selection);
    // Calls what the text view calls when the user asks for a link. No value means that the
    // selection has no link yet; the second call below passes the existing one.
    text.onRequestLink(std::nullopt, QRect(30, 10, 20, 14));
    auto *editor = open<LinkEditorViewController>(controller);
    ASSERT_TRUE(editor);
    editor->field()->setText(QStringLiteral("e.example/doc"));
    QTest::keyClick(editor->field(), Qt::Key_Return);
    EXPECT_FALSE(controller.popover());
    EXPECT_EQ(text.currentDocument().blocks[0].runs,
        (QList<TextRun> {{QStringLiteral("read "), {}, std::nullopt},
            {QStringLiteral("this"), {}, QStringLiteral("https://e.example/doc")}}));
    // The popup had the keyboard. Activation comes back through the window system, so it has to be
    // waited for before the focus is checked.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&controller.panel(), generousWaitMs));
    EXPECT_TRUE(text.hasFocus());

    text.onRequestLink(QStringLiteral("https://e.example/doc"), QRect(30, 10, 20, 14));
    open<LinkEditorViewController>(controller)->removeButton()->click();
    // Without the link the two runs have the same style and become one again, so adding and
    // removing a link leaves no trace in the document.
    EXPECT_EQ(text.currentDocument().blocks[0].runs,
        (QList<TextRun> {{QStringLiteral("read this"), {}, std::nullopt}}));
}

// The two halves of the focus moving into a popup, seen apart as on a busy machine, deactivate
// the application for a moment: the popup outlasts that, but not a deactivation that lasts.
TEST_F(PopoverTest, APopupOutlastsAMomentaryDeactivationButNotALastingOne)
{
    NoteWindowController &controller = openShown(QStringLiteral("A note"));
    // Makes the panel active through the platform interface, so that the activations sent below
    // start from a known state.
    QWindowSystemInterface::handleWindowActivated<QWindowSystemInterface::SynchronousDelivery>(
        controller.panel().windowHandle());
    ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
    controller.showLinkEditor(std::nullopt, QRect(10, 10, 20, 16));
    QPointer<QWidget> popover = controller.popover();
    ASSERT_TRUE(popover && popover->isVisible());

    const auto *guard = popover->findChild<PopupDeactivationGuard *>();
    ASSERT_TRUE(guard);
    // Queues the loss of activation and the popup's own activation, then delivers both in one go:
    // the momentary gap. The guard is seen holding the close back, and lets the popup stay when
    // the hold ends.
    QWindowSystemInterface::handleWindowActivated(nullptr);
    QWindowSystemInterface::handleWindowActivated(popover->windowHandle());
    QWindowSystemInterface::flushWindowSystemEvents();
    ASSERT_TRUE(guard->isHoldingAClose());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !guard->isHoldingAClose(); }, generousWaitMs));
    EXPECT_TRUE(popover && popover->isVisible());

    // This time no activation follows, so the same hold has to end in closing. Right after the
    // event the popup must still be there, or the gap above would close it too.
    QWindowSystemInterface::handleWindowActivated(nullptr);
    QWindowSystemInterface::flushWindowSystemEvents();
    EXPECT_TRUE(popover && popover->isVisible()) << "closed before the grace";
    // The pointer turns null if the popup is deleted, so both a hidden popup and one that is
    // already gone count as closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !popover || !popover->isVisible(); }, generousWaitMs));
}

TEST_F(PopoverTest, OnePopupAtATimeAndItClosesWithItsWindow)
{
    NoteWindowController &controller = openShown(QStringLiteral("A note"));
    controller.showLinkEditor(std::nullopt, QRect(10, 10, 20, 16));
    QPointer<QWidget> first = controller.popover();
    ASSERT_TRUE(first);
    controller.showLinkEditor(std::nullopt, QRect(10, 10, 20, 16));
    QPointer<QWidget> second = controller.popover();
    // Widgets handed to deleteLater() are deleted only on returning to an event loop. The test
    // runs none here, so it delivers those events itself before looking at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second && second->isVisible());

    // Closes the window through the manager with the second popup still open; the popup has to go
    // along. The controller is not used after this.
    manager.closeWindow(controller.note().id());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
}

} // namespace
