/*
 * Draws the ordinary tool button first, then the focus ring over it while focused.
 */
#include "windows/RingedToolButton.h"

#include "windows/FocusRing.h"

RingedToolButton::RingedToolButton(QWidget *parent)
    : QToolButton(parent)
{ }

void RingedToolButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    if (hasFocus())
        FocusRing::paint(*this, rect());
}
