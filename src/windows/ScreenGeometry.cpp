/*
 * Decides where a window frame may go among the given screens. resolveFrame tries its sources in
 * order and passes the answer through clampFrame whenever there is a screen; clampFrame lets
 * bestScreen choose the screen, then fits the size before the position, which depends on it.
 * Screens are chosen by their full frames, but windows are fitted and tested for reach against the
 * visible frames.
 */
#include "windows/ScreenGeometry.h"

#include "windows/FrameEdges.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// The overlap of two frames; an empty frame when they do not overlap.
QRectF intersection(const QRectF &a, const QRectF &b)
{
    const qreal left = std::max(minX(a), minX(b));
    const qreal right = std::min(maxX(a), maxX(b));
    const qreal bottom = std::max(minY(a), minY(b));
    const qreal top = std::min(maxY(a), maxY(b));
    // Frames that only touch count as apart, and the negated tests also reject an edge that is not
    // a number.
    if (!(left < right) || !(bottom < top))
        return QRectF();
    return QRectF(left, bottom, right - left, top - bottom);
}

qreal overlapArea(const QRectF &a, const QRectF &b)
{
    const QRectF overlap = intersection(a, b);
    return overlap.width() * overlap.height();
}

// From a point to the nearest point of a frame; 0 inside it.
qreal distance(QPointF point, const QRectF &frame)
{
    const qreal dx = std::max({minX(frame) - point.x(), point.x() - maxX(frame), qreal(0)});
    const qreal dy = std::max({minY(frame) - point.y(), point.y() - maxY(frame), qreal(0)});
    return std::sqrt(dx * dx + dy * dy);
}

// Keeps one coordinate of a span of `length` inside [low, high]; a coordinate that is not a
// number (only possible from corrupt input) goes to the low end instead of off every screen.
qreal clampedStart(qreal start, qreal length, qreal low, qreal high)
{
    if (std::isnan(start))
        return low;
    // The low end is applied last, so it wins if the span does not fit. With length 300 in [0,
    // 1920], a start of 1900 becomes 1620.
    if (start + length > high)
        start = high - length;
    if (start < low)
        start = low;
    return start;
}

} // namespace

QString screenSetSignature(const QList<ScreenInfo> &screens)
{
    QStringList signatures;
    signatures.reserve(screens.size());
    for (const ScreenInfo &screen : screens)
        signatures.append(screen.signature());
    // Sorted so that the order in which the screens are listed does not change the key.
    signatures.sort();
    return signatures.join(u'|');
}

std::optional<ScreenInfo> screenContaining(const QList<ScreenInfo> &screens, QPointF point)
{
    for (const ScreenInfo &screen : screens) {
        const QRectF &f = screen.frame;
        // A point on a shared edge gets one owner: x = 1920 belongs to the screen that starts
        // there, not the one that ends there.
        if (point.x() >= minX(f) && point.x() < maxX(f) && point.y() >= minY(f) && point.y() < maxY(f))
            return screen;
    }
    return std::nullopt;
}

// The result refers into `screens`, so the list must outlive it.
const ScreenInfo &bestScreen(const QRectF &frame, const QList<ScreenInfo> &screens)
{
    const ScreenInfo *best = &screens.first();
    qreal bestArea = 0;
    for (const ScreenInfo &screen : screens) {
        const qreal area = overlapArea(screen.frame, frame);
        if (area > bestArea) {
            bestArea = area;
            best = &screen;
        }
    }
    if (bestArea > 0)
        return *best;
    const QPointF centre(
        minX(frame) + (maxX(frame) - minX(frame)) / 2, minY(frame) + (maxY(frame) - minY(frame)) / 2);
    best = &screens.first();
    qreal nearest = distance(centre, best->frame);
    for (const ScreenInfo &screen : screens) {
        const qreal d = distance(centre, screen.frame);
        if (d < nearest) {
            nearest = d;
            best = &screen;
        }
    }
    return *best;
}

QRectF clampFrame(const QRectF &frame, const QList<ScreenInfo> &screens)
{
    if (screens.isEmpty())
        return frame;
    const QRectF &vf = bestScreen(frame, screens).visibleFrame;
    // std::max with the minimum first keeps the minimum for a size that is not a number.
    const qreal width = std::min(std::max(minimumClampedWidth, frame.width()), vf.width());
    // The visible size has the last word over the minimum: a height of 20 becomes 34, and 2000 on
    // a visible height of 1040 becomes 1040.
    const qreal height = std::min(std::max(minimumClampedHeight, frame.height()), vf.height());
    const qreal x = clampedStart(frame.x(), width, minX(vf), maxX(vf));
    const qreal y = clampedStart(frame.y(), height, minY(vf), maxY(vf));
    return QRectF(x, y, width, height);
}

bool isReachable(const QRectF &frame, const QList<ScreenInfo> &screens)
{
    const QRectF strip(
        frame.x(), frame.y() + frame.height() - reachableStripHeight, frame.width(), reachableStripHeight);
    // One screen must show enough by itself: a strip split 30 and 30 across two screens misses the
    // minimum width of 40.
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenInfo &screen) {
        const QRectF overlap = intersection(screen.visibleFrame, strip);
        return overlap.width() >= reachableMinimumWidth && overlap.height() >= reachableMinimumHeight;
    });
}

QRectF resolveFrame(const PlacementBook &book, const QList<ScreenInfo> &screens, QPointF origin, QSizeF size,
    bool useDefaultCorner)
{
    const std::optional<WindowPlacement> last = book.lastPlacement();
    if (screens.isEmpty()) {
        if (last)
            return last->frame();
        return QRectF(useDefaultCorner ? QPointF(0, 0) : origin, size);
    }
    // Clamped even for a known arrangement, because the signature covers only the full frames and
    // the visible ones may have changed since.
    if (const auto it = book.bySignature.constFind(screenSetSignature(screens));
        it != book.bySignature.constEnd())
        return clampFrame(it->frame(), screens);

    const QRectF &vf0 = screens.first().visibleFrame;
    if (!last) {
        // For a visible frame of 1920 by 1040 at the origin and a size of 300 by 200, the corner
        // is (1596, 816).
        const QPointF corner(
            maxX(vf0) - size.width() - defaultCornerMargin, maxY(vf0) - size.height() - defaultCornerMargin);
        return clampFrame(QRectF(useDefaultCorner ? corner : origin, size), screens);
    }
    // Matched by id alone, so the display may have moved or changed size; isReachable then tests
    // the old frame against the present screens.
    const bool screenPresent = std::any_of(screens.begin(), screens.end(),
        [&](const ScreenInfo &screen) { return screen.id == last->screenID; });
    if (screenPresent && isReachable(last->frame(), screens))
        return clampFrame(last->frame(), screens);
    // Its screen is gone or the frame can no longer be grabbed: the same proportions on the first screen.
    const qreal x = minX(vf0) + vf0.width() * last->relativeX;
    // relativeY runs down from the visible top to the window's top edge: with top and height 900,
    // 0.1 and a window 200 high, y is 900 - 90 - 200 = 610.
    const qreal y = maxY(vf0) - vf0.height() * last->relativeY - last->height;
    // Given just the first screen, so that the clamp cannot pick another one.
    return clampFrame(QRectF(x, y, last->width, last->height), {screens.first()});
}
