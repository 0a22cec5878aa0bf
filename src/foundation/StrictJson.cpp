#include "foundation/StrictJson.h"

#include "foundation/UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

} // namespace

std::optional<QString> StrictJson::string(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString()) {
        fail();
        return std::nullopt;
    }
    return value.toString();
}

std::optional<qint64> StrictJson::integerValue(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble()) {
        fail();
        return std::nullopt;
    }
    // toInteger() gives the default for a fractional or out-of-range number; 0 is the
    // only default that a real 0 (or -0) can be told apart from.
    const qint64 integer = value.toInteger(0);
    if (integer == 0 && value.toDouble() != 0.0) {
        fail();
        return std::nullopt;
    }
    return integer;
}

std::optional<qint64> StrictJson::integer(const QJsonObject &object, QLatin1StringView key)
{
    return integerValue(object.value(key));
}

std::optional<double> StrictJson::number(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isDouble()) {
        fail();
        return std::nullopt;
    }
    return value.toDouble();
}

std::optional<bool> StrictJson::boolean(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isBool()) {
        fail();
        return std::nullopt;
    }
    return value.toBool();
}

std::optional<QJsonArray> StrictJson::array(const QJsonObject &object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isArray()) {
        fail();
        return std::nullopt;
    }
    return value.toArray();
}

std::optional<QJsonObject> StrictJson::objectValue(const QJsonValue &value)
{
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isObject()) {
        fail();
        return std::nullopt;
    }
    return value.toObject();
}

std::optional<QJsonObject> StrictJson::object(const QJsonObject &object, QLatin1StringView key)
{
    return objectValue(object.value(key));
}

std::optional<QUuid> StrictJson::uuid(const QJsonObject &object, QLatin1StringView key)
{
    const std::optional<QString> text = string(object, key);
    if (!text)
        return std::nullopt;
    std::optional<QUuid> uuid = uuidFromText(*text);
    if (!uuid)
        fail();
    return uuid;
}

std::optional<QJsonValue> parseJson(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    return std::nullopt;
}
