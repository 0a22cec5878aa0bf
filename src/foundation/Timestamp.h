#pragma once

#include <QDateTime>
#include <compare>

// An instant as seconds since 1970-01-01 00:00:00 UTC. Kept as a double everywhere in the
// model: QDateTime only holds milliseconds, which would change stored and compared values.
struct Timestamp {
    double seconds = 0;

    // Seconds between 1970-01-01 and 2001-01-01, the epoch of some stored formats.
    static constexpr double epoch2001Offset = 978307200.0;

    constexpr Timestamp() = default;
    constexpr explicit Timestamp(double secondsSince1970)
        : seconds(secondsSince1970)
    { }

    static Timestamp now();
    static constexpr Timestamp fromSecondsSince2001(double value)
    {
        return Timestamp(value + epoch2001Offset);
    }
    static Timestamp fromDateTime(const QDateTime &dateTime);

    constexpr double secondsSince2001() const { return seconds - epoch2001Offset; }
    QDateTime toDateTime() const;
    bool isFinite() const;

    constexpr Timestamp addingSeconds(double delta) const { return Timestamp(seconds + delta); }
    // Seconds from `other` to this instant (positive when this one is later).
    constexpr double secondsSince(Timestamp other) const { return seconds - other.seconds; }

    friend constexpr auto operator<=>(Timestamp, Timestamp) = default;
};
