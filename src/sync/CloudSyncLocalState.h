#pragma once

#include "foundation/Timestamp.h"

#include <QByteArray>
#include <QList>
#include <QUuid>
#include <optional>

// The content of SyncState.json: the engine's state as it last handed it over, the notes
// purged while no engine ran (their records still have to be deleted), and when the last
// sync finished.
struct CloudSyncLocalState {
    std::optional<QByteArray> engineState;
    QList<QUuid> pendingDeletions;
    std::optional<Timestamp> lastSyncDate;

    // {"engineState":{...},"pendingDeletions":["<UUID>",...],"lastSyncDate":<seconds since 2001>}
    QByteArray encoded() const;
    // The empty state for anything that is not such a file, or no file.
    static CloudSyncLocalState decode(const QByteArray &bytes);
    static CloudSyncLocalState read(const QString &path);
    // Atomic: the old file stays whole until the new one replaces it. False with `error` set
    // when it could not be written.
    bool write(const QString &path, QString &error) const;

    friend bool operator==(const CloudSyncLocalState &, const CloudSyncLocalState &) = default;
};
