/*
 * Computes contrast between colours and shifts a colour until it reads on its background.
 * readableOn() flattens transparency first, measures with ratio(), and searches for the smallest
 * sufficient mix; secondary() applies this to the palette's window text.
 */
#include "model/TextContrast.h"

#include <QPalette>
#include <cmath>

namespace {

// Undoes the sRGB transfer curve for a channel from 0 to 1, because luminance is a weighted sum of
// linear light.
double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// Channels are rounded to 8 bits, as the screen shows them.
QColor mixed(const QColor &from, const QColor &to, double amount)
{
    const auto channel = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(
        channel(from.red(), to.red()), channel(from.green(), to.green()), channel(from.blue(), to.blue()));
}

} // namespace

double TextContrast::luminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double TextContrast::ratio(const QColor &first, const QColor &second)
{
    const double a = luminance(first);
    const double b = luminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor TextContrast::composited(const QColor &color, const QColor &background)
{
    const QColor over = color.toRgb();
    return mixed(background.toRgb(), QColor(over.red(), over.green(), over.blue()), over.alphaF());
}

QColor TextContrast::readableOn(const QColor &color, const QColor &background, double minimum)
{
    const QColor shown = composited(color, background);
    // A colour that already reads is returned as given, with its alpha; otherwise the result is
    // opaque.
    if (ratio(shown, background) >= minimum)
        return color;
    const QColor extreme = ratio(Qt::black, background) >= ratio(Qt::white, background) ? QColor(Qt::black)
                                                                                        : QColor(Qt::white);
    // The least mix that reaches the contrast; past the best the background allows there is none.
    double low = 0;
    double high = 1;
    // Sixteen halvings narrow the mix to 1/65536. `high` is either a mix that passed or still 1,
    // so the result is the pure extreme when nothing reaches the minimum.
    for (int step = 0; step < 16; ++step) {
        const double middle = (low + high) / 2;
        (ratio(mixed(shown, extreme, middle), background) >= minimum ? high : low) = middle;
    }
    return mixed(shown, extreme, high);
}

QColor TextContrast::secondary(const QPalette &palette)
{
    const QColor window = palette.color(QPalette::Window);
    QColor ink = palette.color(QPalette::WindowText);
    // Black text on a white window becomes 255 - 255 * 0.6 = 102 per channel, a contrast of about
    // 5.7, and is kept.
    ink.setAlphaF(0.6f);
    return readableOn(composited(ink, window), window);
}
