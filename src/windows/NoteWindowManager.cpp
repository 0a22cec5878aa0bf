/*
 * Owns the window controllers in a map by note id and drives them from three sides: store events
 * enter through handle(), display and wake signals through a debounced screensDidChange(), and the
 * application through the create, show, hide and delete calls. Bringing many windows up goes
 * through a queue: showAllWindows() or a grouped creation fills m_waiting, and m_sliceTimer runs
 * showNextSlice() until the queue is empty and the held drawing is done. New controllers come from
 * makeWindow(), which expects that the note has none yet. Whatever would show a window in bulk
 * asks notesShown() first, which combines the saved setting with the hiding of the application.
 */
#include "windows/NoteWindowManager.h"

#include "foundation/Log.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/power/SleepMonitor.h"
#include "platform/windowing/WindowSystem.h"
#include "shell/AppSettings.h"
#include "windows/FrameEdges.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowController.h"
#include "windows/PlacementBook.h"
#include "windows/ScreenGeometry.h"
#include "windows/Screens.h"
#include "windows/WeakAction.h"

#include <QAction>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <algorithm>
#include <cmath>

// The default menu provider returns no actions, so a note menu can call it without testing whether
// an integration was set.
NoteWindowManager::NoteWindowManager(NoteStore &store, AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_integrationMenuProvider([](const Note &, QObject *) { return QList<QAction *>(); })
{
    // A timer of its own rather than a posted call: the event loop handles input and the X
    // server's events between two slices.
    m_sliceTimer.setSingleShot(true);
    m_sliceTimer.setInterval(0);
    connect(&m_sliceTimer, &QTimer::timeout, this, &NoteWindowManager::showNextSlice);
    m_placementSave.setSingleShot(true);
    // With no delay and a single shot, placements recorded in the same turn of the event loop
    // restart the timer and end in one save.
    m_placementSave.setInterval(0);
    connect(&m_placementSave, &QTimer::timeout, this, [this] { m_store.save(); });
}

// Defined here, where the controller and the sleep monitor are complete types; the header only
// declares them, and a unique_ptr cannot destroy an incomplete type.
NoteWindowManager::~NoteWindowManager() = default;

NoteWindowController *NoteWindowManager::controller(const QUuid &noteID) const
{
    const auto found = m_controllers.find(noteID);
    return found == m_controllers.end() ? nullptr : found->second.get();
}

void NoteWindowManager::setSleepMonitor(std::unique_ptr<SleepMonitor> monitor)
{
    m_sleepMonitor = std::move(monitor);
}

void NoteWindowManager::start()
{
    if (m_started)
        return;
    m_started = true;

    // The store keeps these callbacks, so they hold a guarded pointer: called after the manager is
    // gone, they do nothing.
    const QPointer<NoteWindowManager> self(this);
    m_store.observe(this, [self](const StoreEvent &event) {
        if (self)
            self->handle(event);
    });
    m_store.setWillApplyExternalChange([self](const QUuid &noteID) {
        if (self)
            self->flushPendingEdits(noteID);
    });
    watchDisplaysAndSleep();
    if (notesShown())
        showAllWindows(nullptr);
}

void NoteWindowManager::showAllWindows(NotePanel *front)
{
    // Starts over: whatever was still waiting is dropped and queued again from the store's list,
    // which leaves out windows already visible, such as `front`.
    m_waiting.clear();
    m_showingBelow = windowSystem().stacksAsAsked();
    m_lastShown = front;
    m_front = front;
    m_home.reset();
    // The store lists the most recently edited first; the cascade counts from the oldest.
    const NoteStore::NoteList &notes = m_store.notes();
    const int count = int(notes.size());
    for (int i = 0; i < count; ++i) {
        const NoteWindowController *window = controller(notes[i]->id());
        if (window && window->panel().isVisible())
            continue;
        // With 10 notes the newest (i = 0) gets step 9 % 8 = 1 and the oldest (i = 9) gets step 0.
        // cascadeOf() must give the same answer, as it places windows opened out of turn.
        const Waiting waiting {notes[i]->id(), (count - 1 - i) % cascadeLength};
        if (m_showingBelow)
            m_waiting.push_back(waiting);
        else
            m_waiting.push_front(waiting);
    }
    if (!m_waiting.empty())
        m_sliceTimer.start();
}

void NoteWindowManager::showNextSlice()
{
    // showWaitingWindows() also calls this directly, so a tick still pending is cancelled; the end
    // of each path decides whether another is needed.
    m_sliceTimer.stop();
    if (!notesShown()) {
        m_waiting.clear();
        return;
    }
    // The second phase: drawing starts only when no window is waiting, and repeats slice by slice
    // until nothing is held.
    if (m_waiting.empty()) {
        m_heldDrawing.drawSome(m_sliceBudget);
        if (!m_heldDrawing.isEmpty())
            m_sliceTimer.start();
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const QList<ScreenInfo> screens = currentScreens();
    // The test comes after the work, so even a budget of zero shows one window per slice and the
    // queue always shrinks.
    do {
        const Waiting next = m_waiting.front();
        m_waiting.pop_front();
        showWaiting(next, screens);
    } while (!m_waiting.empty() && std::chrono::milliseconds(elapsed.elapsed()) < m_sliceBudget);
    // Every widget shown asked for its area to be painted later. Asked now, before the windows
    // are first exposed, that joins their first paint; later, it would paint each note again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    // In this order each window opens on top of the ones before it, so the window meant to stay in
    // front has to be raised again after every slice.
    if (!m_showingBelow && m_front)
        m_front->raise();
    // Still true when only held drawing is left, which is what carries the timer over into the
    // second phase.
    if (isShowingWindows())
        m_sliceTimer.start();
}

void NoteWindowManager::showWaitingWindows()
{
    // The test of notesShown() is needed for the loop to end: while notes are hidden a slice
    // clears the queue but draws nothing, so held drawing would keep isShowingWindows() true for
    // ever.
    while (isShowingWindows() && notesShown())
        showNextSlice();
}

void NoteWindowManager::showWaiting(const Waiting &waiting, const QList<ScreenInfo> &screens)
{
    // Looked up again because slices run from the event loop: the note may have been deleted since
    // it was queued.
    const std::shared_ptr<Note> note = m_store.note(waiting.noteID);
    if (!note || note->isDeleted())
        return;
    NoteWindowController *window = controller(waiting.noteID);
    if (!window) {
        // Asking where the pointer is waits for the X server: once for all the windows.
        if (!m_home && !screens.isEmpty())
            m_home = defaultVisibleFrame(screens);
        // An origin that was asked for wins, then the cascade at the default place. With no screen
        // there is neither, and makeWindow() falls back to its corner.
        const std::optional<QPointF> origin = waiting.origin ? waiting.origin
            : m_home ? std::optional(defaultPlace(*m_home, waiting.cascade))
                     : std::nullopt;
        // The window may have been opened out of turn, by showNote() for example, while its entry
        // was waiting; if it is visible it keeps its place in the stack.
        window = &makeWindow(note, screens, origin, waiting.cascade, waiting.document);
    } else if (window->panel().isVisible()) {
        return;
    }
    // Those that end up in front are drawn first.
    m_heldDrawing.hold(window->panel(), waiting.isNew || !m_showingBelow);
    // A new window goes in front and is not recorded in m_lastShown, so the older windows still
    // waiting go on stacking below one another.
    if (waiting.isNew) {
        window->show(false);
        return;
    }
    window->showBelow(m_showingBelow ? m_lastShown : nullptr);
    m_lastShown = &window->panel();
}

WindowSystem &NoteWindowManager::windowSystem() const
{
    return m_windowSystem ? *m_windowSystem : WindowSystem::current();
}

// Every display signal and the wake signal end in the same debounced call. Going to sleep is not
// debounced: the pending saves run as soon as the signal arrives.
void NoteWindowManager::watchDisplaysAndSleep()
{
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        scheduleScreensDidChange();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &NoteWindowManager::scheduleScreensDidChange);
    connect(
        qGuiApp, &QGuiApplication::primaryScreenChanged, this, &NoteWindowManager::scheduleScreensDidChange);
    // Screens present now are watched here; later ones are picked up by the screenAdded handler
    // above.
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);

    // A monitor set earlier is kept, so setSleepMonitor() has to be called before start(): one set
    // afterwards would never be connected.
    if (!m_sleepMonitor)
        m_sleepMonitor = std::make_unique<SleepMonitor>();
    connect(m_sleepMonitor.get(), &SleepMonitor::willSleep, this, &NoteWindowManager::flushPendingSaves);
    connect(m_sleepMonitor.get(), &SleepMonitor::didWake, this, &NoteWindowManager::scheduleScreensDidChange);
}

