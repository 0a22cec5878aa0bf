#pragma once

#include "model/TextContrast.h"

#include <QColor>

class QWidget;

// Sets the colour a widget draws its text in, as a label, on a button face and in a field, each
// brought to `minimum` contrast with what it stands on, its hue kept.
void setTextColor(QWidget &widget, const QColor &color, double minimum = TextContrast::text);
// Sets the text of a widget in the secondary colour of its palette.
void setSecondaryTextColor(QWidget &widget);
