/*
 * Checks the probe from its arithmetic up to its real panels. The first tests feed fixed numbers
 * and painted pictures to the static functions that place the area, convert its coordinates, read
 * pixels and judge a picture. The last two paint a view and build the panels on the first screen,
 * where position, sharing type and window behaviour are read back.
 */
#include "PrivacyTestSupport.h"
#include "platform/capture/WindowSharingGuard.h"
#include "privacy/PrivacyProbe.h"
#include "windows/NotePanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using Kind = CaptureOutcome::Kind;
const QString unseen = QStringLiteral("The capture did not show the screen");

// The area is 240 by 60, so its corner lies 120 left of the middle and 30 from it vertically. For
// the first frame that is 412.5 - 120 = 292.5, rounded to 293, and 300 - 30 = 270. For the last
// one it is -412.5 - 120 = -532.5, rounded to -533.
TEST(PrivacyProbeTest, AreaIsCentredOnTheVisibleFrameWithHalvesRoundedAway)
{
    // A visible frame whose middle is (412.5, 300).
    EXPECT_EQ(PrivacyProbe::probeArea(QRectF(0, 80, 825, 440)), QRectF(293, 270, 240, 60));
    EXPECT_EQ(PrivacyProbe::probeArea(QRectF(0, 0, 1280, 800)), QRectF(520, 370, 240, 60));
    // Left of the primary screen, halves still round away from zero.
    EXPECT_EQ(PrivacyProbe::probeArea(QRectF(-825, 0, 825, 600)), QRectF(-533, 270, 240, 60));
}

// The y axis is turned over by taking the area's y and height from the primary screen's height:
// 800 - 270 - 60 = 470.
TEST(PrivacyProbeTest, GlobalRectCountsDownFromThePrimaryScreensTop)
{
    // On a screen right of the primary one the x stays the area's own.
    EXPECT_EQ(PrivacyProbe::globalRect(QRectF(1733, 270, 240, 60), 800), QRectF(1733, 470, 240, 60));
    // An area in the vertical middle keeps its y: 600 - 270 - 60 = 270.
    EXPECT_EQ(PrivacyProbe::globalRect(QRectF(293, 270, 240, 60), 600), QRectF(293, 270, 240, 60));
}

// The tolerance holds for each channel by itself. In the first line all three are off by exactly
// 70 and still match; in the others a single channel off by 71 is enough to fail.
TEST(PrivacyProbeTest, ColourMatchIncludesTheTolerance)
{
    EXPECT_TRUE(PrivacyProbe::colorMatches({0, 0, 255}, 70, {70, 70, 185}));
    EXPECT_FALSE(PrivacyProbe::colorMatches({0, 0, 255}, 70, {71, 0, 255}));
    EXPECT_FALSE(PrivacyProbe::colorMatches({0, 0, 255}, 70, {0, 0, 184}));
}

TEST(PrivacyProbeTest, SamplesReadTheMiddleRowAndClampTheColumn)
{
    std::vector<uchar> bytes(64 * 16 * 4, 0);
    // Marks the first byte of a pixel in row 8, the middle one of 16 rows, at four bytes per
    // pixel.
    const auto put = [&](int column, uchar value) { bytes[size_t(4 * (8 * 64 + column))] = value; };
    put(8, 1);
    put(24, 2);
    put(63, 3);
    // The fraction is taken of the width: 0.125 * 64 = 8 and 0.375 * 64 = 24. 1.5 would give
    // column 96, so it is held at the last one, 63.
    EXPECT_EQ(PrivacyProbe::samplePixel(64, 16, bytes.data(), 0.125)[0], 1);
    EXPECT_EQ(PrivacyProbe::samplePixel(64, 16, bytes.data(), 0.375)[0], 2);
    EXPECT_EQ(PrivacyProbe::samplePixel(64, 16, bytes.data(), 1.5)[0], 3);
}

