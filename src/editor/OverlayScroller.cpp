/*
 * Draws a thumb over the right edge of a scroll area and drives the area's own hidden scroll bar,
 * which holds the position. A change of that bar's value, or the pointer reaching the edge, leads
 * to reveal(), which shows the widget at full opacity; lingerThenFade() then starts a countdown,
 * whose end starts the fade, whose end hides the widget. Hovering or dragging stops the countdown.
 * Painting and dragging both take the thumb's place from thumbRect().
 */
#include "editor/OverlayScroller.h"

#include "model/NotePalette.h"

#include <QAbstractScrollArea>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <cmath>

namespace {

constexpr int thumbWidth = 5;
// Under the pointer the thumb grows, to show that it can be taken.
constexpr int heldThumbWidth = 8;
constexpr int thumbInset = 2;
constexpr int shortestThumb = 24;

} // namespace

OverlayScroller::OverlayScroller(QAbstractScrollArea &area)
    : QWidget(&area)
    , m_viewport(*area.viewport())
    , m_bar(*area.verticalScrollBar())
{
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    hide();
    m_linger.setSingleShot(true);
    m_linger.setInterval(lingerMs);
    connect(&m_linger, &QTimer::timeout, this, [this] { m_fade.start(); });
    m_fade.setStartValue(1.0);
    m_fade.setEndValue(0.0);
    m_fade.setDuration(fadeMs);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_opacity = value.toReal();
        update();
    });
    // The finished signal comes only when the fade has run to its end, so the stop() in reveal()
    // does not hide the bar.
    connect(&m_fade, &QVariantAnimation::finished, this, &QWidget::hide);
    connect(&m_bar, &QScrollBar::valueChanged, this, &OverlayScroller::reveal);
    connect(&m_bar, &QScrollBar::rangeChanged, this, [this] {
        if (isScrollable())
            update();
        else
            hide();
    });
    m_viewport.installEventFilter(this);
}

bool OverlayScroller::isScrollable() const
{
    return m_bar.maximum() > m_bar.minimum();
}

void OverlayScroller::reveal()
{
    if (!isScrollable()) {
        hide();
        return;
    }
    // The fade must stop before the opacity is set, or its next step would overwrite it.
    m_fade.stop();
    m_opacity = 1;
    if (isHidden()) {
        place();
        show();
        raise();
    }
    update();
    lingerThenFade();
}

void OverlayScroller::lingerThenFade()
{
    if (m_hovered || m_dragOffset)
        m_linger.stop();
    else
        m_linger.start();
}

void OverlayScroller::place()
{
    const QRect viewport = m_viewport.geometry();
    // QRect::right() is the last column inside, hence the + 1: a viewport 400 wide at x 0 puts the
    // 12 wide strip at 388.
    setGeometry(viewport.right() + 1 - stripWidth, viewport.top(), stripWidth, viewport.height());
}

QRect OverlayScroller::thumbRect() const
{
    const int range = m_bar.maximum() - m_bar.minimum();
    if (range <= 0)
        return {};
    // With a height and page step of 400 and a range of 1200, the thumb is 400 * 400 / 1600 = 100
    // long. The height is the outer limit, so a very low area gets a thumb no longer than itself.
    const int length = std::min(
        std::max(int(qint64(height()) * m_bar.pageStep() / (range + m_bar.pageStep())), shortestThumb),
        height());
    // The thumb travels height minus length: at value 600 of 1200 that is 300 / 2 = 150, and at
    // the maximum its end meets the bottom.
    const int top = int(std::lround(double(height() - length) * (m_bar.value() - m_bar.minimum()) / range));
    const int breadth = m_hovered || m_dragOffset ? heldThumbWidth : thumbWidth;
    return QRect(width() - thumbInset - breadth, top, breadth, length);
}

void OverlayScroller::setHovered(bool hovered)
{
    // Only a change may go on, or each move of the pointer elsewhere in the text would restart the
    // countdown.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    if (hovered)
        reveal();
    else
        lingerThenFade();
    update();
}

// Whether the pointer is on the bar follows from where the text sees it too: the bar shows up
// under a resting pointer, which Qt does not always tell it of.
bool OverlayScroller::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_viewport) {
        switch (event->type()) {
        case QEvent::Resize:
            place();
            break;
        case QEvent::MouseMove:
            setHovered(static_cast<QMouseEvent *>(event)->position().x() >= m_viewport.width() - stripWidth
                && isScrollable());
            break;
        case QEvent::Leave:
            setHovered(false);
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayScroller::paintEvent(QPaintEvent *)
{
    const QRect thumb = thumbRect();
    if (thumb.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    // Dark over a light note, light over a dark one.
    const bool dark = isDarkAppearance(appearanceOf(palette()));
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark ? QColor::fromRgbF(1, 1, 1, 0.5f) : QColor::fromRgbF(0, 0, 0, 0.38f));
    const qreal radius = thumb.width() / 2.0;
    painter.drawRoundedRect(QRectF(thumb), radius, radius);
}

void OverlayScroller::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void OverlayScroller::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(false);
}

void OverlayScroller::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QRect thumb = thumbRect();
    const int y = int(event->position().y());
    // Only the height of the press counts, since the thumb's own centre is used for x.
    if (thumb.contains(thumb.center().x(), y)) {
        m_dragOffset = y - thumb.top();
        update();
    } else {
        m_bar.triggerAction(y < thumb.top() ? QScrollBar::SliderPageStepSub : QScrollBar::SliderPageStepAdd);
    }
    lingerThenFade();
}

void OverlayScroller::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragOffset) {
        setHovered(true);
        return;
    }
    const int range = m_bar.maximum() - m_bar.minimum();
    const int travel = height() - thumbRect().height();
    if (travel <= 0)
        return;
    const int top = int(event->position().y()) - *m_dragOffset;
    // The reverse of thumbRect(): top 150 of 300 travel gives 600 of 1200. A drag past either end
    // is held in range by setValue().
    m_bar.setValue(m_bar.minimum() + int(std::lround(double(top) * range / travel)));
}

void OverlayScroller::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragOffset)
        return QWidget::mouseReleaseEvent(event);
    m_dragOffset.reset();
    update();
    lingerThenFade();
}
