/*
 * Paints the focus ring after the base class has drawn the button, so the button cannot cover it.
 */
#include "tray/FlatButton.h"

#include "windows/FocusRing.h"

FlatButton::FlatButton(const QString &text, QWidget *parent)
    : QPushButton(text, parent)
{
    setFlat(true);
    setAutoDefault(false);
    setFocusPolicy(Qt::TabFocus);
}

void FlatButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (hasFocus())
        FocusRing::paint(*this, rect());
}
