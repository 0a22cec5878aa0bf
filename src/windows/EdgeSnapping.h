#pragma once

#include <QList>
#include <QRectF>

// The distance, in points, within which a dragged note window snaps to an edge.
inline constexpr qreal snappingThreshold = 10;

// The moving frame with its origin snapped, each axis on its own, to the nearest edge within
// `threshold`: the edges of the visible frames it is on or near, and the edges of the other
// note frames beside, above or below it. On a tie the later candidate wins. The size never
// changes. Pure; global screen coordinates (y up). Runs on every drag step, so it allocates
// nothing.
QRectF snappedFrame(const QRectF &frame, const QList<QRectF> &visibleFrames, const QList<QRectF> &noteFrames,
    qreal threshold);
