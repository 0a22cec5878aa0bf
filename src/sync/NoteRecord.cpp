/*
 * Translates between stored notes, snapshots and server records, and compares snapshots for the
 * merge code. Incoming records are checked for type and name, then read field by field with
 * fallbacks. Outgoing ones start from the note's saved system fields where these fit, and are then
 * filled through write(). The comparison functions work on snapshots alone, so local and remote
 * versions are judged by the same rules.
 */
#include "sync/NoteRecord.h"

#include "foundation/UuidText.h"
#include "model/ConflictResolver.h"
#include "model/Note.h"

#include <algorithm>
#include <cmath>

namespace {

// These keys name the fields in records on the server. Changing one would make fields already
// stored there read as missing.
const QString documentKey = QStringLiteral("document");
const QString colorKey = QStringLiteral("color");
const QString opacityKey = QStringLiteral("opacity");
const QString createdAtKey = QStringLiteral("createdAt");
const QString modifiedAtKey = QStringLiteral("modifiedAt");
const QString deletedAtKey = QStringLiteral("deletedAt");
const QString conflictOfKey = QStringLiteral("conflictOf");
const QString schemaVersionKey = QStringLiteral("schemaVersion");

} // namespace

CloudRecordID NoteRecord::recordID(const QUuid &noteID)
{
    return CloudRecordID {uuidText(noteID), zoneName};
}

NoteSnapshot NoteRecord::snapshot(const Note &note)
{
    return NoteSnapshot {note.id(), note.documentData(), note.colorRaw(), note.opacity(), note.createdAt(),
        note.modifiedAt(), note.deletedAt(), note.conflictOfNoteID()};
}

std::optional<NoteSnapshot> NoteRecord::snapshot(const CloudRecord &record, Timestamp now)
{
    if (record.recordType() != recordType)
        return std::nullopt;
    // The record name is the note's id as text, the reverse of recordID(). A name that does not
    // parse gives no note.
    const auto id = uuidFromText(record.recordID().recordName);
    if (!id)
        return std::nullopt;
    NoteSnapshot snapshot;
    snapshot.id = *id;
    snapshot.documentData = record.bytes(documentKey).value_or(QByteArray());
    // Falls back from the note's own field to the record's modification date, then to now. It is
    // set before createdAt, which uses it as its last resort.
    snapshot.modifiedAt = record.date(modifiedAtKey).value_or(record.modificationDate().value_or(now));
    snapshot.colorRaw = record.string(colorKey).value_or(QStringLiteral("yellow"));
    // A missing opacity becomes 1.0, and a stored 0.2 is raised to 0.4.
    snapshot.opacity = std::clamp(record.number(opacityKey).value_or(1.0), minimumOpacity, maximumOpacity);
    snapshot.createdAt
        = record.date(createdAtKey).value_or(record.creationDate().value_or(snapshot.modifiedAt));
    snapshot.deletedAt = record.date(deletedAtKey);
    if (const auto conflictOf = record.string(conflictOfKey))
        snapshot.conflictOfNoteID = uuidFromText(*conflictOf);
    return snapshot;
}

void NoteRecord::write(const NoteSnapshot &snapshot, CloudRecord &record)
{
    record.setValue(documentKey, snapshot.documentData);
    record.setValue(colorKey, snapshot.colorRaw);
    record.setValue(opacityKey, snapshot.opacity);
    record.setValue(createdAtKey, snapshot.createdAt);
    record.setValue(modifiedAtKey, snapshot.modifiedAt);
    // An absent date is passed on as nullopt instead of being skipped, because the record may be a
    // rebuilt one and the note may have been restored since.
    record.setValue(
        deletedAtKey, snapshot.deletedAt ? std::optional<CloudValue>(*snapshot.deletedAt) : std::nullopt);
    record.setValue(conflictOfKey,
        snapshot.conflictOfNoteID ? std::optional<CloudValue>(uuidText(*snapshot.conflictOfNoteID))
                                  : std::nullopt);
    record.setValue(schemaVersionKey, 1.0);
}

CloudRecord NoteRecord::record(const Note &note, const CloudRecordID &id)
{
    std::optional<CloudRecord> rebuilt;
    if (const auto &systemFields = note.cloudSystemFields())
        rebuilt = CloudRecord::fromSystemFields(*systemFields);
    // Fields of another record would send this note under a wrong name.
    if (!rebuilt || rebuilt->recordType() != recordType || rebuilt->recordID() != id)
        rebuilt = CloudRecord(recordType, id);
    // Filled in both cases, so the record carries the note's present content whether it was
    // rebuilt or new.
    write(snapshot(note), *rebuilt);
    return *rebuilt;
}

bool NoteRecord::hasSameContent(const NoteSnapshot &a, const NoteSnapshot &b)
{
    // Opacities 0.5 and 0.50005 count as equal, 0.5 and 0.5002 do not. The deletion times go
    // through the same date comparison as the sync code uses elsewhere.
    return a.id == b.id && a.documentData == b.documentData && a.colorRaw == b.colorRaw
        && std::abs(a.opacity - b.opacity) < opacityTolerance
        && ConflictResolver::datesMatch(a.deletedAt, b.deletedAt) && a.conflictOfNoteID == b.conflictOfNoteID;
}

QByteArray NoteRecord::fingerprint(const NoteSnapshot &snapshot)
{
    // Four fixed decimals give an opacity one spelling, such as "0.8500" for 0.85. Deletion counts
    // only as a flag, not by its time.
    return snapshot.documentData + snapshot.colorRaw.toUtf8() + QByteArray::number(snapshot.opacity, 'f', 4)
        + (snapshot.deletedAt ? "1" : "0");
}