void NoteWindowManager::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &NoteWindowManager::scheduleScreensDidChange);
    connect(screen, &QScreen::availableGeometryChanged, this, &NoteWindowManager::scheduleScreensDidChange);
}

// The list must not be empty: screens.first() is evaluated even when a screen under the mouse is
// found.
QRectF NoteWindowManager::defaultVisibleFrame(const QList<ScreenInfo> &screens)
{
    return screenUnderMouse(screens).value_or(screens.first()).visibleFrame;
}

QPointF NoteWindowManager::defaultPlace(const QRectF &vf, int cascade)
{
    // Since y points up, subtracting moves the window down. With the right edge at 1920, the top
    // edge at 1040 and step 2, k is 52 and the origin is (1920 - 250 - 24 - 52, 1040 - 230 - 24 -
    // 52) = (1594, 734).
    const qreal k = cascade * cascadeStep;
    return QPointF(maxX(vf) - newWindowSize.width() - defaultPlaceMargin - k,
        maxY(vf) - newWindowSize.height() - defaultPlaceMargin - k);
}

NoteWindowController &NoteWindowManager::makeWindow(const std::shared_ptr<Note> &note,
    const QList<ScreenInfo> &screens, std::optional<QPointF> origin, int cascade,
    std::optional<NoteDocument> document)
{
    // Becomes true only when no origin was given and there is no screen to derive one from.
    bool useDefaultCorner = false;
    if (!origin) {
        useDefaultCorner = screens.isEmpty();
        origin = useDefaultCorner ? QPointF(0, 0) : defaultPlace(defaultVisibleFrame(screens), cascade);
    }
    const PlacementBook book = PlacementBook::of(*note);
    const QRectF frame = resolveFrame(book, screens, *origin, newWindowSize, useDefaultCorner);
    // Assigning to the slot would destroy a controller already stored under this id, so callers
    // first make sure there is none. The map keeps the reference valid when other windows are
    // added.
    auto &slot = m_controllers[note->id()];
    slot = std::make_unique<NoteWindowController>(note, *this, frame, std::move(document));
    // Placed by the program rather than from memory: remembered where it opens, as the next
    // launch would otherwise cascade it anew from the pointer's screen and the number of notes.
    // One save for all the windows that open together.
    if (!book.bySignature.contains(screenSetSignature(screens)) && slot->recordPlacement(screens))
        m_placementSave.start();
    return *slot;
}

