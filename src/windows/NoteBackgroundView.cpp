#include "windows/NoteBackgroundView.h"

#include "editor/EditorStyle.h"
#include "model/NotePalette.h"

#include <QChildEvent>
#include <QPainter>
#include <QPen>

namespace {

// The border or the click-through outline, on top of every sibling and never in the way of
// the mouse.
class NoteEdge final : public QWidget {
public:
    explicit NoteEdge(NoteBackgroundView &background)
        : QWidget(&background)
        , m_background(background)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Appearance appearance = appearanceOf(palette());
        if (m_background.isClickThrough()) {
            QPen pen(EditorStyle::iconColor().resolved(appearance), NoteBackgroundView::outlineWidth);
            // Qt measures dashes in pen widths.
            pen.setDashPattern({NoteBackgroundView::outlineDash / NoteBackgroundView::outlineWidth,
                NoteBackgroundView::outlineGap / NoteBackgroundView::outlineWidth});
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            const qreal inset = NoteBackgroundView::outlineInset;
            painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                NoteBackgroundView::outlineCornerRadius, NoteBackgroundView::outlineCornerRadius);
            return;
        }
        QColor border = isDarkAppearance(appearance) ? QColor(Qt::white) : QColor(Qt::black);
        border.setAlphaF(NoteBackgroundView::borderAlpha);
        painter.setPen(QPen(border, NoteBackgroundView::borderWidth));
        painter.setBrush(Qt::NoBrush);
        // The border lies inside the body, as a layer's border does.
        const qreal half = NoteBackgroundView::borderWidth / 2;
        const qreal radius = NoteBackgroundView::cornerRadius - half;
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), radius, radius);
    }

private:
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

void NoteBackgroundView::childEvent(QChildEvent *event)
{
    // Whatever is added later (the format bar) goes under the edge.
    if (event->added() && m_edge && event->child() != m_edge)
        m_edge->raise();
    QWidget::childEvent(event);
}

void NoteBackgroundView::enterEvent(QEnterEvent *)
{
    if (onHoverChange)
        onHoverChange(true);
}

void NoteBackgroundView::leaveEvent(QEvent *)
{
    if (onHoverChange)
        onHoverChange(false);
}
