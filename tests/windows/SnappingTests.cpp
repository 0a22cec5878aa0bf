/*
 * Checks how a dragged frame is pulled to nearby screen and note edges, in coordinates with y up.
 * A table of cases runs through snappedFrame() with the shared threshold, and a second test fixes
 * which edge wins when two are equally near. The functions under test keep x and y independent, so
 * one axis may snap while the other stays.
 */
#include "windows/EdgeSnapping.h"

#include <gtest/gtest.h>

namespace {

const QRectF screen(0, 0, 1440, 875);
// Spans x 300 to 550 and y 400 to 630, the edges the note cases below snap to.
const QRectF other(300, 400, 250, 230);

struct SnapCase {
    const char *name;
    QRectF frame;
    // Left empty in some cases so that only note edges can move the frame.
    QList<QRectF> visibleFrames;
    QList<QRectF> noteFrames;
    // The corner with the smallest x and y, which is the bottom left with y up.
    QPointF expected;
};

TEST(SnappedFrame, SnapsEachAxisToTheNearestEdgeWithinTheThreshold)
{
    // For the right and top case, 1185 + 250 = 1435 is 5 short of 1440, so x becomes 1190; 640 +
    // 230 = 870 is 5 short of 875, so y becomes 645.
    const SnapCase cases[] = {
        {"the left screen edge", QRectF(7, 500, 250, 230), {screen}, {}, QPointF(0, 500)},
        {"exactly the threshold away still snaps", QRectF(10, 500, 250, 230), {screen}, {}, QPointF(0, 500)},
        {"beyond the threshold stays", QRectF(10.5, 500, 250, 230), {screen}, {}, QPointF(10.5, 500)},
        {"the right and top screen edges", QRectF(1185, 640, 250, 230), {screen}, {}, QPointF(1190, 645)},
        {"flush right of another note; y stays 20 pt from its bottom", QRectF(556, 420, 250, 230), {screen},
            {other}, QPointF(550, 420)},
        {"flush above another note", QRectF(310, 636, 250, 230), {screen}, {other}, QPointF(300, 630)},
        {"flush below another note", QRectF(305, 175, 250, 230), {screen}, {other}, QPointF(300, 170)},
        {"a note more than 10 pt above gives no x candidates", QRectF(296, 159, 250, 230), {}, {other},
            QPointF(296, 159)},
        {"a note just within 10 pt above gives them", QRectF(296, 160, 250, 230), {}, {other},
            QPointF(300, 170)},
        {"a note beside but more than 10 pt away gives no y candidates", QRectF(561, 405, 250, 230), {},
            {other}, QPointF(561, 405)},
        {"the edges of a screen it is not near are ignored", QRectF(1455, 500, 250, 230), {screen}, {},
            QPointF(1455, 500)},
        {"nothing to snap to", QRectF(3, 4, 250, 230), {}, {}, QPointF(3, 4)},
    };
    for (const SnapCase &c : cases) {
        const QRectF snapped = snappedFrame(c.frame, c.visibleFrames, c.noteFrames, snappingThreshold);
        EXPECT_EQ(snapped.topLeft(), c.expected) << c.name;
        // Snapping may only move a frame, never resize it.
        EXPECT_EQ(snapped.size(), c.frame.size()) << c.name;
    }
}

TEST(SnappedFrame, OnATieTheLaterCandidateWins)
{
    // Candidates 0 (the screen's left edge) and 10 (the note's right edge) are both 5 away.
    const QRectF frame(5, 100, 50, 50);
    // The note covers the same y range as the frame, 100 to 150, so it is near enough to offer its
    // x edges.
    EXPECT_EQ(snappedFrame(frame, {QRectF(0, 0, 800, 600)}, {QRectF(-40, 100, 50, 50)}, 10).x(), 10);
    // Within one screen, its right edge comes after its left edge.
    EXPECT_EQ(snappedFrame(QRectF(5, 0, 50, 50), {QRectF(0, 0, 60, 50)}, {}, 10).x(), 10);
    // A later note's edge beats an earlier note's at the same distance.
    EXPECT_EQ(snappedFrame(frame, {}, {QRectF(-50, 100, 50, 50), QRectF(-40, 100, 50, 50)}, 10).x(), 10);
}

} // namespace
