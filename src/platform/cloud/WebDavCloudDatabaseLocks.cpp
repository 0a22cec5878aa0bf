#include "platform/cloud/CloudRecordCodec.h"
#include "platform/cloud/WebDavCloudDatabase.h"

#include <QNetworkRequest>

// Servers that write whatever If-Match says are kept from losing an edit by an exclusive
// lock on the record: while it is held nobody else writes it, so what was compared is what
// gets replaced. A lock on a file that does not exist makes an empty one, which readers
// take for no note.

namespace {

const QByteArray lockBody = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:lockinfo xmlns:d=\"DAV:\"><d:lockscope><d:exclusive/></d:lockscope><d:locktype><d:write/>"
    "</d:locktype><d:owner>Lumivane</d:owner></d:lockinfo>");

CloudError lockError(CloudErrorCode code)
{
    return CloudError {code, nullptr};
}

} // namespace

void WebDavCloudDatabase::lock(const CloudRecordID &id, std::function<void(CloudResult<Lock>)> done)
{
    QNetworkRequest lock = request(recordUrl(id));
    lock.setRawHeader("Depth", "0");
    lock.setRawHeader("Timeout", "Second-" + QByteArray::number(lockTimeoutSeconds));
    lock.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml"));
    send("LOCK", lock, lockBody, [this, id, done](const Response &response) {
        if (response.status == 409) {
            return confirmMissingZone(id.zoneName,
                [done](CloudResult<CloudRecord> missing) { done(std::get<CloudError>(missing)); });
        }
        // 423: someone else is saving this record; the save is tried again later.
        if (const auto failure = errorFor(response, Target::record))
            return done(*failure);
        if (response.lockToken.isEmpty())
            return done(lockError(CloudErrorCode::serverRejectedRequest));
        done(Lock {response.lockToken, response.status == 201});
    });
}

void WebDavCloudDatabase::unlock(const QUrl &url, const Lock &lock, std::function<void()> done)
{
    QNetworkRequest unlock = request(url);
    unlock.setRawHeader("Lock-Token", lock.token);
    // A lock that could not be given back ends by itself when its time is up.
    send("UNLOCK", unlock, {}, [done](const Response &) { done(); });
}

QNetworkRequest WebDavCloudDatabase::lockedRequest(const QUrl &url, const Lock &lock) const
{
    QNetworkRequest locked = request(url);
    locked.setRawHeader("If", "(" + lock.token + ")");
    return locked;
}

void WebDavCloudDatabase::compareLocked(
    const CloudRecordID &id, const Lock &lock, const std::optional<QString> &changeTag, Done done)
{
    const auto absent = [changeTag, done] {
        done(changeTag ? std::optional(lockError(CloudErrorCode::unknownItem)) : std::nullopt);
    };
    if (lock.created)
        return absent();
    askSettled("GET", recordUrl(id), [id, changeTag, done, absent](const Response &response) {
        // An empty file is what a lock leaves when its owner stopped before writing.
        if (response.status == 404 || (response.isSuccess() && response.body.isEmpty()))
            return absent();
        auto server = recordFrom(response, id);
        if (const auto *record = std::get_if<CloudRecord>(&server)) {
            if (changeTag && record->changeTag() == changeTag)
                return done(std::nullopt);
            return done(CloudError {
                CloudErrorCode::serverRecordChanged, std::make_shared<const CloudRecord>(*record)});
        }
        const CloudError failure = std::get<CloudError>(server);
        done(failure.code == CloudErrorCode::unreadableRecord ? lockError(CloudErrorCode::serverRecordChanged)
                                                              : failure);
    });
}

void WebDavCloudDatabase::releaseRefused(
    const QUrl &url, const Lock &lock, const CloudError &refusal, Done done)
{
    const auto release
        = [this, url, lock, refusal, done] { unlock(url, lock, [refusal, done] { done(refusal); }); };
    if (refusal.code != CloudErrorCode::unknownItem)
        return release();
    // The lock may have made an empty file where the record was deleted.
    send("DELETE", lockedRequest(url, lock), {}, [release](const Response &) { release(); });
}

void WebDavCloudDatabase::lockedSave(const CloudRecord &record, RecordDone done)
{
    const CloudRecordID id = record.recordID();
    const QUrl url = recordUrl(id);
    lock(id, [this, record, id, url, done](CloudResult<Lock> locked) {
        if (const auto *failure = std::get_if<CloudError>(&locked))
            return done(*failure);
        const Lock held = std::get<Lock>(locked);
        compareLocked(
            id, held, record.changeTag(), [this, record, url, held, done](std::optional<CloudError> refused) {
                if (refused)
                    return releaseRefused(
                        url, held, *refused, [done](std::optional<CloudError> error) { done(*error); });
                const auto finish = [this, url, held, done](CloudResult<CloudRecord> result) {
                    unlock(url, held, [done, result] { done(result); });
                };
                const QByteArray body = CloudRecordCodec::encode(record);
                QNetworkRequest put = lockedRequest(url, held);
                put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
                send("PUT", put, body, [this, record, body, finish](const Response &response) {
                    if (const auto failure = errorFor(response, Target::record))
                        return finish(*failure);
                    if (!response.etag || isWeak(*response.etag))
                        return learnTag(record, body, finish);
                    finish(savedRecord(record, response));
                });
            });
    });
}

void WebDavCloudDatabase::lockedDelete(
    const CloudRecordID &id, const std::optional<QString> &changeTag, Done done)
{
    const QUrl url = recordUrl(id);
    lock(id, [this, id, changeTag, url, done](CloudResult<Lock> locked) {
        if (const auto *failure = std::get_if<CloudError>(&locked))
            return done(*failure);
        const Lock held = std::get<Lock>(locked);
        const auto remove = [this, url, held, done] {
            send("DELETE", lockedRequest(url, held), {}, [this, url, held, done](const Response &response) {
                const auto failure = errorFor(response, Target::record);
                // Some servers keep the lock of a file that is gone until its time is up.
                unlock(url, held, [done, failure] { done(failure); });
            });
        };
        if (held.created)
            return releaseRefused(url, held, lockError(CloudErrorCode::unknownItem), done);
        if (!changeTag)
            return remove();
        compareLocked(
            id, held, changeTag, [this, url, held, done, remove](std::optional<CloudError> refused) {
                if (refused)
                    return releaseRefused(url, held, *refused, done);
                remove();
            });
    });
}
