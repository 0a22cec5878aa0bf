/*
 * Decides between light and dark from the window colour's lightness and turns packed palette
 * values into QColor. Both background functions go through paletteColor(), so the bar follows the
 * note's own background.
 */
#include "model/NotePalette.h"

#include <QPalette>

Appearance appearanceOf(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Active, QPalette::Window);
    // An invalid colour would read as black and count as dark.
    if (!window.isValid())
        return Appearance::light;
    return window.lightness() < 128 ? Appearance::dark : Appearance::light;
}

bool isDarkAppearance(Appearance appearance)
{
    return appearance == Appearance::dark;
}

QColor rgbColor(quint32 rgb)
{
    // 0xFFF2A1 splits into 255, 242 and 161.
    return QColor::fromRgb(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF),
        static_cast<int>(rgb & 0xFF));
}

QColor paletteColor(const NotePalette &palette, Appearance appearance)
{
    return rgbColor(isDarkAppearance(appearance) ? palette.dark : palette.light);
}

QColor barColor(const NotePalette &palette, Appearance appearance)
{
    const QColor base = paletteColor(palette, appearance);
    // Mixing with black keeps the hue and only lowers each channel.
    const float keep = isDarkAppearance(appearance) ? 1.0f - 0.18f : 1.0f - 0.07f;
    // In the dark appearance a channel of 100 becomes about 82.
    return QColor::fromRgbF(base.redF() * keep, base.greenF() * keep, base.blueF() * keep);
}
