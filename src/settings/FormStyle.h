#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// The pieces the settings panes and the onboarding share, so that they look alike: texts in
// the smaller secondary styles, and labels led by a tinted symbol.

// An explanation under a control: the callout size, the secondary colour, wrapped onto as
// many lines as it needs.
QLabel *calloutLabel(const QString &text, QWidget *parent);
// A note beside a control: the caption size, the secondary colour, wrapped.
QLabel *captionLabel(const QString &text, QWidget *parent);
// A label of a symbol (symbolImage()) tinted with `color` and a text in the same colour,
// side by side; the text wraps.
QWidget *symbolLabel(const QString &symbol, const QString &text, const QColor &color, QWidget *parent);

// The colours of states the panes show, as hues: texts are drawn in them made readable
// (setTextColor()).
inline const QColor warningColor {0xE6, 0x7E, 0x00};
inline const QColor errorColor {0xD7, 0x26, 0x1E};
inline const QColor allowedColor {0x2E, 0x9D, 0x3A};
