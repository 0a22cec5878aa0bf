#pragma once

#include "platform/cloud/CloudAccount.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/WebDavMultistatus.h"

#include <QHash>
#include <QObject>
#include <chrono>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// The cloud database over WebDAV: a zone is the folder <address>/Lumivane/<zone>/, a record
// the file <name>.json in it, its change tag the strong ETag the server gave for those exact
// bytes. Saves are compare-and-swap: with If-Match and If-None-Match: * where the server
// honours them, else under a WebDAV lock, taken before the version on the server is compared
// with the one the save replaces. Changes are found from a PROPFIND listing of ETags (a
// server that lists none is asked with HEAD for the files whose time or size changed). Every
// request carries the login, has a timeout, follows no redirect and goes only to an HTTPS
// address or to this computer. A zone's identity is the name of a file <identity>.zone in it.
//
// A tag is taken only once it is settled: servers whose tags are made of the second a file
// last changed (and its size) give the same tag to a file written twice within a second, so
// a tag given within that second is asked for again a moment later, as is a weak one.
class WebDavCloudDatabase final : public QObject, public CloudDatabase {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds standardTimeout = std::chrono::seconds(30);
    static constexpr const char *rootFolder = "Lumivane";
    // The largest store a user keeps; a listing of more is refused.
    static constexpr int maximumListedRecords = 10000;
    // A listing entry is a few hundred bytes on every server tried; a kilobyte each is room
    // to spare, and nothing beyond it is read.
    static constexpr qint64 maximumListingSize = qint64(maximumListedRecords) * 1024;
    // A tag not settled yet is asked for again this much later, a few times.
    static constexpr std::chrono::milliseconds settleDelay = std::chrono::milliseconds(1100);
    static constexpr int maximumSettleAttempts = 5;
    // How long a lock outlives a computer that stopped in the middle of a save.
    static constexpr int lockTimeoutSeconds = 60;
    // The file that tells whether the server refuses a write whose precondition fails. It
    // is no record, so listings pass over it.
    static constexpr const char *writeCheckFile = "write-check";

    explicit WebDavCloudDatabase(const CloudAccount &account,
        std::chrono::milliseconds timeout = standardTimeout, QObject *parent = nullptr);
    ~WebDavCloudDatabase() override;

    QString accountIdentifier() const override { return m_account.identifier(); }
    void accountStatus(std::function<void(CloudResult<CloudAccountStatus>)> done) override;
    void saveZone(const QString &zoneName, Done done) override;
    void markZone(const QString &zoneName, std::function<void(CloudResult<QString>)> done) override;
    void listZone(const QString &zoneName, std::function<void(CloudResult<CloudZoneListing>)> done) override;
    void fetchZoneTag(
        const QString &zoneName, std::function<void(CloudResult<std::optional<QString>>)> done) override;
    void fetchRecord(const CloudRecordID &id, std::function<void(CloudResult<CloudRecord>)> done) override;
    void saveRecord(const CloudRecord &record, std::function<void(CloudResult<CloudRecord>)> done) override;
    void deleteRecord(const CloudRecordID &id, const std::optional<QString> &changeTag, Done done) override;

    QUrl zoneUrl(const QString &zoneName) const;
    QUrl recordUrl(const CloudRecordID &id) const;
    QUrl markUrl(const QString &zoneName, const QString &identity) const;

private:
    // What a 404 or 409 means depends on what was asked for.
    enum class Target { account, zone, record };
    // How a write is kept from replacing a version it did not read.
    enum class WriteGuard { preconditions, locks, none };
    struct Response {
        int status = 0;
        QByteArray body;
        std::optional<QString> etag;
        std::optional<QDateTime> lastModified;
        std::optional<qint64> length;
        QByteArray lockToken;
        QByteArray davClasses;
        bool tagSettled = false;
        std::optional<CloudError> transportError;

        bool isSuccess() const { return !transportError && status >= 200 && status < 300; }
    };
    using Handler = std::function<void(const Response &)>;
    using RecordDone = std::function<void(CloudResult<CloudRecord>)>;
    // A tag listed for a file whose listing entry had none, with what the listing said of it.
    struct ListedTag {
        QDateTime lastModified;
        qint64 length = 0;
        QString tag;
    };
    // What arrived so far of one answer, and how much of it may.
    struct Reading {
        QByteArray body;
        qint64 limit = 0;
        CloudErrorCode tooLarge = CloudErrorCode::unreadableRecord;
        bool refused = false;
    };

