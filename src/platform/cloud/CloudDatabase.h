#pragma once

#include "platform/cloud/CloudError.h"
#include "platform/cloud/CloudRecord.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

template <typename T> using CloudResult = std::variant<T, CloudError>;

enum class CloudAccountStatus { couldNotDetermine, available, restricted, noAccount, temporarilyUnavailable };

// One record in a zone's listing: its name and change tag.
struct CloudRecordTag {
    QString recordName;
    QString changeTag;
};

// A zone's records, and the zone's own tag as the listing found it: it changes whenever a
// record is added, replaced or removed. None when the server gives no such tag.
struct CloudZoneListing {
    QList<CloudRecordTag> records;
    std::optional<QString> zoneTag;
    // The identities the zone was marked with. A zone deleted and made again, or emptied, has
    // none of those it had before: it is another zone under the same name.
    QStringList identities;
};

// The user's database on the server: zones of records, each record saved only when the
// server still holds the version it was read as. Answers arrive later on the calling
// thread, never from inside the call; a database that is destroyed answers nothing more.
class CloudDatabase {
public:
    using Done = std::function<void(std::optional<CloudError>)>;

    virtual ~CloudDatabase() = default;

    // Which account this database belongs to (no secret in it).
    virtual QString accountIdentifier() const = 0;
    virtual void accountStatus(std::function<void(CloudResult<CloudAccountStatus>)> done) = 0;
    // Creates the zone; an existing zone is a success.
    virtual void saveZone(const QString &zoneName, Done done) = 0;
    // Marks the zone with a new identity, which its listings show from then on, and gives it.
    virtual void markZone(const QString &zoneName, std::function<void(CloudResult<QString>)> done) = 0;
    // Every record of the zone with its tag; zoneNotFound when the zone does not exist.
    virtual void listZone(const QString &zoneName, std::function<void(CloudResult<CloudZoneListing>)> done)
        = 0;
    // The zone's tag alone, as a listing would give it: far cheaper than a listing, so it is
    // asked often to learn whether anything changed.
    virtual void fetchZoneTag(
        const QString &zoneName, std::function<void(CloudResult<std::optional<QString>>)> done)
        = 0;
    // The record with its system fields; unknownItem when it is gone, unreadableRecord when
    // it is not a record.
    virtual void fetchRecord(const CloudRecordID &id, std::function<void(CloudResult<CloudRecord>)> done) = 0;
    // Creates the record when it has no change tag, else replaces the version with that tag.
    // Gives the record with its new system fields; serverRecordChanged (with the server's
    // record when it is readable) when the server holds another version.
    virtual void saveRecord(const CloudRecord &record, std::function<void(CloudResult<CloudRecord>)> done)
        = 0;
    // Deletes the record when it still has `changeTag` (any version when none is given).
    virtual void deleteRecord(const CloudRecordID &id, const std::optional<QString> &changeTag, Done done)
        = 0;
};
