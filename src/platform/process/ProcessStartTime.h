#pragma once

#include <QByteArray>
#include <optional>

// How long ago the kernel started this process, from /proc/self/stat (clock-tick
// resolution, usually 10 ms). Nothing when the record cannot be read.
std::optional<double> secondsSinceProcessStart();

// The start time field (clock ticks after boot) of one /proc/<pid>/stat line. The command
// name in parentheses may itself hold blanks and parentheses.
std::optional<unsigned long long> startTicksFromStatLine(const QByteArray &line);
