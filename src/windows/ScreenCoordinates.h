#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>

// The one bridge between the global coordinates of window placement and snapping (origin at
// the bottom-left of the primary display, y up, a frame's origin its bottom-left corner) and
// Qt's global coordinates (origin at the top-left of the virtual desktop, y down).
class ScreenCoordinates {
public:
    // `primaryBottom` is the bottom edge of the primary display in Qt's coordinates: the line
    // y = 0 of the y-up space.
    explicit constexpr ScreenCoordinates(qreal primaryBottom)
        : m_primaryBottom(primaryBottom)
    { }

    // For the displays present now (a display 0 points high when there is none).
    static ScreenCoordinates current();

    constexpr QPointF toQt(QPointF point) const { return QPointF(point.x(), m_primaryBottom - point.y()); }
    constexpr QPointF fromQt(QPointF point) const { return toQt(point); }
    constexpr QRectF toQt(const QRectF &frame) const
    {
        return QRectF(frame.x(), m_primaryBottom - frame.y() - frame.height(), frame.width(), frame.height());
    }
    constexpr QRectF fromQt(const QRectF &rect) const { return toQt(rect); }
    // A window's frame from its integral Qt geometry, whose bottom edge lies at top + height.
    QRectF fromQt(const QRect &rect) const { return fromQt(QRectF(rect)); }
    // A frame as a window geometry, rounded to whole pixels.
    QRect toQtRect(const QRectF &frame) const { return toQt(frame).toRect(); }
    // A window's top-left corner in Qt's coordinates for the bottom-left origin of a frame of
    // the given height.
    QPoint toQtTopLeft(QPointF origin, qreal height) const
    {
        return toQt(QRectF(origin, QSizeF(0, height))).topLeft().toPoint();
    }

    constexpr qreal primaryBottom() const { return m_primaryBottom; }

private:
    qreal m_primaryBottom;
};
