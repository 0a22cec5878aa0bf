/*
 * Judges one captured picture by the four colours the two panels show. classify() scales the
 * picture to 64 x 16, samplePixel() reads one pixel per expected colour, and colorMatches()
 * compares it channel by channel.
 */
#include "privacy/PrivacyProbe.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cstdlib>

CaptureOutcome PrivacyProbe::classify(const QImage &image)
{
    // One small bitmap per picture, whatever its size: four pixels of it are all the test reads.
    QImage bitmap(sampleWidth, sampleHeight, QImage::Format_RGBA8888_Premultiplied);
    const CaptureOutcome unseen = CaptureOutcome::inconclusive(
        QCoreApplication::translate("PrivacyProbe", "The capture did not show the screen"));
    if (bitmap.isNull())
        return unseen;
    bitmap.fill(Qt::transparent);
    if (!image.isNull()) {
        QPainter painter(&bitmap);
        // Without smoothing, scaling does not blend colours across patch borders.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(0, 0, sampleWidth, sampleHeight), image);
    }
    const auto sample = [&](double fraction) {
        return samplePixel(sampleWidth, sampleHeight, bitmap.constBits(), fraction);
    };
    // The fractions are the middles of four equal quarters: columns 8, 24, 40 and 56 of 64, on row
    // 8.
    const bool testSeen = colorMatches(magenta, colorTolerance, sample(0.125))
        && colorMatches(green, colorTolerance, sample(0.375));
    const bool controlSeen = colorMatches(blue, colorTolerance, sample(0.625))
        && colorMatches(orange, colorTolerance, sample(0.875));
    // Without the control colours a missing test panel proves nothing. A null picture ends here
    // too, as its bitmap is all zeros.
    if (!controlSeen)
        return unseen;
    return testSeen ? CaptureOutcome::visible() : CaptureOutcome::hidden();
}

PrivacyProbe::Components PrivacyProbe::samplePixel(int width, int height, const uchar *bytes, double fraction)
{
    const int column = std::clamp(int(fraction * width), 0, width - 1);
    const int row = height / 2;
    const uchar *pixel = bytes + 4 * (qsizetype(row) * width + column);
    return {pixel[0], pixel[1], pixel[2]};
}

// The tolerance is inclusive: with 70, orange's green channel of 128 accepts 58 to 198.
bool PrivacyProbe::colorMatches(Components expected, int tolerance, Components sampled)
{
    for (size_t channel = 0; channel < expected.size(); ++channel) {
        if (std::abs(sampled[channel] - expected[channel]) > tolerance)
            return false;
    }
    return true;
}
