#pragma once

#include "model/NoteColor.h"
#include "model/NoteDocument.h"
#include "model/StoreEvent.h"
#include "shell/Debouncer.h"
#include "windows/HeldDrawing.h"
#include "windows/ScreenInfo.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QUuid>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AppSettings;
class Note;
class NoteStore;
class NotePanel;
class NoteWindowController;
class QAction;
class QScreen;
class SleepMonitor;
class WindowSystem;

// Keeps one window for every live note on screen, in step with the store, with the switches for
// all notes (hidden, click-through, hidden from screen sharing), with the displays and with sleep
// and wake. It is the one place where note windows open and close, and the way the rest of the
// application creates, shows and deletes notes. A note's window is made when the note is first
// shown: none while notes are hidden. Windows come on screen a slice at a time, most recently
// edited first, each below the ones before it, so that the event loop keeps answering however
// many notes there are; they are drawn, a slice at a time too, once the last one is on screen.
// Frames are in global screen coordinates with y up. Main thread only.
class NoteWindowManager : public QObject {
    Q_OBJECT
public:
    // The integration items of a note's menu; the actions belong to `parent`.
    using IntegrationMenuProvider = std::function<QList<QAction *>(const Note &note, QObject *parent)>;
    using Controllers = std::map<QUuid, std::unique_ptr<NoteWindowController>>;

    static constexpr QSizeF newWindowSize {250, 230};
    // The default place of a window: this far from the right and top edges of the visible
    // frame, then one cascade step further left and down for each of up to 7 windows before it.
    static constexpr qreal defaultPlaceMargin = 24;
    static constexpr qreal cascadeStep = 26;
    static constexpr int cascadeLength = 8;
    static constexpr std::chrono::milliseconds screenChangeDelay {350};
    // How long one slice of windows coming on screen may keep the event loop at most; painting
    // them follows.
    static constexpr std::chrono::milliseconds standardSliceBudget {10};

    NoteWindowManager(NoteStore &store, AppSettings &settings, QObject *parent = nullptr);
    ~NoteWindowManager() override;

    NoteStore &store() const { return m_store; }
    AppSettings &settings() const { return m_settings; }
    // The open windows by note id.
    const Controllers &controllers() const { return m_controllers; }
    NoteWindowController *controller(const QUuid &noteID) const;

    // Follows sleep and wake through this monitor instead of logind on the system bus. Before start.
    void setSleepMonitor(std::unique_ptr<SleepMonitor> monitor);
    // The window system of the note windows; the platform's unless another is set before start.
    WindowSystem &windowSystem() const;
    void setWindowSystem(WindowSystem &windowSystem) { m_windowSystem = &windowSystem; }

    // Follows the store, the displays, sleep and wake, and, unless notes are hidden, brings every
    // live note on screen, a slice at a time from the event loop. Called once.
    void start();
    bool isStarted() const { return m_started; }

    // Whether windows are still waiting to come on screen or to be drawn.
    bool isShowingWindows() const { return !m_waiting.empty() || !m_heldDrawing.isEmpty(); }
    // Brings the next waiting windows on screen, as many as the slice budget allows (one at the
    // least); once none waits, draws them as far as the budget allows. The event loop calls it
    // until none is left.
    void showNextSlice();
    // Brings every waiting window on screen now and draws it.
    void showWaitingWindows();
    void setSliceBudget(std::chrono::milliseconds budget) { m_sliceBudget = budget; }

    // Creates, saves and announces a note and shows its window. `at` is the wanted top-left
    // corner of the window; no colour takes the next new-note colour of the settings. With focus
    // the keyboard goes to the new note. Hidden notes come back.
    std::shared_ptr<Note> createNote(
        std::optional<QPointF> at, const NoteDocument &content, std::optional<NoteColor> color, bool focus);
    std::shared_ptr<Note> createNote(std::optional<QPointF> at, const PreparedDocument &content,
        std::optional<NoteColor> color, bool focus);
    // Creates notes that arrive together, each as createNote() without focus would, in one save
    // and one write of the settings; their windows come a slice at a time, the last in front.
    void createNotes(std::optional<QPointF> at, const QList<PreparedDocument> &contents);
    // Brings a live note forward with the keyboard in its editor: shown, expanded, reachable, and
    // letting clicks reach it.
    void showNote(Note &note);
    // Saves what its window holds, then moves the note to Recently Deleted (a blank note is
    // purged); its window closes.
    void deleteNote(Note &note);
    // Hides every note window (after saving what is pending) or shows them all again. Either
    // ends a hiding of the application.
    void setNotesHidden(bool hidden);
    // Hides every note window, after saving what is pending, until the user next reaches the
    // application (a new note, a shown note, the notes shown again) or it is unhidden; unlike
    // setNotesHidden(), nothing of it is saved for the next launch.
    void setApplicationHidden(bool hidden);
    bool isApplicationHidden() const { return m_applicationHidden; }
    // The note windows are on screen: notes are not hidden and neither is the application.
    bool notesShown() const;
    // The click-through switch for all notes; turning it off also clears each note's own.
    void setClickThroughAll(bool on);
    // The click-through switch for all notes is on, or a live note lets clicks through.
    bool isAnyClickThrough() const;
    // Marks every window as hidden from screen sharing, or not, after the setting.
    void applySharingType();
    // Brings a note's window to the front without taking the keyboard; nothing while notes are
    // hidden and it has no window.
    void orderFrontRegardless(const QUuid &noteID);
    // The note's window, made now for a live note that waits for it while notes are shown; none
    // for a note that is not live, or that has none while notes are hidden.
    NoteWindowController *openedWindow(const QUuid &noteID);

