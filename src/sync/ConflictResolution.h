#pragma once

#include "foundation/Timestamp.h"
#include "model/NoteSnapshot.h"

#include <QUuid>
#include <functional>
#include <optional>

// Which of two versions of a note wins when both changed: the later edit, ties broken the
// same way on every computer. A losing version with text of its own, trashed or not, is kept
// as a copy in Recently Deleted, so no text is thrown away silently.
struct ConflictResolution {
    enum class Winner { local, remote };

    Winner winner = Winner::remote;
    std::optional<NoteSnapshot> loserCopy;

    static ConflictResolution resolve(const NoteSnapshot &local, const NoteSnapshot &remote, Timestamp now,
        const std::function<QUuid()> &makeID);

    friend bool operator==(const ConflictResolution &, const ConflictResolution &) = default;
};
