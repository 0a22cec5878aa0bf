/*
 * Paints a checkable button as a track and a knob, taking its on/off state from QAbstractButton
 * and its colours mostly from the palette.
 */
#include "tray/ToggleSwitch.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setFixedSize(trackSize);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the switch, but a click leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = track.height() / 2;
    QColor off = palette().color(QPalette::WindowText);
    off.setAlphaF(0.2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette().color(QPalette::Highlight) : off);
    // Stays set for the knob too.
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobSide = track.height() - 3;
    // At 28 by 16 the track spans 0.5 to 27.5 and the knob is 12 wide, so its left edge is at 2
    // when off and 14 when on.
    const qreal knobLeft = isChecked() ? track.right() - 1.5 - knobSide : track.left() + 1.5;
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(knobLeft, track.top() + 1.5, knobSide, knobSide));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawRoundedRect(track.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
}
