#include "windows/ScreenInfo.h"

#include <algorithm>
#include <cmath>

namespace {

// Truncated toward zero; values beyond the integer range are held at its ends rather than
// overflowing.
QString truncated(qreal value)
{
    if (std::isnan(value))
        return QStringLiteral("0");
    constexpr qreal limit = 9.0e18; // inside the range of qint64
    return QString::number(static_cast<qint64>(std::clamp(std::trunc(value), -limit, limit)));
}

} // namespace

QString ScreenInfo::signature() const
{
    return id + u'@' + truncated(frame.x()) + u',' + truncated(frame.y()) + u',' + truncated(frame.width())
        + u'x' + truncated(frame.height());
}
