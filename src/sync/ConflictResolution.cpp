/*
 * Picks the winner between two differing versions of a note and, where the loser has text the
 * winner lacks, builds a trashed copy of the loser for the caller to store. It changes nothing
 * itself.
 */
#include "sync/ConflictResolution.h"

#include "model/ConflictResolver.h"
#include "sync/NoteRecord.h"

ConflictResolution ConflictResolution::resolve(const NoteSnapshot &local, const NoteSnapshot &remote,
    Timestamp now, const std::function<QUuid()> &makeID)
{
    if (NoteRecord::hasSameContent(local, remote))
        return ConflictResolution {Winner::remote, std::nullopt};

    // On matching dates the larger fingerprint wins. With fingerprints "a" and "b", the computer
    // holding "b" keeps local and the one holding "a" takes remote, so both end with "b".
    Winner winner;
    if (!ConflictResolver::datesMatch(local.modifiedAt, remote.modifiedAt))
        winner = local.modifiedAt > remote.modifiedAt ? Winner::local : Winner::remote;
    else
        winner = NoteRecord::fingerprint(local) <= NoteRecord::fingerprint(remote) ? Winner::remote
                                                                                   : Winner::local;

    const NoteSnapshot &loser = winner == Winner::local ? remote : local;
    const NoteSnapshot &kept = winner == Winner::local ? local : remote;
    const NoteDocument loserDocument = loser.decodedDocument();
    // A trashed loser is kept as well: it may carry an edit made before it was trashed.
    if (loserDocument.isEmpty() || kept.decodedDocument().hasSameContent(loserDocument))
        return ConflictResolution {winner, std::nullopt};

    // The copy gets its own note and block ids, so it cannot be mistaken for the note it came
    // from.
    NoteSnapshot copy = loser;
    copy.id = makeID();
    copy.documentData = loserDocument.withFreshBlockIDs().encodedData();
    copy.deletedAt = now;
    copy.conflictOfNoteID = loser.id;
    return ConflictResolution {winner, copy};
}
