#include "windows/EdgeSnapping.h"

#include "windows/FrameEdges.h"

#include <cmath>

namespace {

// The candidate nearest to `position` within the threshold; later candidates win ties.
class AxisChoice {
public:
    AxisChoice(qreal position, qreal threshold)
        : m_position(position)
        , m_best(threshold)
        , m_chosen(position)
    { }

    void offer(qreal candidate)
    {
        const qreal distance = std::abs(candidate - m_position);
        if (distance <= m_best) {
            m_best = distance;
            m_chosen = candidate;
        }
    }

    qreal chosen() const { return m_chosen; }

private:
    qreal m_position;
    qreal m_best;
    qreal m_chosen;
};

bool intersects(const QRectF &a, const QRectF &b)
{
    return minX(a) < maxX(b) && minX(b) < maxX(a) && minY(a) < maxY(b) && minY(b) < maxY(a);
}

} // namespace

QRectF snappedFrame(
    const QRectF &frame, const QList<QRectF> &visibleFrames, const QList<QRectF> &noteFrames, qreal threshold)
{
    const qreal w = frame.width();
    const qreal h = frame.height();
    AxisChoice x(frame.x(), threshold);
    AxisChoice y(frame.y(), threshold);

    // Candidates are offered in list order, so offering them at once equals collecting them first.
    for (const QRectF &v : visibleFrames) {
        if (!intersects(v.adjusted(-threshold, -threshold, threshold, threshold), frame))
            continue;
        x.offer(minX(v));
        x.offer(maxX(v) - w);
        y.offer(minY(v));
        y.offer(maxY(v) - h);
    }
    // The x candidates of all notes come after the screens' on the x axis, and likewise for y,
    // whatever the order of the loops.
    for (const QRectF &o : noteFrames) {
        if (maxY(frame) >= minY(o) - threshold && minY(frame) <= maxY(o) + threshold) {
            x.offer(maxX(o));
            x.offer(minX(o) - w);
            x.offer(minX(o));
            x.offer(maxX(o) - w);
        }
        if (maxX(frame) >= minX(o) - threshold && minX(frame) <= maxX(o) + threshold) {
            y.offer(maxY(o));
            y.offer(minY(o) - h);
            y.offer(minY(o));
            y.offer(maxY(o) - h);
        }
    }
    return QRectF(x.chosen(), y.chosen(), w, h);
}
