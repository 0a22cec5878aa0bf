/*
 * Checks how a window's remembered place is turned into a frame on the displays now present. A
 * signature names an arrangement of displays, a PlacementBook keeps one placement for each
 * signature along with the last one used, and resolveFrame chooses among these and the fallbacks.
 * The smaller rules come first (signatures, storage, choice of screen, clamping, reachability),
 * and the resolveFrame tests then combine them. Coordinates are y-up throughout: a frame's y is
 * its lower edge, so what QRectF calls the top is the bottom on screen.
 */
#include "windows/FrameEdges.h"
#include "windows/PlacementBook.h"
#include "windows/ScreenGeometry.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// The full frame comes first, then the visible one, which ends at 875 and leaves out the 25 points
// at the top. Signatures use the full frame, while clamping and reachability use the visible one.
const ScreenInfo laptop {QStringLiteral("display-1"), QRectF(0, 0, 1440, 900), QRectF(0, 0, 1440, 875)};
// Stands to the left of the laptop and touches it at x = 0, so its coordinates are negative.
const ScreenInfo external {
    QStringLiteral("display-2"), QRectF(-1920, 0, 1920, 1080), QRectF(-1920, 0, 1920, 1055)};

// The relative values are stored as given and not worked out from the frame, so a test can make
// the two disagree and see which one was used. savedAt counts seconds since 2001.
WindowPlacement placement(QRectF frame, const QString &screenID = QStringLiteral("display-1"),
    double relativeX = 0, double relativeY = 0, double savedAt = 0)
{
    return WindowPlacement {frame.x(), frame.y(), frame.width(), frame.height(), screenID, relativeX,
        relativeY, Timestamp::fromSecondsSince2001(savedAt)};
}

TEST(ScreenSignature, NamesTheDisplayAndItsTruncatedFullFrame)
{
    EXPECT_EQ(laptop.signature(), QStringLiteral("display-1@0,0,1440x900"));
    EXPECT_EQ(external.signature(), QStringLiteral("display-2@-1920,0,1920x1080"));
    // Fractions are cut towards zero, not rounded down: -0.9 becomes 0 and not -1, and 768.99
    // becomes 768. The empty visible frame plays no part.
    const ScreenInfo fractional {QStringLiteral("d"), QRectF(-0.9, 10.7, 1024.5, 768.99), QRectF()};
    EXPECT_EQ(fractional.signature(), QStringLiteral("d@0,10,1024x768"));
    // The order of the list does not matter; any change of a display gives a new arrangement.
    EXPECT_EQ(screenSetSignature({laptop, external}), screenSetSignature({external, laptop}));
    EXPECT_EQ(screenSetSignature({laptop, external}),
        QStringLiteral("display-1@0,0,1440x900|display-2@-1920,0,1920x1080"));
    // The same display with the same size, only moved from the left of the laptop to its right;
    // the position alone makes a new arrangement.
    ScreenInfo moved = external;
    moved.frame.moveLeft(1440);
    EXPECT_NE(screenSetSignature({laptop, external}), screenSetSignature({laptop, moved}));
    EXPECT_EQ(screenSetSignature({}), QString());
}

TEST(PlacementBook, RecordingKeepsTheEightNewestArrangementsAndNeverTheOneJustRecorded)
{
    PlacementBook book;
    EXPECT_TRUE(book.isEmpty());
    EXPECT_FALSE(book.lastPlacement());
    // Entry i gets x = i and the date 100 + i, so s0 is the oldest and each entry can be told
    // apart.
    for (int i = 0; i < 8; ++i)
        book.record(placement(QRectF(i, 0, 250, 230), {}, 0, 0, 100 + i), QStringLiteral("s%1").arg(i));
    ASSERT_EQ(book.bySignature.size(), 8);

    // Recording under a signature already there replaces it and removes nothing.
    book.record(placement(QRectF(50, 0, 250, 230), {}, 0, 0, 50), QStringLiteral("s3"));
    EXPECT_EQ(book.bySignature.size(), 8);
    // The last placement follows the last call, not the newest date: s3 is now dated 50, before
    // all the others.
    EXPECT_EQ(book.lastPlacement()->x, 50);

    // The ninth arrangement removes the one saved longest ago: now s3, re-recorded at 50.
    book.record(placement(QRectF(9, 0, 250, 230), {}, 0, 0, 200), QStringLiteral("s8"));
    EXPECT_EQ(book.bySignature.size(), 8);
    EXPECT_FALSE(book.bySignature.contains(QStringLiteral("s3")));
    EXPECT_EQ(book.lastSignature, QStringLiteral("s8"));

    // A placement recorded with the oldest date of all stays: the book keeps nine.
    book.record(placement(QRectF(10, 0, 250, 230), {}, 0, 0, 1), QStringLiteral("s9"));
    // The candidate for removal is the oldest of all the entries. Here that is s9 itself, dated 1,
    // and no other entry goes in its place, so eight is not a hard limit.
    EXPECT_EQ(book.bySignature.size(), 9);
    EXPECT_TRUE(book.bySignature.contains(QStringLiteral("s9")));
    EXPECT_EQ(book.lastPlacement()->x, 10);

    // A last signature whose entry is gone gives no last placement.
    book.bySignature.remove(QStringLiteral("s9"));
    // The signature still says s9, but the book does not fall back to another of the remaining
    // entries.
    EXPECT_FALSE(book.lastPlacement());
}