    // Runs every window's pending saves, with all its edits in, then saves the store once.
    void flushPendingSaves();
    // Runs one note's pending saves, with all its edits in; the store's hook before an outside
    // change.
    void flushPendingEdits(const QUuid &noteID);

    // The frames of the visible windows but the given note's: what a dragged note snaps to.
    QList<QRectF> visibleNoteFrames(const QUuid &excluding) const;
    // The present displays, read afresh.
    QList<ScreenInfo> currentScreens() const;

    const IntegrationMenuProvider &integrationMenuProvider() const { return m_integrationMenuProvider; }
    void setIntegrationMenuProvider(IntegrationMenuProvider provider);

    // The displays changed or the system woke: the windows are placed again once it settles.
    void scheduleScreensDidChange();
    // Places every window again for the present displays.
    void screensDidChange();
    void handle(const StoreEvent &event);
    void closeWindow(const QUuid &noteID);

Q_SIGNALS:
    // The application is no longer hidden: its other windows may come back too.
    void applicationUnhidden();

private:
    // A live note whose window is to come on screen, with its cascade step at the default place.
    struct Waiting {
        QUuid noteID;
        int cascade;
        // A new note's: where it was asked to go, and it comes in front of every other.
        std::optional<QPointF> origin = std::nullopt;
        bool isNew = false;
        // A new note's document as it was made, which its window shows without decoding it.
        std::optional<NoteDocument> document = std::nullopt;
    };

    // Where a window goes when nothing is remembered: the top-right corner of the visible frame
    // under the pointer, `cascade` steps in.
    static QRectF defaultVisibleFrame(const QList<ScreenInfo> &screens);
    static QPointF defaultPlace(const QRectF &visibleFrame, int cascade);
    // Makes the window without showing it; a document given is the note's, decoded already.
    NoteWindowController &makeWindow(const std::shared_ptr<Note> &note, const QList<ScreenInfo> &screens,
        std::optional<QPointF> origin, int cascade, std::optional<NoteDocument> document = std::nullopt);
    // The cascade step of a window opened beside those of every other live note, among
    // `liveNotes` counting its own.
    static int openCascade(qsizetype liveNotes);
    // The cascade step the note takes among the live notes, oldest modification first.
    int cascadeOf(const QUuid &noteID) const;
    // Every live note without a window on screen waits for one, `front` staying in front. Where
    // windows stack as asked, the most recently edited comes first and each goes below the ones
    // before it: the windows that end up covered are never drawn. Elsewhere the oldest comes
    // first, each in front of the ones before it, as a window manager restacks all its windows
    // for every request.
    void showAllWindows(NotePanel *front);
    // Hidden notes come back below the window in front (none: in their own order).
    void showHiddenNotes(NotePanel *front);
    // The window top-left corner `at` asks for, as a frame origin.
    static std::optional<QPointF> originAt(std::optional<QPointF> at);
    // A window asked for where another one opened already (a double click on a note's "+", the
    // hotkey twice with the pointer still) would hide it: it goes a cascade step right and down,
    // until its top-left corner is free.
    QPointF uncoveredOrigin(QPointF origin, const QList<ScreenInfo> &screens) const;
    void showWaiting(const Waiting &waiting, const QList<ScreenInfo> &screens);
    void hideAllWindows();
    void watchScreen(QScreen *screen);
    void watchDisplaysAndSleep();

    NoteStore &m_store;
    AppSettings &m_settings;
    Controllers m_controllers;
    bool m_started = false;
    Debouncer m_screenDebouncer {screenChangeDelay};
    std::unique_ptr<SleepMonitor> m_sleepMonitor;
    IntegrationMenuProvider m_integrationMenuProvider;
    // The origin asked for the note being created, while its created event is handled.
    std::optional<QPointF> m_pendingOrigin;
    // Whether the notes being created arrived together: their windows wait their turn.
    bool m_creatingTogether = false;
    // The documents of the notes being created together, by note id, until they wait their turn.
    std::map<QUuid, NoteDocument> m_creatingDocuments;
    std::deque<Waiting> m_waiting;
    // The windows shown from m_waiting, drawn once none waits.
    HeldDrawing m_heldDrawing;
    QTimer m_sliceTimer;
    // Saves the placements recorded as windows open, once they have.
    QTimer m_placementSave;
    std::chrono::milliseconds m_sliceBudget = standardSliceBudget;
    WindowSystem *m_windowSystem = nullptr;
    // Whether the waiting windows go below the ones before them.
    bool m_showingBelow = false;
    // The window the next waiting one goes below; none: on top of the others.
    QPointer<NotePanel> m_lastShown;
    // The window that stays in front of the waiting ones.
    QPointer<NotePanel> m_front;
    // The visible frame of the default place while windows come on screen, asked once.
    std::optional<QRectF> m_home;
    bool m_applicationHidden = false;
};
