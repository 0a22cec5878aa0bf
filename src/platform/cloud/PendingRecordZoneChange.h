/*
 * A pending change names its record by ID and carries no contents, so a save sends what the record
 * holds when the batch is built.
 */
#pragma once

#include "platform/cloud/CloudRecordID.h"

// A change of one record that the engine still has to send.
struct PendingRecordZoneChange {
    enum class Kind { saveRecord, deleteRecord };

    Kind kind = Kind::saveRecord;
    CloudRecordID recordID;

    static PendingRecordZoneChange save(const CloudRecordID &id) { return {Kind::saveRecord, id}; }
    static PendingRecordZoneChange remove(const CloudRecordID &id) { return {Kind::deleteRecord, id}; }

    friend bool operator==(const PendingRecordZoneChange &, const PendingRecordZoneChange &) = default;
};

// Hashes the same two fields that equality compares, so equal changes get equal hashes; a save and
// a delete of one record stay distinct.
inline size_t qHash(const PendingRecordZoneChange &change, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(change.kind), change.recordID);
}
