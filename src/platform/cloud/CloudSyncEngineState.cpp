/*
 * Turns the engine's state into JSON bytes and back, so that a later run can resume from them. The
 * writer and the reader share one layout, with the key names spelled out in both, so a change to
 * either needs the same change in the other. Reading is all or nothing: one malformed entry
 * discards the whole state, since a partly restored one would silently lose pending changes or
 * known records.
 */
#include "platform/cloud/CloudSyncEngineState.h"

#include "foundation/JsonWriter.h"
#include "foundation/StrictJson.h"

// Writes the keys of each object in alphabetical order. The pending lists become arrays in their
// own order, which the reader restores by appending. A pending save of record "a" in zone "Z"
// becomes {"kind":"save","name":"a","zone":"Z"}.
QByteArray CloudSyncEngineState::serialization() const
{
    JsonWriter writer(4096);
    writer.beginObject();
    writer.key("account");
    writer.string(account);
    writer.key("pendingDatabaseChanges");
    writer.beginArray();
    for (const auto &change : pendingDatabaseChanges) {
        writer.beginObject();
        writer.key("saveZone");
        writer.string(change.zoneName);
        writer.endObject();
    }
    writer.endArray();
    writer.key("pendingRecordZoneChanges");
    writer.beginArray();
    for (const auto &change : pendingRecordZoneChanges) {
        writer.beginObject();
        writer.key("kind");
        // Any kind but saveRecord is written as "delete", so a further kind would need its own
        // word here and in the reader, which accepts just these two.
        writer.string(change.kind == PendingRecordZoneChange::Kind::saveRecord ? QByteArrayView("save")
                                                                               : QByteArrayView("delete"));
        writer.key("name");
        writer.string(change.recordID.recordName);
        writer.key("zone");
        writer.string(change.recordID.zoneName);
        writer.endObject();
    }
    writer.endArray();
    writer.key("zones");
    writer.beginArray();
    for (auto zone = zones.constBegin(); zone != zones.constEnd(); ++zone) {
        writer.beginObject();
        // A zone without a known identity gets no such key, rather than an empty string.
        // Identities are looked up by the zones listed here, so one whose zone is not in `zones`
        // is not written.
        if (const auto identity = zoneIdentities.constFind(zone.key()); identity != zoneIdentities.cend()) {
            writer.key("identity");
            writer.string(*identity);
        }
        writer.key("name");
        writer.string(zone.key());
        writer.key("records");
        writer.beginArray();
        for (auto record = zone->constBegin(); record != zone->constEnd(); ++record) {
            writer.beginObject();
            writer.key("name");
            writer.string(record.key());
            writer.key("tag");
            writer.string(record->changeTag);
            writer.key("type");
            writer.string(record->recordType);
            writer.endObject();
        }
        writer.endArray();
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
    return writer.take();
}

// Gives nothing when the bytes do not parse, when the top level is not an object (such as []), or
// when `json` has recorded a failure by the end.
std::optional<CloudSyncEngineState> CloudSyncEngineState::fromSerialization(const QByteArray &bytes)
{
    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->isObject())
        return std::nullopt;
    const QJsonObject object = parsed->toObject();
    StrictJson json;
    CloudSyncEngineState state;
    // The empty fallbacks here and below let reading run on to the end, where a single check
    // decides whether the result counts.
    state.account = json.string(object, QLatin1StringView("account")).value_or(QString());
    const QJsonArray databaseChanges
        = json.array(object, QLatin1StringView("pendingDatabaseChanges")).value_or(QJsonArray());
    for (const auto value : databaseChanges) {
        const auto change = json.object(value).value_or(QJsonObject());
        if (const auto zone = json.string(change, QLatin1StringView("saveZone")))
            state.pendingDatabaseChanges.append(PendingDatabaseChange::saveZone(*zone));
        else
            json.fail();
    }
    const QJsonArray recordChanges
        = json.array(object, QLatin1StringView("pendingRecordZoneChanges")).value_or(QJsonArray());
    for (const auto value : recordChanges) {
        const auto change = json.object(value).value_or(QJsonObject());
        const auto kind = json.string(change, QLatin1StringView("kind"));
        const auto name = json.string(change, QLatin1StringView("name"));
        const auto zone = json.string(change, QLatin1StringView("zone"));
        if (!kind || !name || !zone || (*kind != QLatin1String("save") && *kind != QLatin1String("delete"))) {
            // Skipping the entry does not drop it quietly: the recorded failure makes the final
            // check reject everything.
            json.fail();
            continue;
        }
        const CloudRecordID id {*name, *zone};
        state.pendingRecordZoneChanges.append(*kind == QLatin1String("save")
                ? PendingRecordZoneChange::save(id)
                : PendingRecordZoneChange::remove(id));
    }
    const QJsonArray zones = json.array(object, QLatin1StringView("zones")).value_or(QJsonArray());
    for (const auto value : zones) {
        const auto zone = json.object(value).value_or(QJsonObject());
        const auto zoneName = json.string(zone, QLatin1StringView("name"));
        if (!zoneName) {
            json.fail();
            continue;
        }
        // Creates the zone's entry even if its record array is empty, so a zone known to hold no
        // records stays distinct from an unknown one. Nothing else is added to `zones` while this
        // reference is in use.
        auto &records = state.zones[*zoneName];
        if (const auto identity = json.string(zone, QLatin1StringView("identity")))
            state.zoneIdentities.insert(*zoneName, *identity);
        const QJsonArray zoneRecords = json.array(zone, QLatin1StringView("records")).value_or(QJsonArray());
        for (const auto recordValue : zoneRecords) {
            const auto record = json.object(recordValue).value_or(QJsonObject());
            const auto name = json.string(record, QLatin1StringView("name"));
            const auto tag = json.string(record, QLatin1StringView("tag"));
            const auto type = json.string(record, QLatin1StringView("type"));
            if (!name || !tag || !type) {
                json.fail();
                continue;
            }
            // The type comes before the tag, unlike in the JSON; both are strings, so swapping
            // them would still compile. If a name occurs twice in a zone, the later entry wins.
            records.insert(*name, KnownRecord {*type, *tag});
        }
    }
    if (json.failed())
        return std::nullopt;
    return state;
}