TEST(PrivacyProbeTest, ClassifyJudgesByTheControlPanelFirst)
{
    QImage orangeOff = sceneImage(Scene::bothPanels);
    // The control panel's orange half 71 off in green: the capture did not show the spot.
    QPainter(&orangeOff).fillRect(QRect(180, 0, 60, 60), QColor(255, 199, 0));
    // 198 is 70 above the orange's green value of 128, just within the tolerance, while 199 above
    // is 71 off.
    QImage orangeAtLimit = sceneImage(Scene::bothPanels);
    QPainter(&orangeAtLimit).fillRect(QRect(180, 0, 60, 60), QColor(255, 198, 0));

    const struct {
        QImage image;
        CaptureOutcome expected;
    } cases[] = {
        {sceneImage(Scene::bothPanels), CaptureOutcome::visible()},
        {sceneImage(Scene::controlOnly), CaptureOutcome::hidden()},
        {sceneImage(Scene::bothPanels, QSize(480, 120)), CaptureOutcome::visible()},
        {sceneImage(Scene::controlOnly, QSize(17, 3)), CaptureOutcome::hidden()},
        {sceneImage(Scene::black), CaptureOutcome::inconclusive(unseen)},
        {QImage(), CaptureOutcome::inconclusive(unseen)},
        {orangeOff, CaptureOutcome::inconclusive(unseen)},
        {orangeAtLimit, CaptureOutcome::visible()},
    };
    // The sizes vary because a capture may have another scale than the panels. At 17 pixels wide
    // each quarter is 4 wide and one black column is left over.
    for (const auto &c : cases)
        EXPECT_EQ(PrivacyProbe::classify(c.image), c.expected) << c.image.width();
}

// The pixels are read well inside each half, away from the seam at x = 60.
TEST(PrivacyProbeTest, ProbeViewPaintsItsTwoHalves)
{
    ProbeView view(PrivacyProbe::blue, PrivacyProbe::orange);
    view.resize(120, 60);
    const QImage picture = view.grab().toImage();
    EXPECT_EQ(picture.pixelColor(10, 30), QColor(0, 0, 255));
    EXPECT_EQ(picture.pixelColor(110, 30), QColor(255, 128, 0));
}

TEST(PrivacyProbeTest, PanelsStandSideBySideInTheMiddleWithTheirSharingWish)
{
    for (const bool protection : {true, false}) {
        const auto probe = PrivacyProbe::make(protection);
        ASSERT_TRUE(probe);
        QScreen *screen = QGuiApplication::screens().first();
        EXPECT_EQ(probe->screen(), screen);
        const QRect available = screen->availableGeometry();
        const QRect test = probe->testWindow().geometry();
        const QRect control = probe->controlWindow().geometry();
        EXPECT_EQ(test.size(), QSize(120, 60));
        // QRect::topRight() is the last column inside the panel, so one more is where the control
        // panel starts, with no gap.
        EXPECT_EQ(control.topLeft(), test.topRight() + QPoint(1, 0));
        // QRect::center() rounds down. On a screen 1280 wide from 0 it gives 639, and a test panel
        // at 520 ends before 640, so both sides are 640. The tolerance of 1 covers odd widths.
        EXPECT_NEAR(test.right() + 1, available.center().x() + 1, 1);
        EXPECT_EQ(probe->capturePixels(), QRect(test.topLeft(), QSize(240, 60)));
        // Only the test panel follows the protection wish. The control panel stays capturable in
        // both cases, as the reference that shows whether a capture saw the spot at all.
        EXPECT_EQ(WindowSharingGuard::sharingType(probe->testWindow()),
            protection ? SharingType::none : SharingType::readOnly);
        EXPECT_EQ(WindowSharingGuard::sharingType(probe->controlWindow()), SharingType::readOnly);
        EXPECT_FALSE(probe->testWindow().isVisible());
        probe->show();
        EXPECT_TRUE(probe->testWindow().isVisible());
        // The panels must neither take the focus nor catch clicks while a check runs.
        EXPECT_TRUE(probe->controlWindow().testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(probe->controlWindow().ignoresMouseEvents());
    }
}

} // namespace
