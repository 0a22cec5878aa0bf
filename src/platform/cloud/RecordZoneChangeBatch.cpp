/*
 * Takes changes from the front of the pending list and sorts them into saves and deletes, fetching
 * each record to save at that moment.
 */
#include "platform/cloud/RecordZoneChangeBatch.h"

RecordZoneChangeBatch RecordZoneChangeBatch::make(const QList<PendingRecordZoneChange> &pendingChanges,
    const std::function<std::optional<CloudRecord>(const CloudRecordID &)> &recordProvider)
{
    RecordZoneChangeBatch batch;
    qsizetype size = 0;
    for (const auto &change : pendingChanges) {
        if (size == maximumSize)
            break;
        // Counted before the provider is asked, so a save it leaves out still uses one of the
        // places.
        ++size;
        if (change.kind == PendingRecordZoneChange::Kind::deleteRecord) {
            batch.recordIDsToDelete.append(change.recordID);
        } else if (auto record = recordProvider(change.recordID)) {
            batch.recordsToSave.append(std::move(*record));
        }
    }
    return batch;
}
