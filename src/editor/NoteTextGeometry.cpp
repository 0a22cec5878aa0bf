// Where a note's text and its markers stand in an area that shows it from a scroll offset, and
// the painting of the markers: the editor's viewport and the drawing of a note without its editor
// place and paint alike.
#include "editor/NoteTextGeometry.h"

#include "editor/DocumentTextBridge.h"
#include "editor/DueDateLabel.h"
#include "editor/EditorStyle.h"
#include "editor/LongParagraphs.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStaticText>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

namespace {

constexpr qreal checkboxSize = 14;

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
        // Ten and a half rounded down: a date with its time fits the badge only so.
        result.setPixelSize(10);
        result.setWeight(QFont::Medium);
        return result;
    }();
    return font;
}

// Marker texts repeat on every paint; each is laid out once per font. The fonts are made once, so
// each is known by its address.
const QStaticText &markerText(const QString &text, const QFont &font)
{
    static QHash<std::pair<const QFont *, QString>, QStaticText> texts;
    const std::pair<const QFont *, QString> key(&font, text);
    const auto known = texts.constFind(key);
    if (known != texts.constEnd())
        return *known;
    if (texts.size() > 4096)
        texts.clear();
    QStaticText laidOut(text);
    laidOut.setTextFormat(Qt::PlainText);
    laidOut.setPerformanceHint(QStaticText::AggressiveCaching);
    laidOut.prepare(QTransform(), font);
    return *texts.insert(key, laidOut);
}

qreal badgeLabelWidth(const QString &label)
{
    return markerText(label, dueBadgeFont()).size().width();
}

// What fits of a label into its badge: a badge only cuts a label too wide for its widest form.
QString badgeText(const QString &label, qreal room)
{
    static QHash<QString, QString> cut;
    if (badgeLabelWidth(label) <= room)
        return label;
    const auto known = cut.constFind(label);
    if (known != cut.constEnd())
        return *known;
    if (cut.size() > 4096)
        cut.clear();
    return *cut.insert(label, QFontMetricsF(dueBadgeFont()).elidedText(label, Qt::ElideRight, room));
}

// A badge's label: the month by name where that fits, else as digits, cut only if still too wide.
QString badgeLabel(Timestamp due)
{
    constexpr qreal room = EditorStyle::dueBadgeMaximumWidth - 8;
    const QString named = dueDateLabel(due);
    if (badgeLabelWidth(named) <= room)
        return named;
    return badgeText(dueDateLabel(due, DueDateLabelForm::numeric), room);
}

void drawMarkerText(QPainter &painter, const QPointF &topLeft, const QString &text, const QFont &font)
{
    painter.setFont(font);
    painter.drawStaticText(topLeft, markerText(text, font));
}

// Checkboxes and badges look alike on many lines and on every paint: on a raster each look is
// painted once into a pixmap and copied from then on, the place within a pixel being part of the
// look. Other devices (print, PDF) get the shapes themselves.
template <typename Paint>
void drawCached(QPainter &painter, const QRectF &rect, const QString &look, const Paint &paint)
{
    const QTransform &transform = painter.worldTransform();
    if (painter.paintEngine()->type() != QPaintEngine::Raster || transform.type() > QTransform::TxTranslate) {
        paint(painter, rect);
        return;
    }
    // A pixel of room on every side for the edges' smoothing.
    constexpr qreal room = 1;
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QPointF place = transform.map(rect.topLeft());
    const QPointF fraction(place.x() - std::floor(place.x()), place.y() - std::floor(place.y()));
    const QString key = QStringLiteral("lumivane-marker|%1|%2|%3|%4|%5|%6")
                            .arg(look)
                            .arg(rect.width())
                            .arg(rect.height())
                            .arg(std::round(fraction.x() * 8))
                            .arg(std::round(fraction.y() * 8))
                            .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap(int(std::ceil((rect.width() + 1 + 2 * room) * ratio)),
            int(std::ceil((rect.height() + 1 + 2 * room) * ratio)));
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter cache(&pixmap);
        cache.setRenderHints(painter.renderHints());
        paint(cache, QRectF(fraction + QPointF(room, room), rect.size()));
        cache.end();
        QPixmapCache::insert(key, pixmap);
    }
    painter.drawPixmap(rect.topLeft() - fraction - QPointF(room, room), pixmap);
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
        number += LongParagraphs::joinsPrevious(block) ? 0 : 1;
    return number;
}

} // namespace
NoteTextGeometry::NoteTextGeometry(const QTextDocument &text, QPointF scroll, int width)
    : m_text(text)
    , m_scroll(scroll)
    , m_width(width)
{ }

