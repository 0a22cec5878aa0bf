/*
 * Turns JSON bytes into a Qt value tree and reads typed values out of it. parseJson() drives a
 * JsonReader through the recursive readTree(); the StrictJson methods then pick values from the
 * result. Each keyed overload goes through atKey() to the overload for one value, which checks the
 * type with isPresent(). All of them share one failure flag, which nothing here clears, so a
 * caller checks failed() after its reads: nullopt alone does not tell an absent value from a wrong
 * one.
 */
#include "foundation/StrictJson.h"

#include "foundation/JsonReader.h"
#include "foundation/UuidText.h"

#include <QVariant>

bool StrictJson::isPresent(QJsonValueConstRef value, QJsonValue::Type expected)
{
    // Absence is tested before the type; otherwise an optional field stored as null would count as
    // a mismatch and fail the whole document.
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
    // An integer literal in range is held as one; every other number as a double.
    const QVariant held = value.toVariant();
    // Returned without a detour through double, which is exact only up to 2^53: 9007199254740993
    // would come back as 9007199254740992.
    if (held.typeId() == QMetaType::LongLong)
        return held.toLongLong();
    // The value is present but may be unusable, such as 1.5, so a nullopt here also sets the
    // failure flag and is not taken for a missing field.
    const std::optional<qint64> integer = JsonReader::wholeNumber(value.toDouble());
    if (!integer)
        fail();
    return integer;
}

std::optional<double> StrictJson::number(QJsonValueConstRef value)
{
    if (!isPresent(value, QJsonValue::Double))
        return std::nullopt;
    // Qt reports integers as Double too, so a stored 3 is accepted here and read as 3.0.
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
    // A string that is no UUID counts as a wrong value, not as a missing one, so the caller's
    // default does not quietly replace it.
    std::optional<QUuid> uuid = uuidFromText(value.toString());
    if (!uuid)
        fail();
    return uuid;
}

// A missing key returns before `read` runs and so never marks a failure. `read` is a pointer to a
// member called on this same object, so a wrong type found there sets this reader's flag. The
// template is defined here because its uses are all in this file.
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
    // The name alone stands for two overloads, so the type of `read` could not be deduced;
    // qOverload picks the one that takes a single value.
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

namespace {

QJsonValue readTree(JsonReader &reader)
{
    const std::optional<JsonReader::Type> type = reader.peek();
    if (!type)
        return {};
    switch (*type) {
    case JsonReader::Type::null:
        reader.null();
        return QJsonValue(QJsonValue::Null);
    case JsonReader::Type::boolean:
        return reader.boolean().value_or(false);
    case JsonReader::Type::number: {
        const auto number = reader.exactNumber();
        if (!number)
            return {};
        // Builds the value from whichever type the variant holds, so an integer is stored as an
        // integer. StrictJson::integer() relies on this for its exact path.
        return std::visit([](auto value) { return QJsonValue(value); }, *number);
    }
    case JsonReader::Type::string:
        return reader.string().value_or(QString());
    case JsonReader::Type::array: {
        QJsonArray array;
        if (reader.enterArray()) {
            while (reader.nextElement())
                array.append(readTree(reader));
        }
        return array;
    }
    case JsonReader::Type::object: {
        QJsonObject object;
        if (reader.enterObject()) {
            // Of a key given twice, the last value stands.
            while (reader.nextMember()) {
                // Taken before the value is read, because reading the value moves the same reader
                // on, through the keys of nested objects too.
                const QString key = QString::fromUtf8(reader.key());
                object.insert(key, readTree(reader));
            }
        }
        return object;
    }
    }
    return {};
}

} // namespace

std::optional<QJsonValue> parseJson(QByteArrayView bytes)
{
    JsonReader reader(bytes);
    QJsonValue value = readTree(reader);
    // The single check for the whole parse: unless the reader stands at the end, the tree built so
    // far is dropped, so "{} x" gives nullopt and not an empty object.
    if (!reader.atEnd())
        return std::nullopt;
    return value;
}
