#pragma once

#include <QString>
#include <QUuid>
#include <array>
#include <optional>

// The one text form of a UUID in this system: 36 characters, hyphenated, upper-case hex.
QString uuidText(const QUuid &uuid);
QByteArray uuidUtf8(const QUuid &uuid);
// The same characters without an allocation, for writers that copy them at once.
std::array<char, 36> uuidChars(const QUuid &uuid);

// Reads the 36-character hyphenated form in either letter case; anything else is nullopt.
std::optional<QUuid> uuidFromText(QStringView text);
std::optional<QUuid> uuidFromUtf8(QByteArrayView text);
