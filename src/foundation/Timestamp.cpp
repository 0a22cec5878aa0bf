/*
 * Converts between the seconds held as a double, the system clock and QDateTime.
 */
#include "foundation/Timestamp.h"

#include <chrono>
#include <cmath>

Timestamp Timestamp::now()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<microseconds>(system_clock::now().time_since_epoch());
    return Timestamp(static_cast<double>(sinceEpoch.count()) / 1e6);
}

Timestamp Timestamp::fromDateTime(const QDateTime &dateTime)
{
    return Timestamp(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

QDateTime Timestamp::toDateTime() const
{
    // Rounds, since a cast alone would cut 1.9996 s to 1999 ms instead of 2000. The value must be
    // finite, as llround has no defined result otherwise.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

bool Timestamp::isFinite() const
{
    return std::isfinite(seconds);
}
