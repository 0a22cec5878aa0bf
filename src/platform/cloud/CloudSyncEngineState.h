#pragma once

#include "platform/cloud/PendingDatabaseChange.h"
#include "platform/cloud/PendingRecordZoneChange.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <optional>

// What the engine must remember across launches: the account it belongs to, the changes it
// has yet to send, and for each zone it knows the tag of every record as last seen and the
// identity the zone carried. A zone present here is one the engine has seen on the server.
struct CloudSyncEngineState {
    struct KnownRecord {
        QString recordType;
        QString changeTag;

        friend bool operator==(const KnownRecord &, const KnownRecord &) = default;
    };

    QString account;
    QList<PendingDatabaseChange> pendingDatabaseChanges;
    QList<PendingRecordZoneChange> pendingRecordZoneChanges;
    QMap<QString, QMap<QString, KnownRecord>> zones;
    // Of the zones above: the identity each was listed with. A zone of a state written before
    // zones had identities has none.
    QMap<QString, QString> zoneIdentities;

    // JSON, compact, records in name order.
    QByteArray serialization() const;
    // nullopt for bytes that are not such a serialization.
    static std::optional<CloudSyncEngineState> fromSerialization(const QByteArray &bytes);

    friend bool operator==(const CloudSyncEngineState &, const CloudSyncEngineState &) = default;
};
