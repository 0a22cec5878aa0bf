#pragma once

#include "platform/cloud/CloudSyncEvent.h"
#include "platform/cloud/RecordZoneChangeBatch.h"

#include <optional>

class CloudSyncEngine;

// Answers the engine's questions and takes its reports. Called on the engine's thread (the
// main thread), one call at a time.
class CloudSyncEngineDelegate {
public:
    virtual ~CloudSyncEngineDelegate() = default;

    virtual void handleEvent(const CloudSyncEvent &event, CloudSyncEngine &engine) = 0;
    // The next changes to send, chosen from `pendingChanges`; nothing when there are none.
    virtual std::optional<RecordZoneChangeBatch> nextRecordZoneChangeBatch(
        const QList<PendingRecordZoneChange> &pendingChanges, CloudSyncEngine &engine)
        = 0;
};
