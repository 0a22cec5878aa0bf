// List markers, checkboxes and due-date badges of the editor: painted into its viewport and found
// again by the same geometry when clicked.
#include "editor/EditorStyle.h"
#include "editor/LongParagraphs.h"
#include "editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

// Built afresh on each call, so painting and hit testing both work from the scroll offset and
// viewport width of that moment.
NoteTextGeometry NoteTextView::textGeometry() const
{
    return NoteTextGeometry(*document(), scrollOffset(), viewport()->width());
}

// Subtracting this offset turns document coordinates into viewport coordinates, as paragraphAtY
// does.
QPointF NoteTextView::scrollOffset() const
{
    return {qreal(horizontalScrollBar()->value()), qreal(verticalScrollBar()->value())};
}

Qt::LayoutDirection NoteTextView::directionOf(const ParagraphInfo &paragraph) const
{
    return document()->findBlock(paragraph.range.location).textDirection();
}

std::optional<QRectF> NoteTextView::lineFragmentRect(const ParagraphInfo &paragraph) const
{
    // A location equal to the text length is let through, because an empty last paragraph starts
    // there.
    if (paragraph.range.location < 0 || paragraph.range.location > textLength())
        return std::nullopt;
    // findBlock returns the block containing the position, so comparing the starts turns away a
    // ParagraphInfo that an edit has left out of date.
    const QTextBlock block = document()->findBlock(paragraph.range.location);
    // A piece of a long paragraph has no marker of its own.
    if (!block.isValid() || block.position() != paragraph.range.location
        || LongParagraphs::joinsPrevious(block))
        return std::nullopt;
    return textGeometry().lineRect(block);
}

std::optional<ParagraphInfo> NoteTextView::paragraphAtY(qreal y) const
{
    const QPointF scroll = scrollOffset();
    for (const QTextBlock &block :
        textGeometry().blocks(QRect(0, int(std::floor(y)), viewport()->width(), 1))) {
        // The layout gives bounds in document coordinates, while y is in the viewport's. The
        // bottom edge is excluded, so a y on the border of two touching paragraphs belongs to the
        // lower one.
        const QRectF bounds = document()->documentLayout()->blockBoundingRect(block).translated(-scroll);
        if (bounds.top() <= y && y < bounds.bottom())
            return paragraph(block);
    }
    return std::nullopt;
}

std::optional<ParagraphInfo> NoteTextView::checkboxHit(QPointF point) const
{
    const qreal h = NoteTextGeometry::baseLineHeight();
    // The clickable area reaches h + 2 below the top of the line, so the band looks that far above
    // the point. With h at 20 and y at 100 it covers rows 78 to 100.
    const QRect band(0, int(std::floor(point.y() - h - 2)), viewport()->width(), int(std::ceil(h + 3)));
    for (const ParagraphInfo &paragraph : paragraphs(band)) {
        if (paragraph.block.kind() != BlockKind::checklist)
            continue;
        const std::optional<QRectF> line = lineFragmentRect(paragraph);
        // The area spans the padding and the list indent beside the first line, so a click on the
        // item's text is no hit.
        if (line
            && NoteTextGeometry::directed(
                QRectF(line->left(), line->top(),
                    NoteTextGeometry::lineFragmentPadding + EditorStyle::listIndent, h + 2),
                *line, directionOf(paragraph))
                   .contains(point))
            return paragraph;
    }
    return std::nullopt;
}

// Empty unless the paragraph is a checklist item with a due date and its line can be located.
std::optional<QRectF> NoteTextView::dueBadgeRect(const ParagraphInfo &paragraph) const
{
    if (paragraph.block.kind() != BlockKind::checklist || !paragraph.block.dueDate())
        return std::nullopt;
    const std::optional<QRectF> line = lineFragmentRect(paragraph);
    return line ? textGeometry().badgeRect(*paragraph.block.dueDate(), *line, directionOf(paragraph))
                : std::optional<QRectF>();
}

std::optional<ParagraphInfo> NoteTextView::dueBadgeHit(QPointF point) const
{
    const qreal h = NoteTextGeometry::baseLineHeight();
    const QRect band(0, int(std::floor(point.y() - h)), viewport()->width(), int(std::ceil(h + 1)));
    for (const ParagraphInfo &paragraph : paragraphs(band)) {
        const std::optional<QRectF> badge = dueBadgeRect(paragraph);
        if (badge && badge->contains(point))
            return paragraph;
    }
    return std::nullopt;
}

// Painting -------------------------------------------------------------------------------------

void NoteTextView::paintEvent(QPaintEvent *event)
{
    // The base class paints the text first; the markers then go on top of it.
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    textGeometry().drawMarkers(painter, event->rect(), appearanceOf(palette()));
}
