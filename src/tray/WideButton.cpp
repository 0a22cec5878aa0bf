/*
 * Draws a push button entirely by itself, with one rounded path deciding both what is filled and
 * where a click counts, and the enabled and pressed states deciding the opacity.
 */
#include "tray/WideButton.h"

#include <QPainter>
#include <QPainterPath>

WideButton::WideButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

QSize WideButton::sizeHint() const
{
    // `height` is the class constant 44, not QWidget::height(): a label 100 wide gives 100 + 88 =
    // 188 by 44.
    return QSize(fontMetrics().horizontalAdvance(text()) + 2 * height, height);
}

qreal WideButton::currentOpacity() const
{
    if (!isEnabled())
        return disabledOpacity;
    return isDown() ? pressedOpacity : 1.0;
}

QPainterPath WideButton::shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    return path;
}

bool WideButton::hitButton(const QPoint &position) const
{
    return shape().contains(position);
}

void WideButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(currentOpacity());
    painter.fillPath(shape(), palette().color(QPalette::WindowText));
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        // Inset by half the 2-wide pen, the ring stays within the widget; radius 9 keeps it
        // concentric with the outer 10.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
    }
    painter.setPen(palette().color(QPalette::Base));
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}
