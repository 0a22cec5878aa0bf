#pragma once

#include <QColor>

class QPalette;

// Text colours that read on what they are drawn on. Contrast is the ratio of the relative
// luminances of two colours as WCAG 2 defines it: 1 for alike, 21 for black on white.
class TextContrast {
public:
    // What ordinary text needs, and what only has to be seen (a focus ring, a control's edge).
    static constexpr double text = 4.5;
    static constexpr double graphics = 3;

    static double luminance(const QColor &color);
    static double ratio(const QColor &first, const QColor &second);
    // `color` drawn over `background`, as the one opaque colour it shows.
    static QColor composited(const QColor &color, const QColor &background);
    // `color` on `background`, taken towards black on a light background (white on a dark one) only
    // as far as it must to reach `minimum`: the hue stays, so an orange warning stays orange.
    static QColor readableOn(const QColor &color, const QColor &background, double minimum = text);
    // The one colour of text that matters less: the window's text, softened as far as it stays
    // readable on the window.
    static QColor secondary(const QPalette &palette);

    TextContrast() = delete;
};
