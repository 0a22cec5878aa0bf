/*
 * Paints a rounded, tinted note body and keeps a transparent child, NoteEdge, stacked over the
 * other children to draw the border or the dashed outline. The edge reads the click-through flag
 * when it paints, so setClickThrough() only stores the flag and updates the edge. Resizing keeps
 * the edge as large as the body, and childEvent() raises it again when another child is added.
 * Strips inside the note find the body through their parents and clip themselves to its shape with
 * the static functions.
 */
#include "windows/NoteBackgroundView.h"

#include "editor/EditorStyle.h"
#include "model/NotePalette.h"

#include <QChildEvent>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <list>

namespace {

// The border or the click-through outline, on top of every sibling and never in the way of
// the mouse. It is drawn once per size and look and copied: every paint of a child below it,
// a keystroke's included, paints it again.
class NoteEdge final : public QWidget {
public:
    explicit NoteEdge(NoteBackgroundView &background)
        : QWidget(&background)
        , m_background(background)
    {
        // The edge covers the whole note, so without this it would take the clicks meant for the
        // children below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const Look look {size(), devicePixelRatioF(), m_background.isClickThrough(), ink()};
        const QImage &image = drawn(look);
        QPainter painter(this);
        // Only the band along the edges holds anything: the rest need not be blended.
        const int band = int(std::ceil(NoteBackgroundView::cornerRadius + NoteBackgroundView::outlineInset
            + NoteBackgroundView::outlineWidth));
        const QRect all = rect();
        // The band is ceil(9 + 1 + 1.5) = 12: in a note 300 by 200 the top and bottom strips are
        // 300 by 12 and the sides 12 by 176, so no corner is blended twice.
        const QRect strips[] = {QRect(0, 0, all.width(), band),
            QRect(0, all.height() - band, all.width(), band), QRect(0, band, band, all.height() - 2 * band),
            QRect(all.width() - band, band, band, all.height() - 2 * band)};
        for (const QRect &strip : strips) {
            const QRect part = strip.intersected(event->rect()).intersected(all);
            if (!part.isEmpty())
                painter.drawImage(QRectF(part), image, scaled(QRectF(part), look.ratio));
        }
    }

private:
    // All that the image depends on, and so the cache key: anything new that draw() uses must be
    // added here, or notes that differ in it would share one image.
    struct Look {
        QSize size;
        qreal ratio;
        bool clickThrough;
        QRgb ink;
        bool operator==(const Look &) const = default;
    };

    // Resolved before the lookup, so that a switch between light and dark changes the key rather
    // than finding the old image.
    QRgb ink() const
    {
        const Appearance appearance = appearanceOf(palette());
        if (m_background.isClickThrough())
            return EditorStyle::iconColor().resolved(appearance).rgba();
        QColor border = isDarkAppearance(appearance) ? QColor(Qt::white) : QColor(Qt::black);
        border.setAlphaF(NoteBackgroundView::borderAlpha);
        return border.rgba();
    }

    // drawImage() takes its source rectangle in image pixels: at ratio 2, a part at (0, 12) sized
    // 12 by 50 is read from (0, 24), 24 by 100.
    static QRectF scaled(const QRectF &rect, qreal ratio)
    {
        return QRectF(rect.topLeft() * ratio, rect.size() * ratio);
    }

    // Notes mostly share a size: the last few looks drawn serve the next windows.
    static const QImage &drawn(const Look &look)
    {
        static std::list<std::pair<Look, QImage>> recent;
        constexpr size_t kept = 4;
        const auto found = std::find_if(
            recent.begin(), recent.end(), [&look](const auto &entry) { return entry.first == look; });
        if (found != recent.end()) {
            // Moves the hit to the front, which leaves the least recently used entry last;
            // splice() relinks the node without copying the image.
            recent.splice(recent.begin(), recent, found);
            return recent.front().second;
        }
        recent.emplace_front(look, draw(look));
        if (recent.size() > kept)
            recent.pop_back();
        // The reference holds only until four other looks push this entry out, so it is for use at
        // once, not for keeping.
        return recent.front().second;
    }

