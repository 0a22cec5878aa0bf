#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QUuid>
#include <optional>

// Strict reading of stored JSON: a value that is missing or null gives nullopt (the caller's
// default applies), a value of the wrong JSON type marks the reader failed. One reader is
// shared by a whole document, so a single wrong value anywhere discards all of it.
class StrictJson {
public:
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    // Readers of one value, read in place from the parsed tree.
    // Text must be valid UTF-16: a lone surrogate escape could not be written back as read.
    std::optional<QString> string(QJsonValueConstRef value);
    // A JSON number without a fractional part that fits a signed 64-bit integer.
    std::optional<qint64> integer(QJsonValueConstRef value);
    std::optional<double> number(QJsonValueConstRef value);
    std::optional<bool> boolean(QJsonValueConstRef value);
    std::optional<QJsonArray> array(QJsonValueConstRef value);
    std::optional<QJsonObject> object(QJsonValueConstRef value);
    // A string holding a UUID in the 36-character form, either letter case.
    std::optional<QUuid> uuid(QJsonValueConstRef value);

    // The same, for the value under `key` of `object`.
    std::optional<QString> string(const QJsonObject &object, QLatin1StringView key);
    std::optional<qint64> integer(const QJsonObject &object, QLatin1StringView key);
    std::optional<double> number(const QJsonObject &object, QLatin1StringView key);
    std::optional<bool> boolean(const QJsonObject &object, QLatin1StringView key);
    std::optional<QJsonArray> array(const QJsonObject &object, QLatin1StringView key);
    std::optional<QJsonObject> object(const QJsonObject &object, QLatin1StringView key);
    std::optional<QUuid> uuid(const QJsonObject &object, QLatin1StringView key);

private:
    // False for a missing or null value; marks the reader failed when the type is wrong.
    bool isPresent(QJsonValueConstRef value, QJsonValue::Type expected);
    template <typename Result, typename Read>
    std::optional<Result> atKey(const QJsonObject &object, QLatin1StringView key, Read read);

    bool m_failed = false;
};

// Parses bytes as one JSON text, strictly (see JsonReader); nullopt when they are none. A
// top-level scalar is a JSON text too: callers check the type they expect.
std::optional<QJsonValue> parseJson(QByteArrayView bytes);
