/*
 * Draws a note's colour as a small filled circle, either as a fixed-size widget or, through the
 * static paint(), directly onto another painter.
 */
#include "tray/ColorDot.h"

#include <QPainter>

ColorDot::ColorDot(NoteColor color, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
{
    setFixedSize(diameter, diameter);
}

void ColorDot::setColor(NoteColor color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void ColorDot::paint(QPainter &painter, QPointF topLeft, NoteColor color)
{
    // Saved and restored because the painter may belong to a caller with its own pen and brush.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentColor(color));
    painter.drawEllipse(QRectF(topLeft, QSizeF(diameter, diameter)));
    painter.restore();
}

void ColorDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, QPointF(0, 0), m_color);
}
