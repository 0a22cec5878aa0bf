#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <optional>

// Strict reading of stored JSON: a key that is missing or null gives nullopt (the caller's
// default applies), a key of the wrong JSON type marks the reader failed. One reader is
// shared by a whole document, so a single wrong value anywhere discards all of it.
class StrictJson {
public:
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    std::optional<QString> string(const QJsonObject &object, QLatin1StringView key);
    // A JSON number without a fractional part that fits a signed 64-bit integer.
    std::optional<qint64> integer(const QJsonObject &object, QLatin1StringView key);
    std::optional<double> number(const QJsonObject &object, QLatin1StringView key);
    std::optional<bool> boolean(const QJsonObject &object, QLatin1StringView key);
    std::optional<QJsonArray> array(const QJsonObject &object, QLatin1StringView key);
    std::optional<QJsonObject> object(const QJsonObject &object, QLatin1StringView key);
    // A string holding a UUID in the 36-character form, either letter case.
    std::optional<QUuid> uuid(const QJsonObject &object, QLatin1StringView key);

    // The same checks on a bare value (array elements); null gives nullopt.
    std::optional<QJsonObject> objectValue(const QJsonValue &value);
    std::optional<qint64> integerValue(const QJsonValue &value);

private:
    bool m_failed = false;
};

// Parses bytes as JSON; nullopt on any syntax error. `value` may be any JSON value.
std::optional<QJsonValue> parseJson(const QByteArray &bytes);
