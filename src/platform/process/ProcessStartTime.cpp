/*
 * Works out the age of this process by subtracting its start time, in clock ticks since boot, from
 * the current boot-time clock. A field or clock that cannot be read gives nothing rather than a
 * wrong age.
 */
#include "platform/process/ProcessStartTime.h"

#include <QFile>
#include <QList>
#include <ctime>
#include <unistd.h>

std::optional<unsigned long long> startTicksFromStatLine(const QByteArray &line)
{
    // The last parenthesis ends the name even when the name holds some itself: in "7 (a) b) S 1"
    // the fields begin at "S".
    const qsizetype nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return std::nullopt;
    // After the name: state is field 3, start time is field 22.
    const QList<QByteArray> fields = line.mid(nameEnd + 1).simplified().split(' ');
    // State has index 0 once the name is cut off, so field 22 has index 19 and at least 20 fields
    // are needed.
    constexpr qsizetype startTimeIndex = 22 - 3;
    if (fields.size() <= startTimeIndex)
        return std::nullopt;
    bool ok = false;
    const unsigned long long ticks = fields[startTimeIndex].toULongLong(&ok);
    return ok ? std::optional(ticks) : std::nullopt;
}

std::optional<double> secondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto ticks = startTicksFromStatLine(stat.readAll());
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    timespec sinceBoot = {};
    // The kernel counts the start time on the boot-time clock, suspend included.
    if (!ticks || ticksPerSecond <= 0 || ::clock_gettime(CLOCK_BOOTTIME, &sinceBoot) != 0)
        return std::nullopt;
    const double now = static_cast<double>(sinceBoot.tv_sec) + static_cast<double>(sinceBoot.tv_nsec) / 1e9;
    // With 100 ticks per second, 250000 ticks are 2500 s; at 2503.5 s since boot the result is
    // 3.5.
    const double started = static_cast<double>(*ticks) / static_cast<double>(ticksPerSecond);
    return now >= started ? std::optional(now - started) : std::nullopt;
}
