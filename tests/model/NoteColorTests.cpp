/*
 * Checks the fixed table of note colours, the colours derived from it, and how a window palette is
 * judged light or dark. The expected table repeats the real values, so a change of colour, name or
 * order has to be made in both places. Derived colours are compared channel by channel with a
 * small tolerance.
 */
#include "model/NoteColor.h"

#include <QPalette>
#include <gtest/gtest.h>

namespace {

// Each channel of `color` within half a step of 8 bits from `rgb` scaled by `factor`.
void expectScaled(const QColor &color, quint32 rgb, double factor, const char *what)
{
    // Splits 0xRRGGBB into its bytes: 0xFFF2A1 gives 255, 242 and 161.
    const double channels[] = {double((rgb >> 16) & 0xFF), double((rgb >> 8) & 0xFF), double(rgb & 0xFF)};
    const double actual[] = {color.redF(), color.greenF(), color.blueF()};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i] * 255.0, channels[i] * factor, 0.5) << what << " channel " << i;
    EXPECT_EQ(color.alphaF(), 1.0) << what;
    // QColor's == also compares the spec, so the same shade held as HSV would not be equal.
    EXPECT_EQ(color.spec(), QColor::Rgb) << what;
}

} // namespace

TEST(NoteColor, RawValuesAndPalettesInMenuOrder)
{
    struct Case {
        NoteColor color;
        const char *raw;
        const char *name;
        NotePalette palette;
    };
    const Case cases[] = {
        {NoteColor::yellow, "yellow", "Yellow", {0xFFF2A1, 0x5A4E1C, 0xF5C518}},
        {NoteColor::pink, "pink", "Pink", {0xFFD4E1, 0x5C2D3C, 0xF2789F}},
        {NoteColor::blue, "blue", "Blue", {0xCFE6FF, 0x1E3B58, 0x4A9BF0}},
        {NoteColor::green, "green", "Green", {0xD5F3C6, 0x29492A, 0x5CBF5A}},
        {NoteColor::purple, "purple", "Purple", {0xE4DAFF, 0x3D3160, 0x9B7BEA}},
        {NoteColor::gray, "gray", "Gray", {0xEDEDEF, 0x3A3A3D, 0x9A9AA0}},
    };
    // Must hold before the loop, which uses one index for both arrays.
    ASSERT_EQ(std::size(cases), allNoteColors.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        EXPECT_EQ(allNoteColors[i], c.color) << c.raw;
        EXPECT_EQ(rawValue(c.color), QLatin1StringView(c.raw));
        EXPECT_EQ(noteColorFromRawValue(QLatin1StringView(c.raw).toString()), c.color);
        EXPECT_EQ(displayName(c.color), QLatin1StringView(c.name));
        EXPECT_EQ(palette(c.color), c.palette) << c.raw;
        // QColor(QRgb) ignores the alpha bits, so a value without them still gives an opaque
        // colour.
        EXPECT_EQ(accentColor(c.color), QColor(QRgb(c.palette.accent))) << c.raw;
    }
    // Raw values match exactly: other case, other spelling, a leading space or an empty string
    // gives no colour.
    for (const QString &unknown : {QStringLiteral("Yellow"), QStringLiteral("grey"), QStringLiteral(" blue"),
             QStringLiteral("GRAY"), QString()})
        EXPECT_FALSE(noteColorFromRawValue(unknown)) << unknown.toStdString();
}

// Bars scale each channel by 0.93 in light and 0.82 in dark: the light red 255 becomes about 237,
// the dark red 90 about 74.
TEST(NotePalette, BackgroundsFollowTheAppearanceAndBarsAreDarker)
{
    const NotePalette yellow = palette(NoteColor::yellow);
    expectScaled(paletteColor(yellow, Appearance::light), 0xFFF2A1, 1.0, "light background");
    expectScaled(paletteColor(yellow, Appearance::dark), 0x5A4E1C, 1.0, "dark background");
    expectScaled(barColor(yellow, Appearance::light), 0xFFF2A1, 0.93, "light bar");
    expectScaled(barColor(yellow, Appearance::dark), 0x5A4E1C, 0.82, "dark bar");
    EXPECT_EQ(paletteColor(yellow, Appearance::light), QColor(0xFF, 0xF2, 0xA1));
}

TEST(NotePalette, AppearanceComesFromTheWindowColour)
{
    struct Case {
        QColor window;
        Appearance appearance;
    };
    // The blue (0x20, 0x40, 0xA0) is dark although its blue channel is above half, so one bright
    // channel isn't enough for light.
    const Case cases[] = {
        {QColor(0xEF, 0xEF, 0xEF), Appearance::light}, {QColor(0x2A, 0x2E, 0x32), Appearance::dark},
        {QColor(0x20, 0x40, 0xA0), Appearance::dark}, {Qt::white, Appearance::light},
        {Qt::black, Appearance::dark}, {QColor(), Appearance::light}, // no usable colour counts as light
    };
    for (const Case &c : cases) {
        QPalette palette;
        // Without a colour group this sets the active, inactive and disabled window colours alike.
        palette.setColor(QPalette::Window, c.window);
        EXPECT_EQ(appearanceOf(palette), c.appearance) << c.window.name().toStdString();
        EXPECT_EQ(isDarkAppearance(c.appearance), c.appearance == Appearance::dark);
    }
}
