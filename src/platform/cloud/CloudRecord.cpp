/*
 * Holds one record as a map of typed field values, and turns the part the server assigned into a
 * small JSON archive and back. The typed getters all go through one template, which checks the key
 * and the stored alternative together. The archive carries no fields, so a record read back from
 * it has its identity, change tag and times but an empty field map.
 */
#include "platform/cloud/CloudRecord.h"

#include "foundation/JsonWriter.h"
#include "foundation/StrictJson.h"

#include <cmath>

CloudRecord::CloudRecord(const QString &recordType, const CloudRecordID &id)
    : m_recordType(recordType)
    , m_recordID(id)
{ }

std::optional<CloudValue> CloudRecord::value(const QString &key) const
{
    const auto found = m_fields.constFind(key);
    return found == m_fields.constEnd() ? std::nullopt : std::optional(*found);
}

void CloudRecord::setValue(const QString &key, const std::optional<CloudValue> &value)
{
    if (value)
        m_fields.insert(key, *value);
    else
        m_fields.remove(key);
}

namespace {

// The stored alternative must match T exactly, with no conversion between kinds: after
// setValue("x", 5.0), number("x") gives 5.0 while date("x") and string("x") give nullopt.
template <typename T> std::optional<T> typed(const QMap<QString, CloudValue> &fields, const QString &key)
{
    const auto found = fields.constFind(key);
    if (found == fields.constEnd() || !std::holds_alternative<T>(*found))
        return std::nullopt;
    return std::get<T>(*found);
}

} // namespace

std::optional<QString> CloudRecord::string(const QString &key) const
{
    return typed<QString>(m_fields, key);
}

std::optional<double> CloudRecord::number(const QString &key) const
{
    return typed<double>(m_fields, key);
}

std::optional<Timestamp> CloudRecord::date(const QString &key) const
{
    return typed<Timestamp>(m_fields, key);
}

std::optional<QByteArray> CloudRecord::bytes(const QString &key) const
{
    return typed<QByteArray>(m_fields, key);
}

QByteArray CloudRecord::encodedSystemFields() const
{
    JsonWriter writer;
    writer.beginObject();
    if (m_changeTag) {
        writer.key("changeTag");
        writer.string(*m_changeTag);
    }
    // JSON has no form for infinity or NaN, so a time that is not finite is left out and reads
    // back as unset.
    if (m_creationDate && m_creationDate->isFinite()) {
        writer.key("creationDate");
        writer.number(m_creationDate->seconds);
    }
    if (m_modificationDate && m_modificationDate->isFinite()) {
        writer.key("modificationDate");
        writer.number(m_modificationDate->seconds);
    }
    writer.key("recordName");
    writer.string(m_recordID.recordName);
    writer.key("recordType");
    writer.string(m_recordType);
    writer.key("zoneName");
    writer.string(m_recordID.zoneName);
    writer.endObject();
    return writer.take();
}

std::optional<CloudRecord> CloudRecord::fromSystemFields(const QByteArray &archive)
{
    const auto parsed = parseJson(archive);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject object = parsed->toObject();
    StrictJson json;
    const auto name = json.string(object, QLatin1StringView("recordName"));
    const auto type = json.string(object, QLatin1StringView("recordType"));
    const auto zone = json.string(object, QLatin1StringView("zoneName"));
    const auto tag = json.string(object, QLatin1StringView("changeTag"));
    const auto created = json.number(object, QLatin1StringView("creationDate"));
    const auto modified = json.number(object, QLatin1StringView("modificationDate"));
    // Name, type and zone are required, and an id needs a non-empty name and zone; the tag and the
    // times may be absent, as encodedSystemFields leaves them out when unset. failed() is asked
    // once, after all six reads.
    if (json.failed() || !name || !type || !zone || name->isEmpty() || zone->isEmpty())
        return std::nullopt;
    CloudRecord record(*type, CloudRecordID {*name, *zone});
    record.m_changeTag = tag;
    if (created)
        record.m_creationDate = Timestamp(*created);
    if (modified)
        record.m_modificationDate = Timestamp(*modified);
    return record;
}
