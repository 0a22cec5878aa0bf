#pragma once

#include "editor/EditorPopoverResult.h"
#include "editor/PasteError.h"
#include "foundation/Timestamp.h"
#include "model/NoteDocument.h"
#include "shell/Debouncer.h"
#include "windows/DecodedDocument.h"
#include "windows/NoteHeaderViewDelegate.h"
#include "windows/ScreenInfo.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <chrono>
#include <memory>
#include <optional>

class FormatBarView;
class Note;
class NoteBackgroundView;
class NoteHeaderView;
class NotePanel;
class NoteTextPreview;
class NoteTextView;
class NoteWindowManager;
class QMoveEvent;
class QVBoxLayout;
class QVariantAnimation;

// Binds one live note to its window. It builds the panel with the note's body, title bar and a
// drawing of its text; the editor takes the drawing's place once something reaches for the text,
// and the format bar comes on first need. It keeps the window in step with the note (colour,
// opacity, sharing, click-through, collapsed height, pin, title) and writes back what the user
// does: the text 0.2 s after the last change, the frame 0.4 s after the last move or resize, the
// collapse and pin state. It reaches the store, the settings, the screens and the other windows
// only through its manager, which owns it and alone closes it. Frames are in global screen
// coordinates with y up. Main thread only.
class NoteWindowController final : public QObject, public NoteHeaderViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal collapsedHeight = 26;
    // A frame this high or lower counts as collapsed.
    static constexpr qreal collapsedThreshold = 27;
    static constexpr QSizeF expandedMinimumSize {150, 90};
    static constexpr QSizeF expandedMaximumSize {4000, 4000};
    static constexpr QSizeF collapsedMinimumSize {150, collapsedHeight};
    static constexpr QSizeF collapsedMaximumSize {4000, collapsedHeight};
    // The height an expanded note gets when none was remembered, and the least it gets.
    static constexpr qreal restoredHeight = 230;
    static constexpr qreal minimumRestoredHeight = 90;
    static constexpr qreal minimumOpacity = 0.4;
    static constexpr qreal maximumOpacity = 1.0;
    // Where a note made from this one's plus button goes: this far right of and below its corner.
    static constexpr qreal besideOffset = 28;
    static constexpr std::chrono::milliseconds saveDelay {200};
    // A text stored in this many bytes or more is encoded for its save on another thread.
    static constexpr qsizetype backgroundSaveBytes = 1024 * 1024;
    static constexpr std::chrono::milliseconds placementDelay {400};
    static constexpr std::chrono::milliseconds reloadRetryDelay {700};
    // How long collapsing or expanding takes to show.
    static constexpr std::chrono::milliseconds frameAnimationDuration {200};

    // Builds the window of a live note at a frame; shows nothing yet. A document given is the
    // note's, decoded already.
    NoteWindowController(std::shared_ptr<Note> note, NoteWindowManager &manager, const QRectF &frame,
        std::optional<NoteDocument> document = std::nullopt);
    ~NoteWindowController() override;

    Note &note() const { return *m_note; }
    NotePanel &panel() const { return *m_panel; }
    // The note's editor, made now if the window showed a drawing of the text until now.
    NoteTextView &textView();
    bool hasEditor() const { return m_textView; }
    NoteBackgroundView &background() const { return *m_background; }
    NoteHeaderView &header() const { return *m_header; }
    // The format bar, or none until the note first needed it.
    FormatBarView *formatBar() const { return m_formatBar; }
    Debouncer &saveDebouncer() { return m_saveDebouncer; }
    Debouncer &placementDebouncer() { return m_placementDebouncer; }
    Debouncer &reloadRetry() { return m_reloadRetry; }
    bool isApplyingFrame() const { return m_isApplyingFrame; }
    bool isHovering() const { return m_isHovering; }
    // The link or due-date editor on screen, if any.
    QWidget *popover() const { return m_popover; }

    // Brings the panel to the front without taking the keyboard; with focus, the keyboard goes
    // to its editor.
    void show(bool focus);
    // Shows the panel without taking the keyboard right below another one on screen or, with
    // none, where mapping puts it (in front, where a window manager arranges the windows).
    void showBelow(const NotePanel *above);
    // "Note: <title>", or "Empty note".
    QString accessibilityTitle() const;

    // Colour, opacity, sharing and click-through from the note and the settings.
    void applyAppearance();
    // Hidden from screen sharing, or not, after the setting.
    void applySharingType();
    // Clicks pass through while the note or the switch for all notes says so; a note that starts
    // to let clicks through saves what is pending and gives the keyboard back.
    void applyClickThrough();
    // Pin indicator, click-through, title, editor and size limits, and the collapsed strip or
    // expanded frame, from the note; animated, a visible panel takes frameAnimationDuration
    // to reach its new frame.
    void applyLayoutState(bool animated);
    FormatBarView &formatBarView();

    // Runs the text and placement saves that are waiting or under way, now. Keys held while a
    // long text is built and the rest of a paste still going in become edits of their own later,
    // saved then.
    void flushPendingSaves();
    // Runs the pending saves with what waits to go into the text in: keys held while it is built,
    // and all of a paste still going in; before a quit, a sleep or an outside change, none of
    // which may lose them.
    void flushAllEdits();
    // The editor's change callback: saves 0.2 s after the last change.
    void documentChanged();
    // Saves the text, a large one once it is encoded on another thread; until it is stored,
    // the save counts as waiting.
    void saveDocumentSoon();
    void saveDocument();
    bool isSavingInBackground() const { return m_backgroundSave != 0; }
    // Brings an outside change of the stored text into the editor, unless the user's own
    // change is still waiting to be saved.
    void reloadFromNote();

    // Remembers the panel's frame for an arrangement of screens.
    void savePlacement(const QList<ScreenInfo> &screens);
    // savePlacement() without saving the store; whether the note changed.
    bool recordPlacement(const QList<ScreenInfo> &screens);
    void savePlacementForCurrentScreens();
    // Puts the window where the note's placements say for these screens, and remembers it.
    void reapplyPlacement(const QList<ScreenInfo> &screens);
    // Sets the frame at once, as a change of its own: the move and resize that follow are not the
    // user's. A running animation stops there.
    void applyFrame(const QRectF &frame);
    // The panel's frame, or while it is animated, the frame it is on its way to: what is
    // remembered, snapped to and measured.
    QRectF frame() const;
    bool isAnimatingFrame() const;

    void setCollapsed(bool collapsed);
    void hoverChanged(bool hovering);

    // The title bar's requests.
    void requestDelete() override;
    void newNoteBeside() override;
    QMenu *makeNoteMenu() override;
    void unpin() override;
    void toggleCollapsed() override;
    QPointF snappedOrigin(QPointF proposed, bool bypass) override;
    void dragEnded() override;
    bool isPinned() const override;

    // The note menu's actions.
    // A colour by its stored name; anything else is ignored.
    void pickColor(const QVariant &representedObject);
    void pickOpacity(int percent);
    void toggleCollapsedAction();
    void togglePinned();
    void toggleClickThrough();
    void deleteAction();

    // The editor's requests: the link or due-date editor in a popup anchored at a rectangle of
    // the text view's viewport, replacing the one on screen.
    void showLinkEditor(const std::optional<QString> &current, const QRect &anchor);
    void showDueDateEditor(QUuid blockID, const std::optional<Timestamp> &current, const QRect &anchor);
    // Says at the caret why a paste brought nothing.
    void showPasteRefusal(PasteError error);
    // Shows an editor popup (a Qt::Popup window, closed by a click outside, which answers
    // nothing) below the anchor, above it when there is no room below, always on screen. The
    // controller owns it until it closes.
    void presentPopover(QWidget *content, const QRect &anchor);
    void finishLinkEdit(const EditorPopoverResult<QString> &result);
    void finishDueDateEdit(const EditorPopoverResult<Timestamp> &result, QUuid blockID);
    void closePopover();

    // What the manager does when the note's window goes: pending saves are dropped, the popup
    // closes and the panel leaves the screen.
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void unminimise();
    void windowDidBecomeKey();
    void windowDidResignKey();
    void windowDidMoveOrResize();
    bool keepsPinnedPlace(const QMoveEvent &move);
    void animateFrame(const QRectF &target);
    void setPanelFrame(const QRectF &frame);
    void loadAtSize(QSize size, std::optional<NoteDocument> document);
    void storeDocument(const EncodedDocument &document);
    void loadIntoEditor(const NoteDocument &document);
    // The drawing shows the note's stored text once it is decoded.
    void loadPreview();
    // The note's stored text: the drawing's while it waits to be laid out, decoded otherwise.
    NoteDocument storedDocument();
    void makeEditor();
    // The editor, or the drawing of the text in its place.
    QWidget &textArea() const;
    void applyControlsVisibility();
    void applySizeLimits(bool collapsed);
    void applySizeLimits(QSizeF minimum, QSizeF maximum);
    void refreshTitle();
    bool hasMarkedText() const;
    QRectF expandedFrame(const QRectF &strip) const;
    void saveLocalState();
    void schedulePlacementSave();

    std::shared_ptr<Note> m_note;
    // The note's stored text, decoded once; a long one for as long as the drawing shows it.
    DecodedDocument m_decoded;
    // The stored bytes of the document the drawing was given.
    QByteArray m_previewData;
    // Text saves started so far, and the one being encoded on another thread (none: 0).
    quint64 m_saves = 0;
    quint64 m_backgroundSave = 0;
    std::unique_ptr<NotePanel> m_panel;
    NoteTextPreview *m_preview;
    NoteTextView *m_textView = nullptr;
    NoteWindowManager &m_manager;
    NoteBackgroundView *m_background;
    NoteHeaderView *m_header;
    QVBoxLayout *m_layout;
    FormatBarView *m_formatBar = nullptr;
    Debouncer m_saveDebouncer {saveDelay};
    Debouncer m_placementDebouncer {placementDelay};
    Debouncer m_reloadRetry {reloadRetryDelay};
    bool m_isApplyingFrame = false;
    bool m_isHovering = false;
    // Where the panel was last put or accepted to be (Qt's coordinates), and where a window
    // manager last moved a pinned note against its wish.
    QPoint m_settledPosition;
    std::optional<QPoint> m_refusedPosition;
    QPointer<QWidget> m_popover;
    QVariantAnimation *m_frameAnimation;
};