TEST(PlacementBook, EncodesTheWindowAtItsDefaultPlaceByteForByte)
{
    // A 250 x 230 window at the default place of one display, recorded at one moment.
    const QRectF frame(1166, 621, 250, 230);
    const QRectF &vf = laptop.visibleFrame;
    PlacementBook book;
    // relativeX runs from the left edge and relativeY down from the top edge, both as shares of
    // the visible frame: 1166 / 1440 = 0.8097... and (875 - 851) / 875 = 0.0274... The window thus
    // stands 24 points from the right and top edges.
    book.record(placement(frame, laptop.id, (frame.x() - vf.x()) / vf.width(),
                    (maxY(vf) - maxY(frame)) / vf.height(), 786000000.25),
        screenSetSignature({laptop}));
    // Fixes the stored form exactly: the order of the keys, no spaces, whole numbers without a
    // decimal point, and fractions with the digits needed to read back the same double.
    const QByteArray expected = R"({"bySignature":{"display-1@0,0,1440x900":{"x":1166,"y":621,"width":250,)"
                                R"("height":230,"screenID":"display-1","relativeX":0.8097222222222222,)"
                                R"("relativeY":0.027428571428571427,"savedAt":786000000.25}},)"
                                R"("lastSignature":"display-1@0,0,1440x900"})";
    ASSERT_EQ(book.encode(), expected);
    EXPECT_EQ(PlacementBook::decode(expected), book);

    // Keys are escaped like strings; no last signature leaves the key out.
    PlacementBook odd;
    // Inserting directly, without record, leaves lastSignature unset. The key holds a slash and
    // quotes, and all of them are escaped in the output.
    odd.bySignature.insert(QStringLiteral("a/\"b\""), placement(frame));
    EXPECT_EQ(odd.encode(),
        QByteArray(R"({"bySignature":{"a\/\"b\"":{"x":1166,"y":621,"width":250,"height":230,)"
                   R"("screenID":"display-1","relativeX":0,"relativeY":0,"savedAt":0}}})"));
    EXPECT_EQ(PlacementBook::decode(odd.encode()), odd);
    EXPECT_EQ(PlacementBook().encode(), QByteArray(R"({"bySignature":{}})"));

    // A number without a JSON form fails the whole encoding.
    odd.bySignature.first().relativeY = std::numeric_limits<double>::infinity();
    // JSON cannot express infinity, so encode gives no value at all instead of a partial text.
    EXPECT_FALSE(odd.encode());
}