int NoteWindowManager::openCascade(qsizetype liveNotes)
{
    // One live note gives step 0, eight give 7 and nine start again at 0. The lower bound keeps an
    // empty store from giving -1.
    return int(std::max<qsizetype>(liveNotes - 1, 0) % cascadeLength);
}

int NoteWindowManager::cascadeOf(const QUuid &noteID) const
{
    const NoteStore::NoteList &notes = m_store.notes();
    const auto found = std::find_if(
        notes.begin(), notes.end(), [&noteID](const auto &note) { return note->id() == noteID; });
    // The list runs from newest to oldest, so the distance to its end counts the older notes: the
    // last entry gets 0, the one before it 1. An unknown note gets 0.
    return found == notes.end() ? 0 : int(std::distance(found, notes.end()) - 1) % cascadeLength;
}

// For a corner at (100, 900) and a height of 230 the origin is (100, 670).
std::optional<QPointF> NoteWindowManager::originAt(std::optional<QPointF> at)
{
    // The point is the window's top-left corner; a frame's origin is its bottom-left one.
    return at ? std::optional(QPointF(at->x(), at->y() - newWindowSize.height())) : std::nullopt;
}

QPointF NoteWindowManager::uncoveredOrigin(QPointF origin, const QList<ScreenInfo> &screens) const
{
    // The null id matches no note, so no visible window is left out.
    const QList<QRectF> shown = visibleNoteFrames({});
    const auto covers = [&shown](const QRectF &frame) {
        return std::any_of(shown.begin(), shown.end(), [&frame](const QRectF &other) {
            return std::abs(other.x() - frame.x()) < 1 && std::abs(maxY(other) - maxY(frame)) < 1;
        });
    };
    // Gives up after eight steps and takes the last position, covered or not, so a crowded screen
    // cannot keep it searching.
    for (int step = 0; step < cascadeLength; ++step) {
        // Tests the frame after clamping, as near a screen edge several origins may clamp to the
        // same place. Top-left corners are compared, because a collapsed window has another height
        // but hides the same corner.
        if (!covers(clampFrame(QRectF(origin, newWindowSize), screens)))
            break;
        origin += QPointF(cascadeStep, -cascadeStep);
    }
    return origin;
}

