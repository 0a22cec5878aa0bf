// List markers, checkboxes and due-date badges: painted by the view into the indent of list
// paragraphs and the room at the end of checklist lines with a due date, and found again by the
// same geometry when clicked.
#include "editor/DueDateLabel.h"
#include "editor/EditorStyle.h"
#include "editor/NoteTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextBlock>
#include <QTextLayout>

namespace {

constexpr qreal checkboxSize = 14;
constexpr qreal badgeMaximumWidth = 80;

const QFont &markerNumberFont()
{
    static const QFont font = [] {
        QFont result = EditorStyle::fontTable()[0];
        result.setPixelSize(13);
        result.setWeight(QFont::Normal);
        return result;
    }();
    return font;
}

const QFont &dueBadgeFont()
{
    static const QFont font = [] {
        QFont result = EditorStyle::fontTable()[0];
        result.setPixelSize(11);
        result.setWeight(QFont::Medium);
        return result;
    }();
    return font;
}

// Labels repeat on every paint: their widths are measured once.
qreal badgeLabelWidth(const QString &label)
{
    static QHash<QString, qreal> widths;
    const auto known = widths.constFind(label);
    if (known != widths.constEnd())
        return *known;
    if (widths.size() > 4096)
        widths.clear();
    return *widths.insert(label, QFontMetricsF(dueBadgeFont()).horizontalAdvance(label));
}

BlockKind kindOf(const QTextBlock &block)
{
    const int index = block.blockFormat().intProperty(EditorStyle::blockKindProperty);
    return index >= 0 && index < int(allBlockKinds.size()) ? allBlockKinds[index] : BlockKind::paragraph;
}

// The number of a numbered paragraph: its place in the run of numbered paragraphs it ends.
int listNumber(QTextBlock block)
{
    int number = 0;
    for (; block.isValid() && kindOf(block) == BlockKind::numbered; block = block.previous())
        ++number;
    return number;
}

} // namespace

qreal NoteTextView::baseLineHeight() const
{
    static const qreal height = std::ceil(QFontMetricsF(EditorStyle::fontTable()[0]).lineSpacing());
    return height;
}

// Geometry -------------------------------------------------------------------------------------

std::optional<QRectF> NoteTextView::lineFragmentRect(const ParagraphInfo &paragraph) const
{
    if (paragraph.range.location < 0 || paragraph.range.location > textLength())
        return std::nullopt;
    const QTextBlock block = document()->findBlock(paragraph.range.location);
    if (!block.isValid() || block.position() != paragraph.range.location)
        return std::nullopt;
    // Asking for the block's place lays out what comes before it.
    const QRectF bounds = document()->documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0 || bounds.isNull())
        return std::nullopt;
    const QTextLine line = layout->lineAt(0);
    const QPointF scroll = scrollOffset();
    return QRectF(textContainerInset - scroll.x(), layout->position().y() + line.y() - scroll.y(),
        viewport()->width() - 2 * textContainerInset, line.height() + EditorStyle::lineSpacing);
}

std::optional<ParagraphInfo> NoteTextView::paragraphAtY(qreal y) const
{
    const QPointF scroll = scrollOffset();
    for (const QTextBlock &block : blocks(QRect(0, int(std::floor(y)), viewport()->width(), 1))) {
        const QRectF bounds = document()->documentLayout()->blockBoundingRect(block).translated(-scroll);
        if (bounds.top() <= y && y < bounds.bottom())
            return paragraph(block);
    }
    return std::nullopt;
}

std::optional<ParagraphInfo> NoteTextView::checkboxHit(QPointF point) const
{
    const qreal h = baseLineHeight();
    const QRect band(0, int(std::floor(point.y() - h - 2)), viewport()->width(), int(std::ceil(h + 3)));
    for (const ParagraphInfo &paragraph : paragraphs(band)) {
        if (paragraph.block.kind() != BlockKind::checklist)
            continue;
        const std::optional<QRectF> line = lineFragmentRect(paragraph);
        if (line
            && QRectF(line->left(), line->top(), lineFragmentPadding + EditorStyle::listIndent, h + 2)
                   .contains(point))
            return paragraph;
    }
    return std::nullopt;
}

std::optional<QRectF> NoteTextView::dueBadgeRect(const ParagraphInfo &paragraph) const
{
    const std::optional<Timestamp> due = paragraph.block.dueDate();
    if (paragraph.block.kind() != BlockKind::checklist || !due)
        return std::nullopt;
    const std::optional<QRectF> line = lineFragmentRect(paragraph);
    if (!line)
        return std::nullopt;
    const qreal width = std::min(badgeMaximumWidth, std::ceil(badgeLabelWidth(dueDateLabel(*due)) + 12));
    const qreal right = viewport()->width() - textContainerInset - lineFragmentPadding;
    return QRectF(right - width, line->top() + 1, width, baseLineHeight() - 2);
}

