#pragma once

#include "foundation/Timestamp.h"
#include "model/NoteSnapshot.h"

#include <QByteArray>
#include <QUuid>
#include <functional>
#include <optional>

class NoteStore;

// Brings a note or a deletion fetched from the server into the store, and says what has to
// go back up. Keeps nothing between calls; main thread only.
class NoteSyncMerger {
public:
    enum class Outcome {
        inserted,
        updated,
        unchanged,
        keptLocal,
        removed,
        keptLocalAfterRemoteDelete,
        ignored
    };

    struct Result {
        Outcome outcome = Outcome::ignored;
        std::optional<QUuid> conflictCopyID;
        bool localNeedsUpload = false;

        friend bool operator==(const Result &, const Result &) = default;
    };

    NoteSyncMerger(NoteStore &store, std::function<Timestamp()> now, std::function<QUuid()> makeID);

    // `hasPendingLocalSave`: the local note has a change the server has not confirmed yet.
    Result merge(
        const NoteSnapshot &remote, const std::optional<QByteArray> &systemFields, bool hasPendingLocalSave);
    Result mergeDeletion(const QUuid &noteID, bool hasPendingLocalSave);

private:
    NoteStore &m_store;
    std::function<Timestamp()> m_now;
    std::function<QUuid()> m_makeID;
};
