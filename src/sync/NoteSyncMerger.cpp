/*
 * Applies fetched notes and deletions to the store. A note without unconfirmed local changes
 * simply follows the server; one with such changes goes through ConflictResolution, or for a
 * deletion is kept if it still has content and is not in the trash. The returned Result tells the
 * caller what happened and whether the local note must be uploaded.
 */
#include "sync/NoteSyncMerger.h"

#include "foundation/Log.h"
#include "model/ConflictResolver.h"
#include "model/NoteStore.h"
#include "sync/ConflictResolution.h"
#include "sync/NoteRecord.h"

NoteSyncMerger::NoteSyncMerger(
    NoteStore &store, std::function<Timestamp()> now, std::function<QUuid()> makeID)
    : m_store(store)
    , m_now(std::move(now))
    , m_makeID(std::move(makeID))
{ }

NoteSyncMerger::Result NoteSyncMerger::merge(
    const NoteSnapshot &remote, const std::optional<QByteArray> &systemFields, bool hasPendingLocalSave)
{
    const auto note = m_store.note(remote.id);
    if (!note) {
        m_store.insertSnapshot(remote, systemFields, true);
        return Result {Outcome::inserted, std::nullopt, false};
    }
    const NoteSnapshot local = NoteRecord::snapshot(*note);
    // With nothing pending, the remote version is taken even if its date is older. The comparison
    // only decides between reporting unchanged and updated.
    if (!hasPendingLocalSave) {
        const bool same = NoteRecord::hasSameContent(local, remote)
            && ConflictResolver::datesMatch(local.modifiedAt, remote.modifiedAt);
        // Applied either way, so the note learns the server's system fields.
        m_store.applySnapshot(remote, *note, systemFields);
        return Result {same ? Outcome::unchanged : Outcome::updated, std::nullopt, false};
    }

    const auto resolution = ConflictResolution::resolve(local, remote, m_now(), m_makeID);
    Result result;
    if (resolution.winner == ConflictResolution::Winner::remote) {
        m_store.applySnapshot(remote, *note, systemFields);
        result = Result {Outcome::updated, std::nullopt, false};
    } else {
        // The local text stays but the server's system fields are adopted, so the next upload
        // builds on the server's current version of the record.
        note->setCloudSystemFields(systemFields);
        m_store.save();
        result = Result {Outcome::keptLocal, std::nullopt, true};
    }
    if (resolution.loserCopy) {
        // The copy has a new id and no system fields, as no server record belongs to it.
        // localNeedsUpload speaks only for the original note; the copy is reported through
        // conflictCopyID.
        m_store.insertSnapshot(*resolution.loserCopy, std::nullopt, false);
        result.conflictCopyID = resolution.loserCopy->id;
        Log::keptConflictCopy();
    }
    return result;
}

NoteSyncMerger::Result NoteSyncMerger::mergeDeletion(const QUuid &noteID, bool hasPendingLocalSave)
{
    const auto note = m_store.note(noteID);
    if (!note)
        return Result {Outcome::ignored, std::nullopt, false};
    // An empty or already trashed note is removed despite its pending change.
    if (hasPendingLocalSave && !note->isEmpty() && !note->isDeleted()) {
        // Goes up again as a new record under the same name.
        note->setCloudSystemFields(std::nullopt);
        note->setCloudUploadedModifiedAt(std::nullopt);
        m_store.save();
        return Result {Outcome::keptLocalAfterRemoteDelete, std::nullopt, true};
    }
    m_store.purge(*note, ChangeOrigin::cloud);
    return Result {Outcome::removed, std::nullopt, false};
}
