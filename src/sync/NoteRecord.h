#pragma once

#include "foundation/Timestamp.h"
#include "model/NoteSnapshot.h"
#include "platform/cloud/CloudRecord.h"

#include <QByteArray>
#include <optional>

class Note;

// The record form of a note on the server: one record of type "Note" per note, named by the
// note's id, in the zone "Notes", with the snapshot's fields. Reading fills in defaults and
// clamps; writing touches only the note's fields.
class NoteRecord {
public:
    static inline const QString recordType = QStringLiteral("Note");
    static inline const QString zoneName = QStringLiteral("Notes");

    static CloudRecordID recordID(const QUuid &noteID);

    // The synced attributes of a stored note.
    static NoteSnapshot snapshot(const Note &note);
    // The note a record describes; nullopt for a record that is not a note. `now` stands in
    // for dates the record lacks altogether.
    static std::optional<NoteSnapshot> snapshot(const CloudRecord &record, Timestamp now);
    static void write(const NoteSnapshot &snapshot, CloudRecord &record);

    // The record to send for a stored note: the server's last version of it (from its system
    // fields) when they are readable, else a new record, filled from the note.
    static CloudRecord record(const Note &note, const CloudRecordID &id);

    // Same document bytes, colour, opacity (within 0.0001), deletion time (within the sync
    // tolerance) and conflict origin; the creation and change times do not count.
    static bool hasSameContent(const NoteSnapshot &a, const NoteSnapshot &b);
    // Orders two versions of a note the same way on every computer (compare as bytes).
    static QByteArray fingerprint(const NoteSnapshot &snapshot);

    static constexpr double minimumOpacity = 0.4;
    static constexpr double maximumOpacity = 1.0;
    static constexpr double opacityTolerance = 0.0001;
};