    static QImage draw(const Look &look)
    {
        QImage image(look.size * look.ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(look.ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        const QRectF bounds(QPointF(0, 0), QSizeF(look.size));
        if (look.clickThrough) {
            QPen pen(QColor::fromRgba(look.ink), NoteBackgroundView::outlineWidth);
            // Qt measures dashes in pen widths.
            pen.setDashPattern({NoteBackgroundView::outlineDash / NoteBackgroundView::outlineWidth,
                NoteBackgroundView::outlineGap / NoteBackgroundView::outlineWidth});
            // Square or round caps would lengthen each dash by a pen width and narrow the gaps to
            // match; with flat ones, 5 on and 4 off hold.
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            const qreal inset = NoteBackgroundView::outlineInset;
            painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset),
                NoteBackgroundView::outlineCornerRadius, NoteBackgroundView::outlineCornerRadius);
            return image;
        }
        painter.setPen(QPen(QColor::fromRgba(look.ink), NoteBackgroundView::borderWidth));
        // The border lies inside the body, as a layer's border does.
        const qreal half = NoteBackgroundView::borderWidth / 2;
        // Moved in by 0.25, the stroke's centre line needs radius 8.75 for its outer side to
        // follow the body's radius of 9.
        const qreal radius = NoteBackgroundView::cornerRadius - half;
        painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), radius, radius);
        return image;
    }

    const NoteBackgroundView &m_background;
};

} // namespace

NoteBackgroundView::NoteBackgroundView(QWidget *parent)
    : QWidget(parent)
{
    m_edge = new NoteEdge(*this);
    m_edge->setGeometry(rect());
}

void NoteBackgroundView::setNoteColor(NoteColor color)
{
    if (color == m_noteColor)
        return;
    m_noteColor = color;
    update();
}

void NoteBackgroundView::setClickThrough(bool clickThrough)
{
    if (clickThrough == m_isClickThrough)
        return;
    m_isClickThrough = clickThrough;
    m_edge->update();
}

QPainterPath NoteBackgroundView::bodyPath(const QRectF &bounds)
{
    QPainterPath path;
    path.addRoundedRect(bounds, cornerRadius, cornerRadius);
    return path;
}

QPainterPath NoteBackgroundView::bodyPath(const QWidget &descendant)
{
    for (const QWidget *ancestor = descendant.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (const auto *background = qobject_cast<const NoteBackgroundView *>(ancestor)) {
            const QPoint offset = descendant.mapTo(background, QPoint(0, 0));
            // A strip at y 172 in a note 200 high gets the body moved up by 172, so the body's
            // bottom falls at y 28 in the strip's coordinates.
            return bodyPath(QRectF(background->rect())).translated(-offset);
        }
    }
    QPainterPath own;
    own.addRect(QRectF(descendant.rect()));
    return own;
}

void NoteBackgroundView::paintBar(QWidget &strip, NoteColor color)
{
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath area;
    area.addRect(QRectF(strip.rect()));
    painter.fillPath(
        bodyPath(strip).intersected(area), barColor(::palette(color), appearanceOf(strip.palette())));
}

void NoteBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(bodyPath(QRectF(rect())), paletteColor(::palette(m_noteColor), appearanceOf(palette())));
}

void NoteBackgroundView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_edge->setGeometry(rect());
}

void NoteBackgroundView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        update();
    QWidget::changeEvent(event);
}

// While NoteEdge is being constructed, its own arrival comes through here with m_edge still null,
// hence the check.
void NoteBackgroundView::childEvent(QChildEvent *event)
{
    // Whatever is added later (the format bar) goes under the edge.
    if (event->added() && m_edge && event->child() != m_edge)
        m_edge->raise();
    QWidget::childEvent(event);
}

void NoteBackgroundView::enterEvent(QEnterEvent *)
{
    // The callback is optional, and calling an empty std::function throws.
    if (onHoverChange)
        onHoverChange(true);
}

void NoteBackgroundView::leaveEvent(QEvent *)
{
    if (onHoverChange)
        onHoverChange(false);
}