TEST(PlacementBook, ReadsAnythingButTheStoredFormAsAnEmptyBook)
{
    // Every field of a placement except savedAt, without the braces, so each case below can
    // complete it or spoil it in its own way.
    const QByteArray entry
        = R"("x":1,"y":2,"width":250,"height":230,"screenID":"d","relativeX":0,"relativeY":0)";
    // Wraps the entries in a whole document. Whatever is passed as rest goes after the bySignature
    // object and has to bring its own leading comma.
    const auto book = [&](const QByteArray &entries, const QByteArray &rest = {}) {
        return PlacementBook::decode("{\"bySignature\":{" + entries + "}" + rest + "}");
    };
    const QByteArray complete = "\"s\":{" + entry + ",\"savedAt\":5}";

    // What reads: a missing or null last signature is none, unknown keys are skipped.
    EXPECT_EQ(book(complete).bySignature.size(), 1);
    EXPECT_FALSE(book(complete).lastSignature);
    EXPECT_FALSE(book(complete, ",\"lastSignature\":null").lastSignature);
    EXPECT_EQ(book(complete, ",\"lastSignature\":\"s\",\"extra\":[1]").lastPlacement()->width, 250);
    EXPECT_EQ(book("\"s\":{" + entry + ",\"savedAt\":5,\"more\":{}}").bySignature.size(), 1);
    // A readable book without entries is empty too, so isEmpty alone does not tell it from an
    // unreadable one.
    EXPECT_TRUE(book({}).isEmpty());

    const QList<std::optional<QByteArray>> unreadable = {
        std::nullopt,
        QByteArray(),
        QByteArray("{"),
        QByteArray("not json"),
        QByteArray("[]"),
        QByteArray("null"),
        QByteArray("{}"),
        QByteArray(R"({"bySignature":[]})"),
        QByteArray(R"({"bySignature":null})"),
        "{\"bySignature\":{\"s\":{" + entry + "}}}", // no savedAt
        "{\"bySignature\":{\"s\":{" + entry + ",\"savedAt\":null}}}",
        "{\"bySignature\":{\"s\":{" + entry + ",\"savedAt\":\"5\"}}}",
        "{\"bySignature\":{\"s\":{" + entry + ",\"savedAt\":5}},\"lastSignature\":7}",
        "{\"bySignature\":{\"s\":{" + entry + ",\"savedAt\":1e999}}}",
        "{\"bySignature\":{\"s\":{" + entry + ",\"savedAt\":5},\"t\":3}}",
        QByteArray(R"({"bySignature":{"s":{"x":1,"y":2,"width":250,"height":230,"screenID":"\ud800",)"
                   R"("relativeX":0,"relativeY":0,"savedAt":5}}})"),
    };
    for (const auto &data : unreadable)
        EXPECT_TRUE(PlacementBook::decode(data).isEmpty()) << (data ? data->constData() : "none");
}

TEST(BestScreen, TakesTheLargestOverlapElseTheNearestScreen)
{
    // Joins the laptop's right edge at x = 1440. The first frame below runs from 1400 to 1650,
    // with 40 points on the laptop and 210 on this screen.
    const ScreenInfo right {QStringLiteral("r"), QRectF(1440, 0, 1440, 900), QRectF(1440, 0, 1440, 900)};
    // Mostly on the right one.
    EXPECT_EQ(bestScreen(QRectF(1400, 100, 250, 230), {laptop, right}).id, QStringLiteral("r"));
    // Equal overlaps: the earlier screen.
    EXPECT_EQ(bestScreen(QRectF(1340, 100, 200, 200), {laptop, right}).id, QStringLiteral("display-1"));
    // The frame runs from 1340 to 1540, 100 points on either side of the border, so swapping the
    // list swaps the answer.
    EXPECT_EQ(bestScreen(QRectF(1340, 100, 200, 200), {right, laptop}).id, QStringLiteral("r"));
    // Off every screen: the nearest by the centre; only a strictly nearer one replaces the first.
    EXPECT_EQ(bestScreen(QRectF(3500, 100, 100, 100), {laptop, right}).id, QStringLiteral("r"));
    // The centre, (1440, 2050), lies on the line between two screens of equal size, so the
    // distances tie and the first one listed stays.
    EXPECT_EQ(bestScreen(QRectF(1390, 2000, 100, 100), {laptop, right}).id, QStringLiteral("display-1"));
    EXPECT_EQ(bestScreen(QRectF(-1000, -1000, 10, 10), {right, laptop}).id, QStringLiteral("display-1"));
}

struct ClampCase {
    QRectF frame;
    QRectF expected;
};