std::shared_ptr<Note> NoteWindowManager::createNote(
    std::optional<QPointF> at, const NoteDocument &content, std::optional<NoteColor> color, bool focus)
{
    return createNote(at, PreparedDocument::of(content), color, focus);
}

std::shared_ptr<Note> NoteWindowManager::createNote(
    std::optional<QPointF> at, const PreparedDocument &content, std::optional<NoteColor> color, bool focus)
{
    const QList<ScreenInfo> screens = currentScreens();
    std::optional<QPointF> origin = originAt(at);
    if (origin)
        origin = uncoveredOrigin(*origin, screens);
    // The settings are asked for the next colour only when the caller gave none.
    const NoteColor chosen = color ? *color : m_settings.nextNewNoteColor(*QRandomGenerator::system());
    auto note = std::make_shared<Note>(
        QUuid::createUuid(), content.encoded, chosen, m_settings.defaultOpacity(), Timestamp::now());
    // The window comes first, cascaded as if the note were stored: the place it opens at is
    // stored with the note, not a moment later in a second write of a row that, in a long
    // note, is nearly all text.
    NoteWindowController &window
        = makeWindow(note, screens, origin, openCascade(m_store.notes().size() + 1), content.document);
    // The created event finds the window already in m_controllers, so handle() returns without
    // making a second one.
    m_store.create(note, ChangeOrigin::app);
    // The new note first, in front; hidden notes come back below it.
    window.show(focus);
    showHiddenNotes(&window.panel());
    return note;
}

void NoteWindowManager::createNotes(std::optional<QPointF> at, const QList<PreparedDocument> &contents)
{
    // Hidden notes come back first: the new ones come after them, in front.
    showHiddenNotes(nullptr);
    // They come in front of the window that was to stay there, too.
    m_front.clear();
    const QList<NoteColor> colors
        = m_settings.nextNewNoteColors(*QRandomGenerator::system(), contents.size());
    const Timestamp now = Timestamp::now();
    QList<std::shared_ptr<Note>> notes;
    notes.reserve(contents.size());
    for (qsizetype i = 0; i < contents.size(); ++i) {
        notes.append(std::make_shared<Note>(
            QUuid::createUuid(), contents[i].encoded, colors[i], m_settings.defaultOpacity(), now));
        // Kept under the note's id, because the created event carries only the id; handle() moves
        // the document on into the queue.
        m_creatingDocuments.emplace(notes.last()->id(), contents[i].document);
    }
    m_pendingOrigin = originAt(at);
    // This flag, the documents and the origin matter only while create() runs and its created
    // events reach handle(). They are cleared right after it, so that a later single note is not
    // treated as part of this group.
    m_creatingTogether = true;
    m_store.create(notes, ChangeOrigin::app);
    m_creatingTogether = false;
    m_creatingDocuments.clear();
    m_pendingOrigin.reset();
}

void NoteWindowManager::showNote(Note &note)
{
    if (note.isDeleted())
        return;
    // Only the note's own switch is cleared, not the one for all notes. It is saved before the
    // event goes out, which makes an open window apply its layout state.
    if (note.isClickThrough()) {
        note.setClickThrough(false);
        m_store.save();
        m_store.publish(note.id(), StoreEvent::Kind::localState, ChangeOrigin::app);
    }
    const QList<ScreenInfo> screens = currentScreens();
    NoteWindowController *window = controller(note.id());
    if (!window) {
        // The controller shares ownership of the note, so the store's shared pointer is needed
        // rather than the reference passed in. A note the store does not know gets no window.
        const std::shared_ptr<Note> record = m_store.note(note.id());
        if (!record)
            return;
        // Where the start would have put it, had notes been shown.
        window = &makeWindow(record, screens, std::nullopt, cascadeOf(note.id()));
    }
    // Expanded before the test of reachability below, so that the test sees the frame the window
    // will really have.
    if (note.isCollapsed())
        window->setCollapsed(false);
    if (!isReachable(window->frame(), screens))
        window->reapplyPlacement(screens);
    // The chosen note first, in front with the keyboard; hidden notes come back below it.
    window->show(true);
    // Draws the chosen note at once instead of leaving it to wait until every other window is on
    // screen.
    m_heldDrawing.drawNow(window->panel());
    showHiddenNotes(&window->panel());
}

