/*
 * Measures and paints one row of the note list and builds its texts. layout() works out the
 * rectangles from the option's rect and font; paint() takes the note from the NoteListModel and
 * draws into them, with the title and date read through the model, which calls back to
 * displayTitle() and subtitle(). sizeHint() adds up the same constants as layout(), so a change to
 * the vertical spacing has to be made in both.
 */
#include "tray/NoteRow.h"

#include "model/Note.h"
#include "model/NoteColor.h"
#include "tray/ColorDot.h"
#include "tray/NoteListModel.h"
#include "tray/PopoverStyle.h"
#include "tray/RelativeDate.h"
#include "windows/FocusRing.h"
#include "windows/SymbolImage.h"

#include <QPainter>
#include <QStringList>

namespace {

// The inset list: rows keep clear of the list's edges and have rounded highlights.
constexpr qreal inset = 6;
constexpr qreal padding = 8;
constexpr qreal rowMargin = 2;
constexpr qreal spacing = 9;
constexpr qreal lineSpacing = 2;
constexpr qreal badgeSpacing = 6;
constexpr qreal cornerRadius = 6;
constexpr qreal focusRingWidth = 2;

qreal badgePointSize(const QFont &font)
{
    // A font set in pixels reports a point size of -1; the badge is then sized as for 10 points.
    return font.pointSizeF() > 0 ? font.pointSizeF() : 10;
}

void drawBadge(QPainter &painter, const QRectF &rect, const QString &symbol, const QColor &color)
{
    // layout() leaves the rectangle of a badge that is not shown empty, and that is what skips it
    // here.
    if (rect.isEmpty())
        return;
    const QImage image = symbolImage(symbol, rect.height() / 1.25, QFont::Normal);
    if (!image.isNull())
        painter.drawImage(rect, tintedSymbolImage(image, color));
}

} // namespace

QString NoteRow::displayTitle(const Note &note)
{
    const QString title = note.title();
    return title.isEmpty() ? tr("Empty note") : title;
}

QString NoteRow::subtitle(const Note &note, Timestamp now)
{
    return tr("Edited %1").arg(relativeDateText(note.modifiedAt(), now));
}

QString NoteRow::accessibleText(const Note &note, Timestamp now)
{
    QStringList parts {displayName(note.color()), displayTitle(note), subtitle(note, now)};
    if (note.isClickThrough())
        parts << tr("Click-through");
    if (note.isPinned())
        parts << tr("Pinned");
    return parts.join(QStringLiteral(", "));
}

NoteRow::Layout NoteRow::layout(const QStyleOptionViewItem &option, bool clickThrough, bool pinned)
{
    Layout parts;
    const QFontMetricsF titleMetrics(option.font);
    const QFontMetricsF captionMetrics(PopoverStyle::captionFont(option.font));
    parts.background = QRectF(option.rect).adjusted(inset, 1, -inset, -1);
    // The text starts 8 - 2 + 2 = 8 below the background, which itself starts 1 below the row: for
    // a row at 0 the background's top is 1 and the content's 9.
    const QRectF content = parts.background.adjusted(padding, padding - 2 + rowMargin, -padding, 0);
    parts.dot = QRectF(content.left(), content.top() + (titleMetrics.height() - ColorDot::diameter) / 2,
        ColorDot::diameter, ColorDot::diameter);

    // Badges from the right edge: the pin last, click-through before it.
    qreal right = content.right();
    // Each badge taken moves the right edge in for what comes before it. With the edge at 200, a
    // badge of side 12 spans 188 to 200 and leaves the edge at 182.
    const auto takeBadge = [&](qreal side) {
        const QRectF badge(right - side, content.top() + (titleMetrics.height() - side) / 2, side, side);
        right -= side + badgeSpacing;
        return badge;
    };
    if (pinned)
        parts.pinnedBadge
            = takeBadge(symbolImageSide(badgePointSize(PopoverStyle::captionFont(option.font))));
    if (clickThrough)
        parts.clickThroughBadge = takeBadge(symbolImageSide(badgePointSize(option.font)));

    const qreal textLeft = parts.dot.right() + spacing;
    // With no badge the text runs to the content's right edge. In a very narrow row the difference
    // would be negative, so it stops at 0.
    const qreal textWidth = std::max<qreal>(0, right - textLeft);
    parts.title = QRectF(textLeft, content.top(), textWidth, titleMetrics.height());
    parts.subtitle = QRectF(textLeft, parts.title.bottom() + lineSpacing, textWidth, captionMetrics.height());
    return parts;
}