TEST(ClampFrame, KeepsFramesInsideTheVisibleFrameOfTheirScreen)
{
    // The size is settled along with the position: at least 150 x 34 and at most the visible
    // frame. A frame too far out is pushed back to the edge, here to x = 1440 - 250 = 1190 and y =
    // 875 - 230 = 645. A negative size is raised to the minimum with the origin kept, not turned
    // into a rectangle that starts at 420.
    const ClampCase cases[] = {
        {QRectF(100, 100, 250, 230), QRectF(100, 100, 250, 230)},
        {QRectF(2000, 2000, 250, 230), QRectF(1190, 645, 250, 230)},
        {QRectF(-50, -50, 250, 230), QRectF(0, 0, 250, 230)},
        {QRectF(500, 500, 100, 20), QRectF(500, 500, 150, 34)},
        {QRectF(500, 500, 3000, 2000), QRectF(0, 0, 1440, 875)},
        {QRectF(500, 500, -80, -5), QRectF(500, 500, 150, 34)},
    };
    for (const ClampCase &c : cases)
        EXPECT_EQ(clampFrame(c.frame, {laptop}), c.expected) << c.frame.x() << "," << c.frame.y();
    // Without a screen there is nothing to clamp to: the frame comes back unchanged, even below
    // the minimum size.
    EXPECT_EQ(clampFrame(QRectF(9000, 9000, 10, 10), {}), QRectF(9000, 9000, 10, 10));
    // The minimum holds only where the visible frame is large enough.
    const ScreenInfo tiny {QStringLiteral("t"), QRectF(0, 0, 100, 30), QRectF(0, 0, 100, 30)};
    // The minimum of 150 x 34 gives way to the 100 x 30 that there is, and a frame of that size
    // fits only at the origin.
    EXPECT_EQ(clampFrame(QRectF(10, 10, 50, 10), {tiny}), QRectF(0, 0, 100, 30));
}

