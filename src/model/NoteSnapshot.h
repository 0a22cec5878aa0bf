#pragma once

#include "foundation/Timestamp.h"
#include "model/NoteDocument.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <optional>

// The synced attributes of one note as a value: what cloud sync reads from a note and hands
// back to the store.
struct NoteSnapshot {
    QUuid id;
    QByteArray documentData;
    QString colorRaw;
    double opacity = 1.0;
    Timestamp createdAt;
    Timestamp modifiedAt;
    std::optional<Timestamp> deletedAt;
    std::optional<QUuid> conflictOfNoteID;

    // Never fails: empty or undecodable bytes give the empty document.
    NoteDocument decodedDocument() const;

    friend bool operator==(const NoteSnapshot &, const NoteSnapshot &) = default;
};
