/*
 * Each request passes through `answer`, which counts it and queues its work on the event loop. The
 * work then runs against the shared `Server` as it is at that moment, so a test can still change
 * the content or set a failure after the call was made. Zone and record requests look at the
 * injected failures first, then at the zone or record, and only then change anything. Saves and
 * deletes compare change tags, which `put` hands out, and `zoneTag` sums up a zone from its marks,
 * names and tags.
 */
#pragma once

#include "platform/cloud/CloudDatabase.h"

#include <QMap>
#include <QObject>
#include <QUuid>
#include <memory>

// A cloud database in memory that keeps the rules of the real one: compare-and-swap saves,
// change tags that change with every save, answers that arrive later. Tests reach into its
// zones to play another computer, and make it fail on purpose.
class InMemoryCloudDatabase final : public CloudDatabase {
public:
    struct Stored {
        CloudRecord record; // with its system fields
    };
    // The server's content, shared by every database made on it (several computers).
    struct Server {
        // Zone name, then record name. QMap keeps its keys sorted, so a listing and a zone tag do
        // not depend on the order of insertion.
        QMap<QString, QMap<QString, Stored>> zones;
        // The marks each zone carries; a zone emptied or made anew has none.
        QMap<QString, QStringList> identities;
        // One counter for all zones, so a record that is deleted and saved again gets a tag it did
        // not have before.
        int nextTag = 1;
        // Raised when a request is made, by any database on this server, not when it is answered.
        // `accountIdentifier` does not count.
        int requests = 0;
        // Raised when the request runs, and also if it then fails.
        int zoneTagRequests = 0;
        // While set, zone and record requests answer with this error and change nothing.
        // `accountStatus` ignores it and gives `accountAnswer`.
        std::optional<CloudError> failEverything;
        // Consulted by `saveRecord` alone, after `failEverything`, so reading and deleting go on
        // working.
        std::optional<CloudError> failSaves;
        CloudResult<CloudAccountStatus> accountAnswer = CloudAccountStatus::available;
        // Names whose file on the server holds no record.
        QSet<QString> unreadable;

        // Writes as another computer would; returns the stored record.
        CloudRecord put(CloudRecord record)
        {
            // Replaces whatever tag the record came with and compares nothing, so the write
            // succeeds even over a newer record. The quotes are part of the tag: the first one is
            // "1" with its quotes. A zone that does not exist yet is created.
            record.setChangeTag(QStringLiteral("\"%1\"").arg(nextTag++));
            zones[record.recordID().zoneName][record.recordID().recordName] = Stored {record};
            return record;
        }
        // Empties the zone, marks and all, as deleting its folder and making it again does.
        void empty(const QString &zoneName)
        {
            // The zone itself stays, so later requests find it empty instead of getting
            // `zoneNotFound`.
            zones[zoneName].clear();
            identities.remove(zoneName);
        }
    };

    explicit InMemoryCloudDatabase(std::shared_ptr<Server> server, QString account = QStringLiteral("tester"))
        : m_server(std::move(server))
        , m_account(std::move(account))
    { }

    Server &server() { return *m_server; }

    QString accountIdentifier() const override { return m_account; }

    void accountStatus(std::function<void(CloudResult<CloudAccountStatus>)> done) override
    {
        answer([this, done] { done(m_server->accountAnswer); });
    }

    void saveZone(const QString &zoneName, Done done) override
    {
        answer([this, zoneName, done] {
            // `Done` takes an optional error, so the field is passed as it is; requests with a
            // result pass the error inside it.
            if (m_server->failEverything)
                return done(m_server->failEverything);
            // An existing zone keeps its records and marks, and saving it again still succeeds. A
            // new one starts without marks, even if some were left under its name.
            if (!m_server->zones.contains(zoneName)) {
                m_server->zones.insert(zoneName, {});
                m_server->identities.remove(zoneName);
            }
            done(std::nullopt);
        });
    }

    void markZone(const QString &zoneName, std::function<void(CloudResult<QString>)> done) override
    {
        answer([this, zoneName, done] {
            if (m_server->failEverything)
                return done(*m_server->failEverything);
            if (!m_server->zones.contains(zoneName))
                return done(CloudError {CloudErrorCode::zoneNotFound, nullptr});
            const QString identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // Marks add up: a zone marked twice carries both, in order, and its zone tag changes
            // each time.
            m_server->identities[zoneName].append(identity);
            done(identity);
        });
    }

    void listZone(const QString &zoneName, std::function<void(CloudResult<CloudZoneListing>)> done) override
    {
        answer([this, zoneName, done] {
            if (m_server->failEverything)
                return done(*m_server->failEverything);
            if (!m_server->zones.contains(zoneName))
                return done(CloudError {CloudErrorCode::zoneNotFound, nullptr});
            CloudZoneListing listing;
            const auto &zone = m_server->zones[zoneName];
            // Names in `unreadable` are listed like the others if they have a record; only
            // fetching them fails. Reading the tag without a check relies on `put` having given
            // each stored record one.
            for (auto stored = zone.constBegin(); stored != zone.constEnd(); ++stored)
                listing.records.append(CloudRecordTag {stored.key(), *stored->record.changeTag()});
            // Taken in the same event as the records, so the tag describes exactly this listing.
            listing.zoneTag = zoneTag(zoneName);
            listing.identities = m_server->identities.value(zoneName);
            done(listing);
        });
    }