void NoteTextGeometry::prepare(QTextDocument &text)
{
    QTextFrameFormat frame = text.rootFrame()->frameFormat();
    frame.setLeftMargin(textContainerInset + lineFragmentPadding);
    frame.setRightMargin(textContainerInset + lineFragmentPadding);
    frame.setTopMargin(verticalTextMargin);
    frame.setBottomMargin(verticalTextMargin);
    text.rootFrame()->setFrameFormat(frame);
}

qreal NoteTextGeometry::baseLineHeight()
{
    static const qreal height = std::ceil(QFontMetricsF(EditorStyle::fontTable()[0]).lineSpacing());
    return height;
}
QList<QTextBlock> NoteTextGeometry::blocks(const QRect &area) const
{
    const QRectF shown = QRectF(area).translated(m_scroll);
    QAbstractTextDocumentLayout *layout = m_text.documentLayout();
    QList<QTextBlock> result;
    for (QTextBlock block = firstBlockReaching(shown.top()); block.isValid(); block = block.next()) {
        const QRectF bounds = layout->blockBoundingRect(block);
        if (bounds.top() >= shown.bottom())
            break;
        if (bounds.bottom() > shown.top())
            result.append(block);
    }
    return result;
}

// Qt's hit test walks the paragraphs from the top, which a paint of a long note pays for every
// time. Laid-out paragraphs stand one below the other in text order, and Qt lays a text out from
// its start, so a binary search over them finds the first one that reaches below y; a paragraph
// not laid out yet counts as below.
QTextBlock NoteTextGeometry::firstBlockReaching(qreal y) const
{
    const QAbstractTextDocumentLayout *layout = m_text.documentLayout();
    const auto isAbove = [&](const QTextBlock &block) {
        const QTextLayout *lines = block.layout();
        return lines && lines->lineCount() > 0 && layout->blockBoundingRect(block).bottom() <= y;
    };
    int low = 0;
    int high = m_text.blockCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (isAbove(m_text.findBlockByNumber(middle)))
            low = middle + 1;
        else
            high = middle;
    }
    return m_text.findBlockByNumber(low);
}

std::optional<QRectF> NoteTextGeometry::lineRect(const QTextBlock &block) const
{
    // Asking for the block's place lays out what comes before it.
    const QRectF bounds = m_text.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() == 0 || bounds.isNull())
        return std::nullopt;
    const QTextLine line = layout->lineAt(0);
    return QRectF(textContainerInset - m_scroll.x(), layout->position().y() + line.y() - m_scroll.y(),
        m_width - 2 * textContainerInset, line.height() + EditorStyle::lineSpacing);
}
QRectF NoteTextGeometry::directed(const QRectF &rect, const QRectF &line, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return rect;
    return QRectF(line.left() + line.right() - rect.right(), rect.top(), rect.width(), rect.height());
}

QRectF NoteTextGeometry::badgeRect(Timestamp due, const QRectF &line, Qt::LayoutDirection direction) const
{
    const qreal width
        = std::min(EditorStyle::dueBadgeMaximumWidth, std::ceil(badgeLabelWidth(badgeLabel(due)) + 12));
    const qreal right = m_width - textContainerInset - lineFragmentPadding;
    return directed(QRectF(right - width, line.top() + 1, width, baseLineHeight() - 2), line, direction);
}
// Painting -------------------------------------------------------------------------------------

