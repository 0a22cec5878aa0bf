/*
 * Picks out the notes that still have to go to the cloud and brings cloud snapshots into the
 * store. The link between the two is the uploaded modification date kept on each note: a note is
 * pending while that date is absent or differs from its present one, blank live notes aside.
 * Taking in a snapshot can set both dates alike, so that the note is not sent straight back.
 */
#include "model/ConflictResolver.h"
#include "model/NoteSnapshot.h"
#include "model/NoteStore.h"

#include <cmath>

namespace {

// Opacities closer than this are the same content.
constexpr double opacityTolerance = 0.0001;

} // namespace

bool NoteStore::needsUpload(const Note &note) const
{
    // The blank test below is reached only without an uploaded date, so a note emptied after its
    // upload is still sent.
    if (const auto uploaded = note.cloudUploadedModifiedAt())
        return !ConflictResolver::datesMatch(uploaded, note.modifiedAt());
    // A blank live note stays on this computer until it has text.
    return !(note.isEmpty() && !note.isDeleted());
}

NoteStore::NoteList NoteStore::notesNeedingUpload() const
{
    NoteList result;
    for (const NoteList *list : {&m_notes, &m_deletedNotes}) {
        for (const auto &note : *list) {
            if (needsUpload(*note))
                result.append(note);
        }
    }
    return result;
}

// With the uploaded dates gone, needsUpload() picks every note again except blank live ones.
void NoteStore::resetCloudState()
{
    for (const NoteList *list : {&m_notes, &m_deletedNotes}) {
        for (const auto &note : *list) {
            note->setCloudSystemFields(std::nullopt);
            note->setCloudUploadedModifiedAt(std::nullopt);
        }
    }
    save();
}

void NoteStore::applySnapshot(
    const NoteSnapshot &snapshot, Note &note, const std::optional<QByteArray> &systemFields)
{
    if (!contains(note))
        return;
    // Read before the setters below overwrite the old state; the event at the end depends on these
    // comparisons.
    const bool wasLive = !note.isDeleted();
    const bool documentChanged = snapshot.documentData != note.documentData();
    const bool contentChanged = documentChanged || snapshot.colorRaw != note.colorRaw()
        || std::abs(snapshot.opacity - note.opacity()) > opacityTolerance;

    if (documentChanged)
        note.setDocumentData(snapshot.documentData, snapshot.decodedDocument().plainText());
    note.setColorRaw(snapshot.colorRaw);
    note.setOpacity(snapshot.opacity);
    note.setCreatedAt(snapshot.createdAt);
    note.setModifiedAt(snapshot.modifiedAt);
    note.setDeletedAt(snapshot.deletedAt);
    note.setConflictOfNoteID(snapshot.conflictOfNoteID);
    // Without new system fields the note keeps those it has.
    if (systemFields)
        note.setCloudSystemFields(systemFields);
    note.setCloudUploadedModifiedAt(snapshot.modifiedAt);
    save();
    reload();

    const bool isLive = !snapshot.deletedAt.has_value();
    std::optional<StoreEvent::Kind> kind;
    // At most one event goes out, and a move into or out of the trash wins: a note both edited and
    // deleted is published as trashed only. A change of dates alone publishes nothing.
    if (wasLive != isLive)
        kind = isLive ? StoreEvent::Kind::restored : StoreEvent::Kind::trashed;
    else if (contentChanged)
        kind = StoreEvent::Kind::content;
    if (kind)
        publish(note.id(), *kind, ChangeOrigin::cloud);
}

std::shared_ptr<Note> NoteStore::insertSnapshot(
    const NoteSnapshot &snapshot, const std::optional<QByteArray> &systemFields, bool markUploaded)
{
    const NoteDocument document = snapshot.decodedDocument();
    auto note = std::make_shared<Note>(snapshot.id, document,
        noteColorFromRawValue(snapshot.colorRaw).value_or(NoteColor::yellow), snapshot.opacity,
        snapshot.createdAt);
    // The bytes as received, not a re-encoding, so the note compares equal to its record.
    note->setDocumentData(snapshot.documentData, document.plainText());
    note->setModifiedAt(snapshot.modifiedAt);
    note->setDeletedAt(snapshot.deletedAt);
    note->setConflictOfNoteID(snapshot.conflictOfNoteID);
    note->setCloudSystemFields(systemFields);
    // Left unset, the date makes needsUpload() offer the note for upload, unless it is blank and
    // live.
    note->setCloudUploadedModifiedAt(markUploaded ? std::optional(snapshot.modifiedAt) : std::nullopt);
    return create(note, ChangeOrigin::cloud);
}