    void fetchZoneTag(
        const QString &zoneName, std::function<void(CloudResult<std::optional<QString>>)> done) override
    {
        answer([this, zoneName, done] {
            ++m_server->zoneTagRequests;
            if (m_server->failEverything)
                return done(*m_server->failEverything);
            if (!m_server->zones.contains(zoneName))
                return done(CloudError {CloudErrorCode::zoneNotFound, nullptr});
            done(zoneTag(zoneName));
        });
    }

    void fetchRecord(const CloudRecordID &id, std::function<void(CloudResult<CloudRecord>)> done) override
    {
        answer([this, id, done] {
            if (m_server->failEverything)
                return done(*m_server->failEverything);
            done(stored(id));
        });
    }

    void saveRecord(const CloudRecord &record, std::function<void(CloudResult<CloudRecord>)> done) override
    {
        answer([this, record, done] {
            if (m_server->failEverything)
                return done(*m_server->failEverything);
            if (m_server->failSaves)
                return done(*m_server->failSaves);
            const CloudRecordID &id = record.recordID();
            if (!m_server->zones.contains(id.zoneName))
                return done(CloudError {CloudErrorCode::zoneNotFound, nullptr});
            const auto &zone = m_server->zones[id.zoneName];
            const auto current = zone.constFind(id.recordName);
            // A record without a tag means "create" and matches only if the name is free;
            // otherwise the tags must be equal. If the server holds "3", a save carrying "2" or no
            // tag at all is refused.
            const bool matches = current == zone.constEnd()
                ? !record.changeTag()
                : record.changeTag() == current->record.changeTag();
            if (!matches) {
                // The save carried a tag but the record is gone, as when another computer deleted
                // it.
                if (current == zone.constEnd())
                    return done(CloudError {CloudErrorCode::unknownItem, nullptr});
                // The server's version goes along with the error, so the caller has both sides of
                // the conflict.
                return done(CloudError {CloudErrorCode::serverRecordChanged,
                    std::make_shared<const CloudRecord>(current->record)});
            }
            // A successful save replaces the unreadable file. The set knows record names alone,
            // not their zones.
            m_server->unreadable.remove(id.recordName);
            // The answer carries the new tag, which the next save of this record has to send.
            done(m_server->put(record));
        });
    }

    void deleteRecord(const CloudRecordID &id, const std::optional<QString> &changeTag, Done done) override
    {
        answer([this, id, changeTag, done] {
            if (m_server->failEverything)
                return done(m_server->failEverything);
            auto &zone = m_server->zones[id.zoneName];
            const auto current = zone.constFind(id.recordName);
            if (current == zone.constEnd())
                return done(CloudError {CloudErrorCode::unknownItem, nullptr});
            // Without a tag the delete is unconditional. Unlike a refused save, a refused delete
            // does not bring the server's record along.
            if (changeTag && changeTag != current->record.changeTag())
                return done(CloudError {CloudErrorCode::serverRecordChanged, nullptr});
            zone.remove(id.recordName);
            done(std::nullopt);
        });
    }

private:
    // Every name and tag of the zone: it changes with any record or mark added, replaced or
    // removed.
    QString zoneTag(const QString &zoneName) const
    {
        // An unmarked zone with record a tagged "1" and b tagged "2" gives a"1"b"2". Callers check
        // first that the zone exists, because `[]` below would add it.
        QString tag = m_server->identities.value(zoneName).join(QString());
        const auto &zone = m_server->zones[zoneName];
        for (auto stored = zone.constBegin(); stored != zone.constEnd(); ++stored)
            tag += stored.key() + *stored->record.changeTag();
        return tag;
    }

    CloudResult<CloudRecord> stored(const CloudRecordID &id) const
    {
        // Comes before the lookup, so a name can be unreadable without a stored record.
        if (m_server->unreadable.contains(id.recordName))
            return CloudError {CloudErrorCode::unreadableRecord, nullptr};
        // `value` yields an empty zone if there is none and does not create it, so a missing zone
        // reads as `unknownItem` here.
        const auto &zone = m_server->zones.value(id.zoneName);
        const auto found = zone.constFind(id.recordName);
        if (found == zone.constEnd())
            return CloudError {CloudErrorCode::unknownItem, nullptr};
        return found->record;
    }

    template <typename Answer> void answer(Answer answer)
    {
        ++m_server->requests;
        // The queued work belongs to `m_context`. Destroying the database drops what has not run
        // yet, so the captured `this` is not used afterwards and those callbacks are not called.
        QMetaObject::invokeMethod(&m_context, answer, Qt::QueuedConnection);
    }

    std::shared_ptr<Server> m_server;
    QString m_account;
    QObject m_context;
};