    QNetworkRequest request(const QUrl &url) const;
    void send(const QByteArray &method, QNetworkRequest request, const QByteArray &body, Handler handler);
    void read(QNetworkReply *reply);
    void finish(QNetworkReply *reply, const Handler &handler);
    static std::optional<CloudError> errorFor(const Response &response, Target target);
    static bool isWeak(const QString &etag);
    static bool isSettled(const std::optional<QString> &etag, const std::optional<QDateTime> &lastModified,
        const std::optional<QDateTime> &date);
    static CloudError unsettledError(const Response &response);
    // Asks with `method` (GET or HEAD) until the tag is settled, a few times at most.
    void askSettled(const QByteArray &method, const QUrl &url, Handler done, int attempt = 1);
    void makeFolders(QList<QUrl> folders, Done done);
    // PROPFIND of the ETags of a folder (depth 0) or of it and its files (depth 1).
    void propfind(const QUrl &folder, const QByteArray &depth, Target target,
        std::function<void(CloudResult<WebDavMultistatus>)> done);
    static std::optional<QString> folderTag(const WebDavMultistatus &listing, const QString &folderPath);
    // The listing's records whose tags are not settled or not listed, asked one by one.
    void settleListedTags(const QString &zoneName, CloudZoneListing zone, const QStringList &unsure,
        std::function<void(CloudResult<CloudZoneListing>)> done);
    void confirmMissingZone(const QString &zoneName, RecordDone done);
    // The record after its bytes were accepted without a settled ETag: read back and compared.
    void learnTag(const CloudRecord &record, const QByteArray &sent, RecordDone done);
    static CloudResult<CloudRecord> recordFrom(const Response &response, const CloudRecordID &id);
    static CloudRecord savedRecord(const CloudRecord &record, const Response &response);
    // What the server holds now, for a save or deletion it refused.
    void refusedFor(const CloudRecordID &id, RecordDone done);

    // Learns once how writes are guarded: a PUT whose If-Match cannot hold must be refused;
    // where it is taken instead, the server's WebDAV class says whether it locks.
    void withWriteGuard(const QString &zoneName, std::function<void(CloudResult<WriteGuard>)> done);
    void checkWriteGuard(const QString &zoneName);
    void guardKnown(CloudResult<WriteGuard> guard);
    void conditionalSave(const CloudRecord &record, RecordDone done);
    void conditionalDelete(const CloudRecordID &id, const std::optional<QString> &changeTag, Done done);

    // Saves and deletions under an exclusive lock, for servers that ignore If-Match
    // (WebDavCloudDatabaseLocks.cpp).
    struct Lock {
        QByteArray token;
        bool created = false;
    };
    void lock(const CloudRecordID &id, std::function<void(CloudResult<Lock>)> done);
    void unlock(const QUrl &url, const Lock &lock, std::function<void()> done);
    QNetworkRequest lockedRequest(const QUrl &url, const Lock &lock) const;
    // Holding the lock, compares what the server holds with the version `changeTag` names
    // (nothing, for a new record); `done` gets an error for any other version.
    void compareLocked(
        const CloudRecordID &id, const Lock &lock, const std::optional<QString> &changeTag, Done done);
    // Gives the lock back after a refusal, first removing the empty file it may have made.
    void releaseRefused(const QUrl &url, const Lock &lock, const CloudError &refusal, Done done);
    void lockedSave(const CloudRecord &record, RecordDone done);
    void lockedDelete(const CloudRecordID &id, const std::optional<QString> &changeTag, Done done);

    CloudAccount m_account;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager *m_network;
    QHash<QNetworkReply *, Reading> m_inFlight;
    std::optional<WriteGuard> m_writeGuard;
    QList<std::function<void(CloudResult<WriteGuard>)>> m_waitingForWriteGuard;
    // Keyed by the file's path.
    QHash<QString, ListedTag> m_listedTags;
};
