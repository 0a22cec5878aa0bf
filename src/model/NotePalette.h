#pragma once

#include <QColor>
#include <QtGlobal>

class QPalette;

// Whether a surface is drawn for a light or a dark desktop theme.
enum class Appearance { light, dark };

// The dark appearance is the one whose window background is dark. A palette without a window
// colour counts as light.
Appearance appearanceOf(const QPalette &palette);
bool isDarkAppearance(Appearance appearance);

// The three 24-bit sRGB values (#RRGGBB in the low bits) of one note colour.
struct NotePalette {
    quint32 light = 0;
    quint32 dark = 0;
    quint32 accent = 0;

    friend constexpr bool operator==(const NotePalette &, const NotePalette &) = default;
};

// An opaque sRGB colour from a #RRGGBB value.
QColor rgbColor(quint32 rgb);
// The note's background.
QColor paletteColor(const NotePalette &palette, Appearance appearance);
// The background of the note's header and format bar: the note's background darkened.
QColor barColor(const NotePalette &palette, Appearance appearance);
