/*
 * Writes a record as the JSON object kept on the server and reads such an object back. Both
 * directions work field by field: jsonValue picks the JSON form from the variant's alternative,
 * and readValue recognises the same four forms and refuses others. Decoding is strict about the
 * object as a whole but lenient about single fields: a bad field is skipped, while a wrong name,
 * type or size rejects the file.
 */
#include "platform/cloud/CloudRecordCodec.h"

#include "foundation/StrictJson.h"

#include <QJsonDocument>

namespace {

QJsonValue jsonValue(const CloudValue &value)
{
    if (const auto *text = std::get_if<QString>(&value))
        return *text;
    if (const auto *number = std::get_if<double>(&value))
        return *number;
    if (const auto *date = std::get_if<Timestamp>(&value))
        return QJsonObject {{QStringLiteral("date"), date->seconds}};
    const auto &bytes = std::get<QByteArray>(value);
    return QJsonObject {{QStringLiteral("bytes"), QString::fromLatin1(bytes.toBase64())}};
}

// The value of one field, or nullopt for a form this codec does not write.
std::optional<CloudValue> readValue(const QJsonValue &json)
{
    StrictJson reader;
    if (json.isString()) {
        const QString text = json.toString();
        return text.isValidUtf16() ? std::optional<CloudValue>(text) : std::nullopt;
    }
    if (json.isDouble())
        return CloudValue(json.toDouble());
    // The wrapper must hold exactly one member, so an object with both "date" and "bytes" is
    // dropped, not read as one of the two.
    if (!json.isObject() || json.toObject().size() != 1)
        return std::nullopt;
    const QJsonObject object = json.toObject();
    if (const auto date = reader.number(object, QLatin1StringView("date"));
        date && !reader.failed() && Timestamp(*date).isFinite())
        return CloudValue(Timestamp(*date));
    if (const auto text = reader.string(object, QLatin1StringView("bytes")); text && !reader.failed()) {
        auto decoded
            = QByteArray::fromBase64Encoding(text->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // Encoding the decoded bytes again must give the same text, so each value has one accepted
        // spelling: "YQ==" passes for the byte "a", while the unpadded "YQ" does not.
        if (decoded && text->toLatin1() == QByteArray(*decoded).toBase64())
            return CloudValue(*decoded);
    }
    return std::nullopt;
}

} // namespace

QByteArray CloudRecordCodec::encode(const CloudRecord &record)
{
    // QJsonObject keeps its keys sorted and the compact form has no spaces, so the bytes
    // depend on the record alone.
    QJsonObject fields;
    for (auto field = record.fields().constBegin(); field != record.fields().constEnd(); ++field)
        fields.insert(field.key(), jsonValue(field.value()));
    // The zone is not written; decode takes it from the id it is given.
    const QJsonObject object {{QStringLiteral("fields"), fields},
        {QStringLiteral("recordName"), record.recordID().recordName},
        {QStringLiteral("recordType"), record.recordType()}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CloudRecord> CloudRecordCodec::decode(const QByteArray &bytes, const CloudRecordID &id)
{
    if (bytes.size() > maximumRecordSize)
        return std::nullopt;
    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject object = parsed->toObject();
    StrictJson reader;
    const auto name = reader.string(object, QLatin1StringView("recordName"));
    const auto type = reader.string(object, QLatin1StringView("recordType"));
    const auto fields = reader.object(object, QLatin1StringView("fields"));
    // Names are compared without regard to case, but the record is built with the caller's id: a
    // file naming "ABC" read under "abc" yields a record called "abc".
    if (reader.failed() || !name || !type || type->isEmpty()
        || name->compare(id.recordName, Qt::CaseInsensitive) != 0)
        return std::nullopt;

    CloudRecord record(*type, id);
    if (fields) {
        for (auto field = fields->constBegin(); field != fields->constEnd(); ++field) {
            if (!field.key().isValidUtf16())
                continue;
            if (auto value = readValue(field.value()))
                record.setValue(field.key(), *value);
        }
    }
    return record;
}
