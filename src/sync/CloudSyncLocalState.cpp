/*
 * Turns the locally kept sync state into JSON bytes and back, and moves those bytes to and from a
 * file. write() saves what encoded() builds, and read() hands the file's bytes to decode().
 * Decoding is all or nothing: one bad entry yields the empty state rather than a partly filled
 * one.
 */
#include "sync/CloudSyncLocalState.h"

#include "foundation/JsonWriter.h"
#include "foundation/StrictJson.h"
#include "foundation/UuidText.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

QByteArray CloudSyncLocalState::encoded() const
{
    JsonWriter writer;
    writer.beginObject();
    writer.key("pendingDeletions");
    writer.beginArray();
    for (const QUuid &id : pendingDeletions)
        writer.string(QByteArrayView(uuidUtf8(id)));
    writer.endArray();
    // A date that is not finite is left out, since JSON has no number for infinity or NaN.
    if (lastSyncDate && lastSyncDate->isFinite()) {
        writer.key("lastSyncDate");
        writer.number(lastSyncDate->secondsSince2001());
    }
    writer.endObject();
    // Position 1 is just past the opening brace. The inserted text can end in a comma because
    // pendingDeletions always follows it, even as an empty array.
    QByteArray bytes = writer.take();
    // The engine's state is JSON of its own; it goes in as it stands.
    if (engineState && parseJson(*engineState))
        bytes.insert(1, QByteArray("\"engineState\":") + *engineState + ',');
    return bytes;
}

CloudSyncLocalState CloudSyncLocalState::decode(const QByteArray &bytes)
{
    const auto parsed = parseJson(bytes);
    if (!parsed || !parsed->isObject())
        return {};
    const QJsonObject object = parsed->toObject();
    StrictJson json;
    const auto deletions = json.array(object, QLatin1StringView("pendingDeletions"));
    const auto engineState = json.object(object, QLatin1StringView("engineState"));
    const auto lastSyncDate = json.number(object, QLatin1StringView("lastSyncDate"));
    // Only pendingDeletions is required; the engine state and the date may be absent.
    if (json.failed() || !deletions)
        return {};
    CloudSyncLocalState state;
    for (const auto value : *deletions) {
        const auto id = json.uuid(value);
        if (!id || json.failed())
            return {};
        state.pendingDeletions.append(*id);
    }
    // Serialised anew, so spacing and key order may differ from the bytes in the file.
    if (engineState)
        state.engineState = QJsonDocument(*engineState).toJson(QJsonDocument::Compact);
    if (lastSyncDate)
        state.lastSyncDate = Timestamp::fromSecondsSince2001(*lastSyncDate);
    return state;
}

CloudSyncLocalState CloudSyncLocalState::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll());
}

bool CloudSyncLocalState::write(const QString &path, QString &error) const
{
    QSaveFile file(path);
    // The steps stop at the first failure. Without commit() the target file is not replaced.
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded()) < 0 || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
