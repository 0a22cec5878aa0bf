/*
 * Paints a widget as two solid vertical halves that together cover its whole area.
 */
#include "privacy/ProbeView.h"

#include <QPainter>

ProbeView::ProbeView(Components left, Components right, QWidget *parent)
    : QWidget(parent)
    , m_left(QColor::fromRgb(left[0], left[1], left[2]))
    , m_right(QColor::fromRgb(right[0], right[1], right[2]))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void ProbeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // With an odd width the right half takes the extra pixel: 101 splits into 50 and 51.
    const int middle = width() / 2;
    painter.fillRect(QRect(0, 0, middle, height()), m_left);
    painter.fillRect(QRect(middle, 0, width() - middle, height()), m_right);
}