std::optional<ParagraphInfo> NoteTextView::dueBadgeHit(QPointF point) const
{
    const qreal h = baseLineHeight();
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
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    drawMarkers(painter, event->rect());
}

void NoteTextView::drawMarkers(QPainter &painter, const QRect &area) const
{
    const QList<QTextBlock> shown = blocks(area);
    if (shown.isEmpty())
        return;
    const Appearance appearance = appearanceOf(palette());
    const QColor iconColor = EditorStyle::iconColor().resolved(appearance);
    const qreal h = baseLineHeight();
    const qreal p = lineFragmentPadding;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Numbers count the numbered paragraphs before the first one shown, on screen or not.
    int number = listNumber(shown.first().previous());
    for (const QTextBlock &block : shown) {
        const BlockKind kind = kindOf(block);
        number = kind == BlockKind::numbered ? number + 1 : 0;
        if (kind == BlockKind::paragraph)
            continue;
        const ParagraphInfo info = paragraph(block);
        const std::optional<QRectF> line = lineFragmentRect(info);
        if (!line || !QRectF(0, line->top(), viewport()->width(), h + 2).intersects(area))
            continue;
        const QRectF l = *line;
        switch (kind) {
        case BlockKind::bullet:
            painter.setFont(EditorStyle::fontTable()[0]);
            painter.setPen(iconColor);
            painter.drawText(QRectF(l.left() + p + 6, l.top(), EditorStyle::listIndent, h),
                Qt::AlignLeft | Qt::AlignTop, QStringLiteral("\u2022"));
            break;
        case BlockKind::numbered: {
            const QString text = QString::number(number) + u'.';
            const QFontMetricsF metrics(markerNumberFont());
            const QSizeF size(metrics.horizontalAdvance(text), metrics.height());
            const qreal x = std::max(l.left() + p + EditorStyle::listIndent - 5 - size.width(), l.left() + 1);
            painter.setFont(markerNumberFont());
            painter.setPen(iconColor);
            painter.drawText(QRectF(QPointF(x, l.top() + (h - size.height()) / 2), size),
                Qt::AlignLeft | Qt::AlignTop, text);
            break;
        }
        case BlockKind::checklist:
            drawCheckbox(painter, info.block.isChecked(),
                QRectF(l.left() + p + 1, l.top() + (h - checkboxSize) / 2 + 0.5, checkboxSize, checkboxSize));
            drawDueBadge(painter, info);
            break;
        case BlockKind::paragraph:
            break;
        }
    }
    painter.restore();
}

void NoteTextView::drawCheckbox(QPainter &painter, bool checked, const QRectF &rect) const
{
    const Appearance appearance = appearanceOf(palette());
    const QColor color = EditorStyle::iconColor().resolved(appearance);
    const QRectF box = rect.adjusted(0.75, 0.75, -0.75, -0.75);
    if (!checked) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(color, 1.25));
        painter.drawRoundedRect(box, 3.5, 3.5);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(box, 3.5, 3.5);
    QPainterPath tick;
    tick.moveTo(rect.left() + 3.6, rect.center().y() + 0.3);
    tick.lineTo(rect.left() + 6, rect.bottom() - 3.9);
    tick.lineTo(rect.right() - 3.4, rect.top() + 4);
    const QColor tickColor
        = isDarkAppearance(appearance) ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(tickColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(tick);
}

void NoteTextView::drawDueBadge(QPainter &painter, const ParagraphInfo &paragraph) const
{
    const std::optional<Timestamp> due = paragraph.block.dueDate();
    const std::optional<QRectF> badge = dueBadgeRect(paragraph);
    if (!due || !badge)
        return;
    const Appearance appearance = appearanceOf(palette());
    const bool overdue = !paragraph.block.isChecked() && *due < Timestamp::now();
    const QColor base
        = (overdue ? EditorStyle::systemRedColor() : EditorStyle::iconColor()).resolved(appearance);
    QColor fill = base;
    fill.setAlphaF(overdue ? 0.16f : 0.1f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(*badge, badge->height() / 2, badge->height() / 2);

    const QFontMetricsF metrics(dueBadgeFont());
    const qreal width = badge->width() - 8;
    const QString label = metrics.elidedText(dueDateLabel(*due), Qt::ElideRight, width);
    const qreal height = metrics.height();
    painter.setFont(dueBadgeFont());
    painter.setPen(paragraph.block.isChecked() ? EditorStyle::dimmedTextColor().resolved(appearance) : base);
    painter.drawText(QRectF(badge->left() + 4, badge->top() + (badge->height() - height) / 2, width, height),
        Qt::AlignCenter, label);
}
