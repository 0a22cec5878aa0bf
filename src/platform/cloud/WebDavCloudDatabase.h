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
// bytes. Saves are compare-and-swap (If-Match, If-None-Match: *); changes are found from a
// PROPFIND listing of ETags. A zone's identity is the name of a file <identity>.zone in it.
// Every request carries the login, has a timeout, follows no redirect and goes only to an
// HTTPS address or to this computer.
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
    struct Response {
        int status = 0;
        QByteArray body;
        std::optional<QString> etag;
        std::optional<Timestamp> lastModified;
        std::optional<CloudError> transportError;
    };
    using Handler = std::function<void(const Response &)>;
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
    void makeFolders(QList<QUrl> folders, Done done);
    // PROPFIND of the ETags of a folder (depth 0) or of it and its files (depth 1).
    void propfind(const QUrl &folder, const QByteArray &depth, Target target,
        std::function<void(CloudResult<WebDavMultistatus>)> done);
    static std::optional<QString> folderTag(const WebDavMultistatus &listing, const QString &folderPath);
    void confirmMissingZone(const QString &zoneName, std::function<void(CloudResult<CloudRecord>)> done);
    // The record after its bytes were accepted without an ETag: read back and compared.
    void learnTag(const CloudRecord &record, const QByteArray &sent,
        std::function<void(CloudResult<CloudRecord>)> done);
    static std::optional<CloudResult<CloudRecord>> recordFrom(
        const Response &response, const CloudRecordID &id);

    CloudAccount m_account;
    QUrl m_baseUrl;
    std::chrono::milliseconds m_timeout;
    QNetworkAccessManager *m_network;
    QHash<QNetworkReply *, Reading> m_inFlight;
};