TEST(IsReachable, NeedsFortyByTwelvePointsOfTheTitleStripOnAVisibleFrame)
{
    // The cases come in pairs on either side of each limit. Across, 1440 - 1400 and -210 + 250
    // both leave 40 points. Upwards, the strip is the top 24 points of the frame: with its top at
    // 887 it starts at 863, which leaves 12 points below 875.
    const struct {
        QRectF frame;
        bool reachable;
    } cases[] = {
        {QRectF(1400, 500, 250, 230), true}, // 40 pt of the strip on screen
        {QRectF(1401, 500, 250, 230), false}, // 39 pt
        {QRectF(-210, 500, 250, 230), true},
        {QRectF(-211, 500, 250, 230), false},
        {QRectF(500, 887 - 230, 250, 230), true}, // the strip's lower 12 pt below the top edge
        {QRectF(500, 888 - 230, 250, 230), false}, // 11 pt
        {QRectF(500, 12 - 230, 250, 230), true}, // the strip's upper 12 pt above the bottom edge
        {QRectF(500, 11 - 230, 250, 230), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isReachable(c.frame, {laptop}), c.reachable) << c.frame.x() << "," << c.frame.y();
    EXPECT_FALSE(isReachable(QRectF(100, 100, 250, 230), {}));
    // The visible frame counts, not the full frame: a strip under the menu bar is out of reach.
    EXPECT_FALSE(isReachable(QRectF(100, 904 - 230, 250, 230), {laptop}));
}

// The arguments of one resolveFrame call and the frame it must give; the name is printed when a
// case fails.
struct ResolveCase {
    const char *name;
    PlacementBook book;
    QList<ScreenInfo> screens;
    QPointF origin;
    QSizeF size;
    // Matters only when the book offers no placement: true takes the default corner, false the
    // origin above.
    bool useDefaultCorner;
    QRectF expected;
};

// Fills the book directly. With setLast false the placement can be found only through its own
// arrangement, not as the last one used.
PlacementBook bookWith(const QString &signature, const WindowPlacement &last, bool setLast = true)
{
    PlacementBook book;
    book.bySignature.insert(signature, last);
    if (setLast)
        book.lastSignature = signature;
    return book;
}

TEST(ResolveFrame, FollowsTheRememberedPlacesAndTheFallbacks)
{
    const QString laptopOnly = screenSetSignature({laptop});
    // None of the screen lists below gives this signature, so a placement stored under it can be
    // found only as the last one.
    const QString elsewhere = QStringLiteral("gone@0,0,2560x1440");
    const QSizeF size(250, 230);
    // The order of choice is this arrangement's placement, then the last placement, then the
    // fallback. Proportions are turned back into points on the first screen: 0.5 and 0.1 give x =
    // 0.5 * 1440 = 720 and y = 875 - 87.5 - 230 = 557.5. The frame at x = 1430 shows only 10
    // points of its strip, too few to be reachable, so its proportions are used although its
    // screen is there.
    const ResolveCase cases[] = {
        {"nothing remembered: the fallback origin, kept inside", {}, {laptop}, QPointF(2000, 2000), size,
            false, QRectF(1190, 645, 250, 230)},
        {"nothing remembered: the default corner", {}, {laptop}, QPointF(2000, 2000), size, true,
            QRectF(1166, 621, 250, 230)},
        {"this arrangement's placement wins, with its size",
            bookWith(laptopOnly, placement(QRectF(100, 200, 300, 400)), false), {laptop}, QPointF(), size,
            true, QRectF(100, 200, 300, 400)},
        {"this arrangement's placement is clamped",
            bookWith(laptopOnly, placement(QRectF(500, 500, 100, 20))), {laptop}, QPointF(), size, true,
            QRectF(500, 500, 150, 34)},
        {"a huge placement fills the visible frame",
            bookWith(laptopOnly, placement(QRectF(9, 9, 3000, 2000))), {laptop}, QPointF(), size, true,
            QRectF(0, 0, 1440, 875)},
        {"the last placement, its screen present and reachable",
            bookWith(elsewhere, placement(QRectF(300, 300, 260, 240))), {laptop}, QPointF(), size, true,
            QRectF(300, 300, 260, 240)},
        {"the last placement's screen is gone: its proportions on the first screen",
            bookWith(elsewhere, placement(QRectF(2000, 900, 320, 230), QStringLiteral("gone"), 0.5, 0.1)),
            {laptop}, QPointF(), size, true, QRectF(720, 557.5, 320, 230)},
        {"the last placement is out of reach: its proportions on the first screen",
            bookWith(elsewhere, placement(QRectF(1430, 300, 250, 230), laptop.id, 0.25, 0.5)), {laptop},
            QPointF(), size, true, QRectF(360, 207.5, 250, 230)},
        {"proportions go to the first screen only",
            bookWith(elsewhere, placement(QRectF(0, 0, 250, 230), QStringLiteral("gone"), 0, 0)),
            {laptop, external}, QPointF(), size, true, QRectF(0, 645, 250, 230)},
        {"no display: the last placement as stored, even off screen",
            bookWith(elsewhere, placement(QRectF(-5000, 9000, 250, 230))), {}, QPointF(1, 2), size, false,
            QRectF(-5000, 9000, 250, 230)},
        {"no display, nothing remembered", {}, {}, QPointF(1, 2), size, false, QRectF(1, 2, 250, 230)},
        {"no display, nothing remembered, default corner", {}, {}, QPointF(1, 2), size, true,
            QRectF(0, 0, 250, 230)},
    };
    for (const ResolveCase &c : cases)
        EXPECT_EQ(resolveFrame(c.book, c.screens, c.origin, c.size, c.useDefaultCorner), c.expected)
            << c.name;

    // The arrangement is the same whichever order the screens are listed in.
    const PlacementBook both
        = bookWith(screenSetSignature({laptop, external}), placement(QRectF(-900, 100, 250, 230)));
    EXPECT_EQ(resolveFrame(both, {external, laptop}, QPointF(), size, true), QRectF(-900, 100, 250, 230));
}

TEST(ResolveFrame, CorruptPlacementsStillGiveAUsableFrameOnScreen)
{
    // Close to the largest double, so that adding two of these, as in x + width, overflows to
    // infinity.
    const double huge = 1e308;
    // Covers overflowing sums, negative and zero sizes, and proportions far outside 0 to 1.
    const QList<WindowPlacement> corrupt = {
        placement(QRectF(huge, huge, huge, huge), laptop.id, huge, huge),
        placement(QRectF(-huge, -huge, -huge, -huge), QStringLiteral("gone"), -huge, -huge),
        placement(QRectF(-huge, huge, 250, -230), QStringLiteral("gone"), huge, -huge),
        placement(QRectF(100, 100, -250, -230), laptop.id, -3, 7),
        placement(QRectF(100, 100, 0, 0), QStringLiteral("gone"), 0.5, 0.5),
    };
    for (const WindowPlacement &bad : corrupt) {
        for (const QString &signature : {screenSetSignature({laptop}), QStringLiteral("other")}) {
            const QRectF frame = resolveFrame(
                bookWith(signature, bad), {laptop, external}, QPointF(), QSizeF(250, 230), true);
            // The frame must lie wholly within one visible frame; straddling the two screens would
            // not do.
            EXPECT_TRUE(laptop.visibleFrame.contains(frame) || external.visibleFrame.contains(frame))
                << bad.x << " " << bad.width << " under " << signature.toStdString();
            // Both screens are larger than the minimum, so it has to hold here without exception.
            EXPECT_GE(frame.width(), minimumClampedWidth);
            EXPECT_GE(frame.height(), minimumClampedHeight);
        }
    }
}

} // namespace
