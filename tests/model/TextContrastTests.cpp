/*
 * Checks contrast arithmetic and the colour adjustment built on it, each from a table of colours.
 * ratio() is tested first against known numbers, because the second test measures what
 * readableOn() gives with that same function, and an error in it would hide errors there.
 */
#include "model/TextContrast.h"

#include <gtest/gtest.h>

namespace {

TEST(TextContrast, RatiosFollowTheLuminanceFormula)
{
    // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance: black and white give
    // 1.05 / 0.05 = 21 in either order, equal colours give 1.
    const struct {
        QColor first;
        QColor second;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21},
        {Qt::white, Qt::black, 21},
        {QColor(0x7F, 0x7F, 0x7F), QColor(0xEF, 0xEF, 0xEF), 3.48},
        {QColor(0xE0, 0x7B, 0x00), QColor(0xEC, 0xEC, 0xEC), 2.54},
        {QColor(0x0B, 0x57, 0xD0), QColor(0x9E, 0xCB, 0xED), 3.72},
        {QColor(0x30, 0x8C, 0xC6), QColor(0x30, 0x8C, 0xC6), 1},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(TextContrast::ratio(c.first, c.second), c.ratio, 0.01) << c.first.name().toStdString();
    // Alpha 51 of 255 is 0.2, so each channel becomes 0 * 0.2 + 255 * 0.8 = 204.
    EXPECT_EQ(TextContrast::composited(QColor(0, 0, 0, 51), Qt::white), QColor(204, 204, 204));
}

TEST(TextContrast, ReadableColoursKeepTheirHueAndGoNoFurtherThanNeeded)
{
    const struct {
        const char *what;
        QColor color;
        QColor background;
        double minimum;
    } cases[] = {
        {"orange on a light pane", QColor(0xE0, 0x7B, 0x00), QColor(0xEC, 0xEC, 0xEC), TextContrast::text},
        {"green on a light pane", QColor(0x2E, 0x9D, 0x3A), QColor(0xEF, 0xEF, 0xEF), TextContrast::text},
        {"red on a button", QColor(0xFF, 0x3B, 0x30), QColor(0xEF, 0xEF, 0xEF), TextContrast::text},
        {"orange on a dark pane", QColor(0xA0, 0x50, 0x00), QColor(0x35, 0x35, 0x35), TextContrast::text},
        {"a ring on a light pane", QColor(0x9E, 0xCB, 0xED), QColor(0xEF, 0xEF, 0xEF),
            TextContrast::graphics},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QColor readable = TextContrast::readableOn(c.color, c.background, c.minimum);
        EXPECT_GE(TextContrast::ratio(readable, c.background), c.minimum);
        EXPECT_LT(TextContrast::ratio(readable, c.background), c.minimum + 0.2) << "no darker than needed";
        // Hue runs round from 0 to 1, so 0.02 is about 7 degrees.
        EXPECT_NEAR(readable.hsvHueF(), c.color.hsvHueF(), 0.02);
    }
    const QColor black(Qt::black);
    EXPECT_EQ(TextContrast::readableOn(black, Qt::white), black) << "what reads already stays";
}

} // namespace
