#pragma once

#include "editor/BlockAttribute.h"
#include "foundation/Timestamp.h"
#include "model/NotePalette.h"

#include <QPointF>
#include <QRect>
#include <QTextBlock>
#include <optional>

class QPainter;
class QTextDocument;

// Where a note's text, its list markers, checkboxes and due-date badges stand in an area that
// shows the text from a scroll offset, and the painting of the markers there. Markers are no
// characters: they sit in the indent of list paragraphs and the room at the end of checklist
// lines with a due date. The area is the editor's viewport, or the drawing of a note whose
// editor is not made yet; both must place and paint alike.
class NoteTextGeometry {
public:
    // The text container's inset from the area's sides and the padding of its lines: together
    // the margin of the text, and what marker geometry measures from.
    static constexpr qreal textContainerInset = 7;
    static constexpr qreal lineFragmentPadding = 5;
    static constexpr qreal verticalTextMargin = 6;

    NoteTextGeometry(const QTextDocument &text, QPointF scroll, int width);

    // The margins of the text in a document, as the geometry expects them.
    static void prepare(QTextDocument &text);
    static qreal baseLineHeight();

    // The paragraphs with lines inside an area: what a paint or a click needs.
    QList<QTextBlock> blocks(const QRect &area) const;
    // The first line of a paragraph across the area's width, the list indent included.
    std::optional<QRectF> lineRect(const QTextBlock &block) const;
    QRectF badgeRect(
        Timestamp due, const QRectF &line, Qt::LayoutDirection direction = Qt::LeftToRight) const;
    // A marker's place worked out for a line that runs left to right, at the other end of the line
    // when the paragraph runs right to left: the marker stays at the start of its line, the badge at
    // its end.
    static QRectF directed(const QRectF &rect, const QRectF &line, Qt::LayoutDirection direction);
    // Paints the markers, checkboxes and badges of the paragraphs whose rows meet the area.
    void drawMarkers(QPainter &painter, const QRect &area, Appearance appearance) const;

private:
    QTextBlock firstBlockReaching(qreal y) const;
    void drawCheckbox(QPainter &painter, bool checked, const QRectF &rect, Appearance appearance) const;
    void drawDueBadge(QPainter &painter, const BlockAttribute &item, const QRectF &line,
        Qt::LayoutDirection direction, Appearance appearance) const;

    const QTextDocument &m_text;
    QPointF m_scroll;
    int m_width;
};
