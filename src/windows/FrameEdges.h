#pragma once

#include <QRectF>
#include <algorithm>

// The edges of a frame in global screen coordinates (origin at the bottom-left of the primary
// display, y up): minY is the bottom edge, maxY the top. A frame with a negative width or height
// counts from its other side, as if it had been normalised.
inline qreal minX(const QRectF &r)
{
    return std::min(r.x(), r.x() + r.width());
}
inline qreal maxX(const QRectF &r)
{
    return std::max(r.x(), r.x() + r.width());
}
inline qreal minY(const QRectF &r)
{
    return std::min(r.y(), r.y() + r.height());
}
inline qreal maxY(const QRectF &r)
{
    return std::max(r.y(), r.y() + r.height());
}
