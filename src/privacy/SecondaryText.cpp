/*
 * Sets up a wrapping label whose font is its starting size times 0.92 for a callout, otherwise
 * 0.85.
 */
#include "privacy/SecondaryText.h"

#include "shell/TextColor.h"

SecondaryText::SecondaryText(const QString &text, Size size, QWidget *parent)
    : QLabel(text, parent)
{
    setWordWrap(true);
    setSecondaryTextColor(*this);
    QFont smaller = font();
    smaller.setPointSizeF(smaller.pointSizeF() * (size == Size::callout ? 0.92 : 0.85));
    setFont(smaller);
}
