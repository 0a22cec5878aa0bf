#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <chrono>
#include <ctime>

// The armed kernel timers (timerfds) of this process that count on the continuous clock
// (CLOCK_BOOTTIME, which keeps counting while the computer sleeps), as the kernel reports
// them in /proc/self/fdinfo: the time left until each one fires.
inline QList<std::chrono::nanoseconds> armedContinuousClockTimers()
{
    static const QRegularExpression clockLine(
        QStringLiteral(R"(^clockid:\s*(\d+)$)"), QRegularExpression::MultilineOption);
    static const QRegularExpression valueLine(
        QStringLiteral(R"(^it_value:\s*\((\d+),\s*(\d+)\)$)"), QRegularExpression::MultilineOption);
    QList<std::chrono::nanoseconds> armed;
    const QDir fdinfo(QStringLiteral("/proc/self/fdinfo"));
    for (const QString &entry : fdinfo.entryList(QDir::Files)) {
        QFile file(fdinfo.filePath(entry));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString info = QString::fromLatin1(file.readAll());
        const auto clock = clockLine.match(info);
        const auto value = valueLine.match(info);
        if (!clock.hasMatch() || !value.hasMatch() || clock.captured(1).toInt() != CLOCK_BOOTTIME)
            continue;
        const std::chrono::nanoseconds left = std::chrono::seconds(value.captured(1).toLongLong())
            + std::chrono::nanoseconds(value.captured(2).toLongLong());
        if (left.count() > 0)
            armed.append(left);
    }
    return armed;
}