void NoteWindowManager::showHiddenNotes(NotePanel *front)
{
    if (notesShown())
        return;
    // Both reasons for hiding are cleared before the windows are queued, since a slice drops its
    // queue while notesShown() is false. The signal goes out last, when the new state is complete.
    const bool wasApplicationHidden = std::exchange(m_applicationHidden, false);
    m_settings.setNotesHidden(false);
    showAllWindows(front);
    if (wasApplicationHidden)
        Q_EMIT applicationUnhidden();
}

void NoteWindowManager::deleteNote(Note &note)
{
    flushPendingEdits(note.id());
    m_store.trash(note, ChangeOrigin::app, Timestamp::now());
}

void NoteWindowManager::setNotesHidden(bool hidden)
{
    const bool wasApplicationHidden = std::exchange(m_applicationHidden, false);
    m_settings.setNotesHidden(hidden);
    if (hidden)
        hideAllWindows();
    else
        showAllWindows(nullptr);
    // Sent even when the notes are being hidden: the application itself is no longer hidden, so
    // its other windows may return while the notes stay away.
    if (wasApplicationHidden)
        Q_EMIT applicationUnhidden();
}

void NoteWindowManager::setApplicationHidden(bool hidden)
{
    if (hidden == m_applicationHidden)
        return;
    if (hidden) {
        m_applicationHidden = true;
        hideAllWindows();
    } else {
        // Passing the stored setting back unchanged brings the notes back only if they were not
        // hidden by their own switch; setNotesHidden() also clears the flag and sends the signal.
        setNotesHidden(m_settings.notesHidden());
    }
}

bool NoteWindowManager::notesShown() const
{
    return !m_settings.notesHidden() && !m_applicationHidden;
}

void NoteWindowManager::hideAllWindows()
{
    // Emptied first, so that a slice still due cannot bring up windows after the hiding. The held
    // drawing is released for the same reason: no further slice will get to it.
    m_waiting.clear();
    m_heldDrawing.releaseAll();
    for (const auto &[id, window] : m_controllers) {
        window->flushPendingSaves();
        window->panel().hide();
    }
}

void NoteWindowManager::setClickThroughAll(bool on)
{
    m_settings.setClickThroughAll(on);
    // Turning the switch on leaves the notes' own flags alone; only turning it off writes to them,
    // and so only then is the store saved.
    if (!on) {
        const NoteStore::NoteList notes = m_store.notes();
        for (const auto &note : notes)
            note->setClickThrough(false);
        m_store.save();
    }
    for (const auto &[id, window] : m_controllers)
        window->applyClickThrough();
}

bool NoteWindowManager::isAnyClickThrough() const
{
    if (m_settings.clickThroughAll())
        return true;
    const auto &notes = m_store.notes();
    return std::any_of(notes.begin(), notes.end(), [](const auto &note) { return note->isClickThrough(); });
}

void NoteWindowManager::applySharingType()
{
    for (const auto &[id, window] : m_controllers)
        window->applySharingType();
}

// A window that is only waiting in the queue is made here ahead of its turn; showWaiting() later
// finds it visible and skips it.
void NoteWindowManager::orderFrontRegardless(const QUuid &noteID)
{
    if (NoteWindowController *window = openedWindow(noteID)) {
        window->show(false);
        m_heldDrawing.drawNow(window->panel());
    }
}

NoteWindowController *NoteWindowManager::openedWindow(const QUuid &noteID)
{
    // An existing window is returned even while notes are hidden; only making a new one requires
    // that they are shown. A window made here is not yet on screen.
    if (NoteWindowController *window = controller(noteID))
        return window;
    const std::shared_ptr<Note> note = m_store.note(noteID);
    if (!note || note->isDeleted() || !notesShown())
        return nullptr;
    return &makeWindow(note, currentScreens(), std::nullopt, cascadeOf(noteID));
}

void NoteWindowManager::flushPendingSaves()
{
    for (const auto &[id, window] : m_controllers)
        window->flushAllEdits();
    m_store.save();
}

void NoteWindowManager::flushPendingEdits(const QUuid &noteID)
{
    if (NoteWindowController *window = controller(noteID))
        window->flushAllEdits();
}

QList<QRectF> NoteWindowManager::visibleNoteFrames(const QUuid &excluding) const
{
    QList<QRectF> frames;
    for (const auto &[id, window] : m_controllers) {
        if (id != excluding && window->panel().isVisible())
            frames.append(window->frame());
    }
    return frames;
}

