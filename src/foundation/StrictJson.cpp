#include "foundation/StrictJson.h"

#include "foundation/UuidText.h"

#include <QJsonDocument>
#include <QJsonParseError>

bool StrictJson::isPresent(QJsonValueConstRef value, QJsonValue::Type expected)
{
    const QJsonValue::Type type = value.type();
    if (type == QJsonValue::Null || type == QJsonValue::Undefined)
        return false;
    if (type != expected) {
        fail();
        return false;
    }
    return true;
}

std::optional<QString> StrictJson::string(QJsonValueConstRef value)
{
    if (!isPresent(value, QJsonValue::String))
        return std::nullopt;
    QString text = value.toString();
    if (!text.isValidUtf16()) {
        fail();
        return std::nullopt;
    }
    return text;
}

std::optional<qint64> StrictJson::integer(QJsonValueConstRef value)
{
    if (!isPresent(value, QJsonValue::Double))
        return std::nullopt;
    // toInteger() gives the default for a fractional or out-of-range number; 0 is the
    // only default that a real 0 (or -0) can be told apart from.
    const qint64 integer = value.toInteger(0);
    if (integer == 0 && value.toDouble() != 0.0) {
        fail();
        return std::nullopt;
    }
    return integer;
}

std::optional<double> StrictJson::number(QJsonValueConstRef value)
{
    if (!isPresent(value, QJsonValue::Double))
        return std::nullopt;
    return value.toDouble();
}

std::optional<bool> StrictJson::boolean(QJsonValueConstRef value)
{
    if (!isPresent(value, QJsonValue::Bool))
        return std::nullopt;
    return value.toBool();
}

std::optional<QJsonArray> StrictJson::array(QJsonValueConstRef value)
{
    if (!isPresent(value, QJsonValue::Array))
        return std::nullopt;
    return value.toArray();
}

std::optional<QJsonObject> StrictJson::object(QJsonValueConstRef value)
{
    if (!isPresent(value, QJsonValue::Object))
        return std::nullopt;
    return value.toObject();
}

std::optional<QUuid> StrictJson::uuid(QJsonValueConstRef value)
{
    // No UTF-16 check: anything but 36 ASCII characters is no UUID anyway.
    if (!isPresent(value, QJsonValue::String))
        return std::nullopt;
    std::optional<QUuid> uuid = uuidFromText(value.toString());
    if (!uuid)
        fail();
    return uuid;
}

template <typename Result, typename Read>
std::optional<Result> StrictJson::atKey(const QJsonObject &object, QLatin1StringView key, Read read)
{
    const auto it = object.constFind(key);
    if (it == object.constEnd())
        return std::nullopt;
    return (this->*read)(*it);
}

std::optional<QString> StrictJson::string(const QJsonObject &object, QLatin1StringView key)
{
    return atKey<QString>(object, key, qOverload<QJsonValueConstRef>(&StrictJson::string));
}

std::optional<qint64> StrictJson::integer(const QJsonObject &object, QLatin1StringView key)
{
    return atKey<qint64>(object, key, qOverload<QJsonValueConstRef>(&StrictJson::integer));
}

std::optional<double> StrictJson::number(const QJsonObject &object, QLatin1StringView key)
{
    return atKey<double>(object, key, qOverload<QJsonValueConstRef>(&StrictJson::number));
}

std::optional<bool> StrictJson::boolean(const QJsonObject &object, QLatin1StringView key)
{
    return atKey<bool>(object, key, qOverload<QJsonValueConstRef>(&StrictJson::boolean));
}

std::optional<QJsonArray> StrictJson::array(const QJsonObject &object, QLatin1StringView key)
{
    return atKey<QJsonArray>(object, key, qOverload<QJsonValueConstRef>(&StrictJson::array));
}

std::optional<QJsonObject> StrictJson::object(const QJsonObject &object, QLatin1StringView key)
{
    return atKey<QJsonObject>(object, key, qOverload<QJsonValueConstRef>(&StrictJson::object));
}

std::optional<QUuid> StrictJson::uuid(const QJsonObject &object, QLatin1StringView key)
{
    return atKey<QUuid>(object, key, qOverload<QJsonValueConstRef>(&StrictJson::uuid));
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