void NoteTextGeometry::drawMarkers(QPainter &painter, const QRect &area, Appearance appearance) const
{
    const QList<QTextBlock> shown = blocks(area);
    if (shown.isEmpty())
        return;
    const QColor iconColor = EditorStyle::iconColor().resolved(appearance);
    const qreal h = baseLineHeight();
    const qreal p = lineFragmentPadding;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Numbers count the numbered paragraphs before the first one shown, on screen or not.
    int number = listNumber(shown.first().previous());
    for (const QTextBlock &block : shown) {
        // The pieces of a long paragraph show its marker once, at its start.
        if (LongParagraphs::joinsPrevious(block))
            continue;
        const BlockKind kind = kindOf(block);
        number = kind == BlockKind::numbered ? number + 1 : 0;
        if (kind == BlockKind::paragraph)
            continue;
        const std::optional<QRectF> line = lineRect(block);
        if (!line || !QRectF(0, line->top(), m_width, h + 2).intersects(area))
            continue;
        const QRectF l = *line;
        const Qt::LayoutDirection direction = block.textDirection();
        const auto place = [&](QPointF topLeft, QSizeF size) {
            return directed(QRectF(topLeft, size), l, direction).topLeft();
        };
        switch (kind) {
        case BlockKind::bullet: {
            const QString bullet = QStringLiteral("\u2022");
            const QFont &font = EditorStyle::fontTable()[0];
            painter.setPen(iconColor);
            drawMarkerText(painter,
                place(QPointF(l.left() + p + 6, l.top()), markerText(bullet, font).size()), bullet, font);
            break;
        }
        case BlockKind::numbered: {
            const QString text = QString::number(number) + u'.';
            const QSizeF size = markerText(text, markerNumberFont()).size();
            const qreal x = std::max(l.left() + p + EditorStyle::listIndent - 5 - size.width(), l.left() + 1);
            painter.setPen(iconColor);
            drawMarkerText(painter, place(QPointF(x, l.top() + (h - size.height()) / 2), size), text,
                markerNumberFont());
            break;
        }
        case BlockKind::checklist: {
            const BlockAttribute item = DocumentTextBridge::attribute(block);
            drawCheckbox(painter, item.isChecked(),
                directed(QRectF(l.left() + p + 1, l.top() + (h - checkboxSize) / 2 + 0.5, checkboxSize,
                             checkboxSize),
                    l, direction),
                appearance);
            drawDueBadge(painter, item, l, direction, appearance);
            break;
        }
        case BlockKind::paragraph:
            break;
        }
    }
    painter.restore();
}
void NoteTextGeometry::drawCheckbox(
    QPainter &painter, bool checked, const QRectF &rect, Appearance appearance) const
{
    const QColor color = EditorStyle::iconColor().resolved(appearance);
    const QColor tickColor
        = isDarkAppearance(appearance) ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white);
    const QString look = QStringLiteral("box|%1|%2|%3").arg(checked).arg(color.rgba()).arg(tickColor.rgba());
    drawCached(painter, rect, look, [&](QPainter &to, const QRectF &at) {
        const QRectF box = at.adjusted(0.75, 0.75, -0.75, -0.75);
        if (!checked) {
            to.setBrush(Qt::NoBrush);
            to.setPen(QPen(color, 1.25));
            to.drawRoundedRect(box, 3.5, 3.5);
            return;
        }
        to.setPen(Qt::NoPen);
        to.setBrush(color);
        to.drawRoundedRect(box, 3.5, 3.5);
        QPainterPath tick;
        tick.moveTo(at.left() + 3.6, at.center().y() + 0.3);
        tick.lineTo(at.left() + 6, at.bottom() - 3.9);
        tick.lineTo(at.right() - 3.4, at.top() + 4);
        to.setBrush(Qt::NoBrush);
        to.setPen(QPen(tickColor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        to.drawPath(tick);
    });
}
void NoteTextGeometry::drawDueBadge(QPainter &painter, const BlockAttribute &item, const QRectF &line,
    Qt::LayoutDirection direction, Appearance appearance) const
{
    const std::optional<Timestamp> due = item.dueDate();
    if (!due)
        return;
    const QRectF badge = badgeRect(*due, line, direction);
    const bool overdue = !item.isChecked() && *due < Timestamp::now();
    const QColor base
        = (overdue ? EditorStyle::systemRedColor() : EditorStyle::iconColor()).resolved(appearance);
    QColor fill = base;
    fill.setAlphaF(overdue ? 0.16f : 0.1f);
    const QString label = badgeLabel(*due);
    const QColor textColor = item.isChecked() ? EditorStyle::dimmedTextColor().resolved(appearance) : base;
    const QString look = QStringLiteral("badge|%1|%2|%3").arg(label).arg(fill.rgba()).arg(textColor.rgba());
    drawCached(painter, badge, look, [&](QPainter &to, const QRectF &at) {
        to.setPen(Qt::NoPen);
        to.setBrush(fill);
        to.drawRoundedRect(at, at.height() / 2, at.height() / 2);
        const QSizeF size = markerText(label, dueBadgeFont()).size();
        to.setPen(textColor);
        drawMarkerText(to,
            QPointF(at.center().x() - size.width() / 2, at.top() + (at.height() - size.height()) / 2), label,
            dueBadgeFont());
    });
}
