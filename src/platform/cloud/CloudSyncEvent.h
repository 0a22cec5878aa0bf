#pragma once

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <variant>

// What the sync engine reports to its delegate, in the order it happens.
namespace CloudSyncEvents {

// The engine's state changed; keep the serialization to resume from it.
struct StateUpdate {
    QByteArray stateSerialization;
};

struct AccountChange {
    enum class ChangeType { signIn, signOut, switchAccounts };
    ChangeType changeType = ChangeType::signIn;
};

// `replaced`: the zone was made anew since it was last listed (deleted and made again, or
// emptied); what was known of it says nothing about the new one.
struct ZoneDeletion {
    enum class Reason { deleted, purged, encryptedDataReset, replaced };
    QString zoneName;
    Reason reason = Reason::deleted;
};

struct FetchedDatabaseChanges {
    QList<ZoneDeletion> deletions;
};

struct RecordDeletion {
    CloudRecordID recordID;
    QString recordType;
};

struct FetchedRecordZoneChanges {
    QList<CloudRecord> modifications;
    QList<RecordDeletion> deletions;
};

struct SentDatabaseChanges {
    QStringList savedZones;
    QList<std::pair<QString, CloudError>> failedZoneSaves;
};

struct SentRecordZoneChanges {
    QList<CloudRecord> savedRecords;
    // The record that was sent, with the reason it was refused.
    QList<std::pair<CloudRecord, CloudError>> failedRecordSaves;
    QList<CloudRecordID> deletedRecordIDs;
    QList<std::pair<CloudRecordID, CloudError>> failedRecordDeletes;
};

struct WillFetchChanges { };
struct WillFetchRecordZoneChanges {
    QString zoneName;
};
struct DidFetchRecordZoneChanges {
    QString zoneName;
    std::optional<CloudError> error;
};
// `error` is set when the fetch stopped before it had everything.
struct DidFetchChanges {
    std::optional<CloudError> error;
};
struct WillSendChanges { };
// `error` is set when changes stayed unsent (the engine tries them again later).
struct DidSendChanges {
    std::optional<CloudError> error;
};

} // namespace CloudSyncEvents

using CloudSyncEvent = std::variant<CloudSyncEvents::StateUpdate, CloudSyncEvents::AccountChange,
    CloudSyncEvents::FetchedDatabaseChanges, CloudSyncEvents::FetchedRecordZoneChanges,
    CloudSyncEvents::SentDatabaseChanges, CloudSyncEvents::SentRecordZoneChanges,
    CloudSyncEvents::WillFetchChanges, CloudSyncEvents::WillFetchRecordZoneChanges,
    CloudSyncEvents::DidFetchRecordZoneChanges, CloudSyncEvents::DidFetchChanges,
    CloudSyncEvents::WillSendChanges, CloudSyncEvents::DidSendChanges>;
