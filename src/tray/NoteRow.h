#pragma once

#include "foundation/Timestamp.h"

#include <QStyledItemDelegate>

class Note;

// One row of the popover's note list, drawn for every note of the list's model
// (NoteListModel): the note's colour dot, its title (or "Empty note", dimmed) over "Edited ..."
// in small print, and on the right a badge for click-through and one for a pinned note. Rows
// are only drawn, never made into widgets, so a list of thousands opens as fast as an empty one.
class NoteRow : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // What both kinds of rows show as the title.
    static QString displayTitle(const Note &note);
    static QString subtitle(const Note &note, Timestamp now);
    // The row read as one element, part by part as drawn: the colour's name, the title, the
    // date and the labels of the badges.
    static QString accessibleText(const Note &note, Timestamp now);

    void paint(
        QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where the parts of a row go, in the row's coordinates; the badges are present only
    // when shown.
    struct Layout {
        QRectF background;
        QRectF dot;
        QRectF title;
        QRectF subtitle;
        QRectF clickThroughBadge;
        QRectF pinnedBadge;
    };
    static Layout layout(const QStyleOptionViewItem &option, bool clickThrough, bool pinned);
};