QSize NoteRow::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    const QFontMetricsF titleMetrics(option.font);
    const QFontMetricsF captionMetrics(PopoverStyle::captionFont(option.font));
    // The first 2 is the background's 1 above and 1 below, then come 8 over and 8 under the texts.
    // A title 16 high and a caption of 13 give 2 + 16 + 16 + 2 + 13 = 49. Rounding up keeps
    // fractional font heights from being cut.
    const qreal height
        = 2 + 2 * (padding - 2 + rowMargin) + titleMetrics.height() + lineSpacing + captionMetrics.height();
    return QSize(option.rect.width(), qCeil(height));
}

void NoteRow::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The cast gives null for another kind of model, a proxy included, and the row then stays
    // blank.
    const auto *model = qobject_cast<const NoteListModel *>(index.model());
    const std::shared_ptr<Note> note = model ? model->note(index.row()) : nullptr;
    if (!note)
        return;
    const Layout parts = layout(option, note->isClickThrough(), note->isPinned());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QPalette &palette = option.palette;

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Selection goes before hover: a selected row under the pointer keeps the highlight fill.
    if (selected || option.state.testFlag(QStyle::State_MouseOver)) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(selected ? palette.color(QPalette::Highlight) : PopoverStyle::fieldFill(palette));
        painter->drawRoundedRect(parts.background, cornerRadius, cornerRadius);
    }
    // The row the keyboard is on while the list has it; a selected row shows it by its fill.
    if (option.state.testFlag(QStyle::State_HasFocus) && !selected) {
        // A pen is centred on its path, so the path is pulled in by half the ring's width, 1, to
        // keep the whole ring within the background.
        const qreal half = focusRingWidth / 2;
        painter->setPen(QPen(FocusRing::color(palette), focusRingWidth));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(
            parts.background.adjusted(half, half, -half, -half), cornerRadius, cornerRadius);
    }
    // secondaryColor() works from a palette, so the row's real text and fill colours go into a
    // copy first.
    QPalette textPalette = palette;
    if (selected) {
        textPalette.setColor(QPalette::WindowText, palette.color(QPalette::HighlightedText));
        // The secondary colour is made to read on what the row is filled with.
        textPalette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    } else
        textPalette.setColor(QPalette::WindowText, palette.color(QPalette::Text));
    const QColor primary = textPalette.color(QPalette::WindowText);
    const QColor secondary = PopoverStyle::secondaryColor(textPalette);

    ColorDot::paint(*painter, parts.dot.topLeft(), note->color());

    // Asks the note itself, because the display text falls back to "Empty note" and so does not
    // tell.
    const bool untitled = note->title().isEmpty();
    painter->setFont(option.font);
    painter->setPen(untitled ? secondary : primary);
    const QFontMetricsF titleMetrics(option.font);
    painter->drawText(parts.title, Qt::AlignLeft | Qt::AlignVCenter,
        titleMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, parts.title.width()));

    const QFont caption = PopoverStyle::captionFont(option.font);
    painter->setFont(caption);
    painter->setPen(secondary);
    painter->drawText(parts.subtitle, Qt::AlignLeft | Qt::AlignVCenter,
        QFontMetricsF(caption).elidedText(
            index.data(NoteListModel::SubtitleRole).toString(), Qt::ElideRight, parts.subtitle.width()));

    drawBadge(*painter, parts.clickThroughBadge, QStringLiteral("cursorarrow.rays"), secondary);
    drawBadge(*painter, parts.pinnedBadge, QStringLiteral("pin.fill"), secondary);
    painter->restore();
}
