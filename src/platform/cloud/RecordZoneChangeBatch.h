#pragma once

#include "platform/cloud/CloudRecord.h"
#include "platform/cloud/PendingRecordZoneChange.h"

#include <QList>
#include <functional>
#include <optional>

// The records the engine sends next: built from pending changes, asking a provider for the
// record of each save. A provider that gives nothing leaves that save out.
struct RecordZoneChangeBatch {
    // What the server confirmed is stored once per batch; a crash in between costs only a
    // harmless second send of that batch.
    static constexpr qsizetype maximumSize = 400;

    QList<CloudRecord> recordsToSave;
    QList<CloudRecordID> recordIDsToDelete;

    bool isEmpty() const { return recordsToSave.isEmpty() && recordIDsToDelete.isEmpty(); }

    // At most maximumSize changes, in the order given.
    static RecordZoneChangeBatch make(const QList<PendingRecordZoneChange> &pendingChanges,
        const std::function<std::optional<CloudRecord>(const CloudRecordID &)> &recordProvider);
};
