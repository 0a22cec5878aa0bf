#pragma once

#include <QPointF>

class QMenu;

// What a note's title bar asks of its window. The header holds its delegate weakly when the
// delegate is a QObject: once it is gone, the header does nothing.
class NoteHeaderViewDelegate {
public:
    virtual ~NoteHeaderViewDelegate() = default;

    virtual void requestDelete() = 0;
    virtual void newNoteBeside() = 0;
    // A new menu for this note; the header shows it once and deletes it when it closes.
    virtual QMenu *makeNoteMenu() = 0;
    virtual void unpin() = 0;
    virtual void toggleCollapsed() = 0;
    // The origin to give the window for a proposed one during a drag (global coordinates,
    // y up); `bypass` is true while the user holds the key that turns snapping off.
    virtual QPointF snappedOrigin(QPointF proposed, bool bypass) = 0;
    // After a drag that moved the window at least once.
    virtual void dragEnded() = 0;
    // A pinned note does not move.
    virtual bool isPinned() const = 0;
};