QList<ScreenInfo> NoteWindowManager::currentScreens() const
{
    // The leading colons pick the free function; without them this method would call itself
    // without end.
    return ::currentScreens();
}

void NoteWindowManager::setIntegrationMenuProvider(IntegrationMenuProvider provider)
{
    m_integrationMenuProvider = std::move(provider);
}

void NoteWindowManager::scheduleScreensDidChange()
{
    // One change of displays can raise several signals, so the windows are placed once, after the
    // delay has passed.
    m_screenDebouncer.schedule(weakAction(this, &NoteWindowManager::screensDidChange));
}

void NoteWindowManager::screensDidChange()
{
    const QList<ScreenInfo> screens = currentScreens();
    // With no display there is nowhere to place anything, so the frames and the remembered
    // placements are left as they are until the next change.
    if (screens.isEmpty())
        return;
    Log::displayArrangementChanged(screens.size());
    // The cached default frame may belong to a display that is gone or resized; windows still
    // waiting ask for it again.
    m_home.reset();
    for (const auto &[id, window] : m_controllers) {
        // Drops placement work still pending from before the change; the loop moves the window and
        // saves its placement itself.
        window->placementDebouncer().cancel();
        const Note &note = window->note();
        const PlacementBook book = PlacementBook::of(note);
        const QRectF current = window->frame();
        // A window that was never moved stays where it is, as far as it can still be seen,
        // instead of joining every other such window in one corner.
        QRectF frame = book.isEmpty() ? clampFrame(current, screens)
                                      : resolveFrame(book, screens, QPointF(0, 0), current.size(), true);
        // A collapsed window keeps its top edge: with y up, a frame at y = 500 and 230 high has
        // its top at 730, so the title strip starts at 730 minus the collapsed height.
        if (note.isCollapsed()) {
            frame = QRectF(frame.x(), maxY(frame) - NoteWindowController::collapsedHeight, frame.width(),
                NoteWindowController::collapsedHeight);
        }
        window->applyFrame(frame);
        window->savePlacement(screens);
    }
}

void NoteWindowManager::handle(const StoreEvent &event)
{
    using Kind = StoreEvent::Kind;
    const std::shared_ptr<Note> note = m_store.note(event.noteID);
    NoteWindowController *window = controller(event.noteID);
    switch (event.kind) {
    case Kind::created:
    case Kind::restored:
        // While notes are hidden the window waits until they are shown.
        if (!note || note->isDeleted() || window || !notesShown())
            return;
        if (m_creatingTogether) {
            // Takes the document out of the map without copying it. If none is stored for the id,
            // the window is made without one.
            auto document = m_creatingDocuments.extract(note->id());
            m_waiting.push_back({note->id(), openCascade(m_store.notes().size()), m_pendingOrigin, true,
                document ? std::optional(std::move(document.mapped())) : std::nullopt});
            m_sliceTimer.start();
            return;
        }
        // The store already counts the new note here, so its size is used as it is; createNote()
        // makes its window before storing the note and has to add one.
        makeWindow(note, currentScreens(), m_pendingOrigin, openCascade(m_store.notes().size())).show(false);
        return;
    case Kind::content:
    case Kind::localState:
        // A change can also mark the note as deleted without a trashed event, so the window is
        // closed here too.
        if (note && note->isDeleted()) {
            closeWindow(event.noteID);
            return;
        }
        // Nothing to refresh: a window made later is built from the note as it is then.
        if (!window)
            return;
        if (event.kind == Kind::localState) {
            window->applyLayoutState(true);
            return;
        }
        // The editor's own saves are already in the editor.
        if (event.origin != ChangeOrigin::editor)
            window->reloadFromNote();
        window->applyAppearance();
        return;
    case Kind::trashed:
    case Kind::purged:
        closeWindow(event.noteID);
        return;
    }
}

void NoteWindowManager::closeWindow(const QUuid &noteID)
{
    const auto found = m_controllers.find(noteID);
    // Nothing happens for a note without a window, for instance one purged after its window closed
    // when it was trashed.
    if (found == m_controllers.end())
        return;
    // Moved out before the entry is erased, as erasing would destroy the controller on the spot.
    // With the entry gone before close() runs, a lookup made during the closing no longer finds
    // this window.
    std::unique_ptr<NoteWindowController> window = std::move(found->second);
    m_controllers.erase(found);
    window->close();
    // The window may be closing from inside one of its own buttons or menus.
    window.release()->deleteLater();
}
