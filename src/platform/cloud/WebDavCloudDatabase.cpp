/*
 * Keeps records as JSON files on a WebDAV server, one folder per zone, and uses ETags as change
 * tags. Operations build a request with request(), pass it to send(), and get a Response from
 * finish() once the reply ends; errorFor() then turns it into a CloudError according to what was
 * addressed. Tags are handed on from reads only once settled, which is why reads go through
 * askSettled(). Saves and deletes first pass withWriteGuard(), which finds out once how this
 * server can protect a write and remembers it. Everything is asynchronous, and callbacks run from
 * the event loop.
 */
#include "platform/cloud/WebDavCloudDatabase.h"

#include "platform/cloud/CloudRecordCodec.h"
#include "platform/cloud/WebDavMultistatus.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace {

// Asks for just what a listing uses: tag and time for isSettled(), time and length for matching
// m_listedTags, and the type to tell folders from files.
const QByteArray propfindBody = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
    "<d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/><d:getlastmodified/><d:getcontentlength/>"
    "<d:resourcetype/></d:prop></d:propfind>");
const QString recordSuffix = QStringLiteral(".json");
// A zone's identity is the name of a small file beside its records: a listing shows it at no
// extra cost, and a folder made anew has none of the old names.
const QString markSuffix = QStringLiteral(".zone");
const QByteArray markText = QByteArrayLiteral("This folder holds the notes Lumivane syncs.\n");
// Unread bytes a reply may hold: a server that sends more waits on the socket until they are
// read, so an answer past its limit is never taken in.
constexpr qint64 readBufferSize = 64 * 1024;

// Encodes one path segment, slashes included: "a/b c" becomes "a%2Fb%20c", so a name cannot add a
// folder level. A colon is encoded too, so a relative address is not taken for one with a scheme.
QByteArray encodedSegment(const QString &segment)
{
    return QUrl::toPercentEncoding(segment);
}

CloudError error(CloudErrorCode code)
{
    return CloudError {code, nullptr};
}

CloudError transportError(QNetworkReply::NetworkError error)
{
    // The parameter hides the helper of the same name, hence the leading colons in the calls
    // below.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return ::error(CloudErrorCode::connectionRefused);
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return ::error(CloudErrorCode::networkUnavailable);
    default:
        return ::error(CloudErrorCode::networkFailure);
    }
}

} // namespace

WebDavCloudDatabase::WebDavCloudDatabase(
    const CloudAccount &account, std::chrono::milliseconds timeout, QObject *parent)
    : QObject(parent)
    , m_account(account)
    , m_baseUrl(account.baseUrl())
    , m_timeout(timeout)
    , m_network(new QNetworkAccessManager(this))
{
    // Nothing of the login may be kept or offered to anyone but this one request.
    m_network->setCookieJar(nullptr);
    // Replies belong to this class: finish() deletes those that end, the destructor those still in
    // flight.
    m_network->setAutoDeleteReplies(false);
}

WebDavCloudDatabase::~WebDavCloudDatabase()
{
    // Answers that arrive after this point go nowhere.
    for (QNetworkReply *reply : m_inFlight.keys()) {
        // Disconnected before the abort, because abort() emits finished, which would run finish()
        // and call a handler on an object being destroyed. Callbacks of requests still open are
        // therefore not called.
        reply->disconnect(this);
        reply->abort();
        delete reply;
    }
}

QUrl WebDavCloudDatabase::zoneUrl(const QString &zoneName) const
{
    // The trailing slash matters: resolved() replaces whatever follows the last slash, so without
    // it a file name would take the place of the zone's folder instead of landing inside it.
    return m_baseUrl.resolved(
        QUrl::fromEncoded(QByteArray(rootFolder) + '/' + encodedSegment(zoneName) + '/', QUrl::StrictMode));
}

QUrl WebDavCloudDatabase::recordUrl(const CloudRecordID &id) const
{
    return zoneUrl(id.zoneName)
        .resolved(QUrl::fromEncoded(encodedSegment(id.recordName + recordSuffix), QUrl::StrictMode));
}

QUrl WebDavCloudDatabase::markUrl(const QString &zoneName, const QString &identity) const
{
    return zoneUrl(zoneName).resolved(
        QUrl::fromEncoded(encodedSegment(identity + markSuffix), QUrl::StrictMode));
}

QNetworkRequest WebDavCloudDatabase::request(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setTransferTimeout(static_cast<int>(m_timeout.count()));
    // A redirect is not followed, so the login header set below goes to no other address. The 3xx
    // status reaches errorFor(), which reports it as a rejected request.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // Sent with the first request: waiting for a challenge would double every round trip.
    const QByteArray login = (m_account.userName + QLatin1Char(':') + m_account.password).toUtf8();
    request.setRawHeader("Authorization", "Basic " + login.toBase64());
    return request;
}

// Starts a request and registers its reply in m_inFlight, where read() collects the body and
// finish() takes it out again. The handler is called later, also when the address is refused here,
// so a caller can finish its own work first.
void WebDavCloudDatabase::send(
    const QByteArray &method, QNetworkRequest request, const QByteArray &body, Handler handler)
{
    if (!m_baseUrl.isValid() || !CloudAccount::isSecureAddress(m_baseUrl)) {
        // A valid address that fails the check is insecure; one that does not parse cannot be a
        // WebDAV folder. Either way nothing is sent, so the password does not leave the computer.
        const auto code
            = m_baseUrl.isValid() ? CloudErrorCode::insecureConnection : CloudErrorCode::notWebDavFolder;
        QMetaObject::invokeMethod(
            this,
            [handler, code] {
                Response refused;
                refused.transportError = error(code);
                handler(refused);
            },
            Qt::QueuedConnection);
        return;
    }
    // Qt knows a HEAD answer has no body only when it is asked for as one; the verb is named
    // all the same, so every reply tells what it answers.
    request.setAttribute(QNetworkRequest::CustomVerbAttribute, method);
    QNetworkReply *reply
        = method == "HEAD" ? m_network->head(request) : m_network->sendCustomRequest(request, method, body);
    reply->setReadBufferSize(readBufferSize);
    // A request with a body starts in a later turn of the event loop, and Qt drops a size set
    // before that: the reply would take in all the server sends. Set again once it is under way.
    QMetaObject::invokeMethod(
        reply, [reply] { reply->setReadBufferSize(readBufferSize); }, Qt::QueuedConnection);
    Reading reading;
    if (method == "PROPFIND") {
        reading.limit = maximumListingSize;
        reading.tooLarge = CloudErrorCode::listingTooLarge;
    } else if (method == "HEAD") {
        // Only the size is told; a file too large to be a note is refused when it is read.
        reading.limit = std::numeric_limits<qint64>::max();
    } else {
        // Holds for GET as well as for the answers to writes, whose bodies are collected in the
        // same way.
        reading.limit = CloudRecordCodec::maximumRecordSize;
    }
    // Registered before the signals are connected, since the handlers below look up their limit
    // and body under this reply.
    m_inFlight.insert(reply, reading);
    // Too large an answer is refused as soon as its size shows, never read into memory.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        Reading &reading = m_inFlight[reply];
        // Without a Content-Length the header converts to 0 and passes here; read() then counts
        // the bytes as they arrive.
        if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > reading.limit) {
            // Set before the abort: abort() emits finished, and finish() must already see that the
            // answer was refused. That also removes the entry, so the reference is not to be used
            // after the abort.
            reading.refused = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { read(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply, handler] { finish(reply, handler); });
}

// Moves what has arrived from the reply into its entry, which frees the reply's buffer so that the
// server can go on sending. Once the total passes the limit, the body is dropped and the reply
// aborted; later calls do nothing.
void WebDavCloudDatabase::read(QNetworkReply *reply)
{
    Reading &reading = m_inFlight[reply];
    if (reading.refused)
        return;
    reading.body += reply->readAll();
    if (reading.body.size() > reading.limit) {
        reading.refused = true;
        reading.body.clear();
        reply->abort();
    }
}

// Turns an ended reply into a Response and calls the handler last, when the entry is gone and the
// reply is due for deletion, so the handler is free to send further requests.
void WebDavCloudDatabase::finish(QNetworkReply *reply, const Handler &handler)
{
    // Bytes that came with the end of the reply may not have been collected yet.
    read(reply);
    const Reading reading = m_inFlight.take(reply);
    reply->deleteLater();
    Response response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the status: an answer aborted for its size may well carry a 200. A status of
    // 0 means that no HTTP answer came at all. Any other status, 404 included, is left for
    // errorFor() to judge.
    if (reading.refused) {
        response.transportError = error(reading.tooLarge);
    } else if (response.status == 0) {
        response.transportError = transportError(reply->error());
    } else {
        response.body = reading.body;
        // A missing header leaves the tag unset, which askSettled() takes as a sign that asking
        // again is of no use.
        if (reply->hasRawHeader("ETag"))
            response.etag = QString::fromLatin1(reply->rawHeader("ETag")).trimmed();
        response.lastModified
            = WebDavMultistatus::parseDate(QString::fromLatin1(reply->rawHeader("Last-Modified")));
        if (reply->hasRawHeader("Content-Length"))
            response.length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        response.lockToken = reply->rawHeader("Lock-Token").trimmed();
        response.davClasses = reply->rawHeader("DAV");
        response.tagSettled = isSettled(response.etag, response.lastModified,
            WebDavMultistatus::parseDate(QString::fromLatin1(reply->rawHeader("Date"))));
    }
    handler(response);
}

// HTTP compares If-Match strongly, so a weak tag such as W/"5" matches nothing there and cannot
// guard a write.
bool WebDavCloudDatabase::isWeak(const QString &etag)
{
    return etag.startsWith(QLatin1String("W/"));
}

// Tells whether a tag can be relied on to change with the next change of the file. It must be
// present, not empty and strong, and the file must be older than the answer: modified at 12:00:05
// and answered at 12:00:05 is unsettled, answered at 12:00:06 is settled. If either time is
// missing, a strong tag is accepted as it is.
bool WebDavCloudDatabase::isSettled(const std::optional<QString> &etag,
    const std::optional<QDateTime> &lastModified, const std::optional<QDateTime> &date)
{
    if (!etag || etag->isEmpty() || isWeak(*etag))
        return false;
    // Both to the second: a change later in that second could leave the tag as it is.
    return !lastModified || !date || lastModified->toSecsSinceEpoch() < date->toSecsSinceEpoch();
}

// Names the reason why a successful answer still has no settled tag; callers rule out failures
// with errorFor() first.
CloudError WebDavCloudDatabase::unsettledError(const Response &response)
{
    // A tag that stayed weak is all the server gives; one that kept changing is a file
    // being written over and over, which passes.
    if (!response.etag || isWeak(*response.etag))
        return error(CloudErrorCode::weakChangeTags);
    return error(CloudErrorCode::zoneBusy);
}

// Repeats a bodiless request until its tag has settled, waiting settleDelay between attempts. A
// failure or an answer without any tag ends it at once, while a weak tag is asked for again. After
// maximumSettleAttempts the last answer is passed on unsettled, so callers must still check
// tagSettled.
void WebDavCloudDatabase::askSettled(const QByteArray &method, const QUrl &url, Handler done, int attempt)
{
    send(method, request(url), {}, [this, method, url, done, attempt](const Response &response) {
        if (!response.isSuccess() || response.tagSettled || !response.etag
            || attempt >= maximumSettleAttempts)
            return done(response);
        // With this object as the context, a pending repeat is dropped when the database is
        // destroyed.
        QTimer::singleShot(settleDelay, this,
            [this, method, url, done, attempt] { askSettled(method, url, done, attempt + 1); });
    });
}

// Maps an answer to an error, or to nullopt for any 2xx. The target decides what a status means: a
// 404 is an unknown item for a record, a missing zone for a zone, and an address that is no WebDAV
// folder for the account.
std::optional<CloudError> WebDavCloudDatabase::errorFor(const Response &response, Target target)
{
    if (response.transportError)
        return response.transportError;
    const int status = response.status;
    if (status >= 200 && status < 300)
        return std::nullopt;
    switch (status) {
    case 401:
        return error(CloudErrorCode::notAuthenticated);
    case 403:
        return error(CloudErrorCode::permissionFailure);
    case 404:
        if (target == Target::record)
            return error(CloudErrorCode::unknownItem);
        return error(target == Target::zone ? CloudErrorCode::zoneNotFound : CloudErrorCode::notWebDavFolder);
    // WebDAV answers 409 to a write whose parent folder does not exist, so for a record too it
    // points at the zone.
    case 409:
        return error(
            target == Target::account ? CloudErrorCode::notWebDavFolder : CloudErrorCode::zoneNotFound);
    case 412:
        return error(CloudErrorCode::serverRecordChanged);
    case 423:
        return error(CloudErrorCode::zoneBusy);
    case 429:
        return error(CloudErrorCode::requestRateLimited);
    case 502:
    case 503:
    case 504:
        return error(CloudErrorCode::serviceUnavailable);
    case 507:
        return error(CloudErrorCode::quotaExceeded);
    default:
        return error(CloudErrorCode::serverRejectedRequest);
    }
}

// Without a complete login the answer is noAccount and no request is made. Otherwise the base
// folder is asked about itself, which tests address, login and WebDAV support in one go.
void WebDavCloudDatabase::accountStatus(std::function<void(CloudResult<CloudAccountStatus>)> done)
{
    if (!m_account.isComplete()) {
        QMetaObject::invokeMethod(
            this, [done] { done(CloudAccountStatus::noAccount); }, Qt::QueuedConnection);
        return;
    }
    propfind(m_baseUrl, "0", Target::account, [done](CloudResult<WebDavMultistatus> listing) {
        if (const auto *failure = std::get_if<CloudError>(&listing))
            return done(*failure);
        done(CloudAccountStatus::available);
    });
}

// Depth "0" asks about the folder alone, "1" also about what lies directly in it. The callback
// gets a parsed multistatus or an error; an answer that does not parse counts as no WebDAV folder.
void WebDavCloudDatabase::propfind(const QUrl &folder, const QByteArray &depth, Target target,
    std::function<void(CloudResult<WebDavMultistatus>)> done)
{
    QNetworkRequest propfind = request(folder);
    propfind.setRawHeader("Depth", depth);
    propfind.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/xml"));
    send("PROPFIND", propfind, propfindBody, [target, done](const Response &response) {
        if (const auto failure = errorFor(response, target))
            return done(*failure);
        // A plain web server may answer 200 to anything; only a multistatus is WebDAV.
        auto listing = response.status == 207 ? WebDavMultistatus::parse(response.body) : std::nullopt;
        if (!listing)
            return done(error(CloudErrorCode::notWebDavFolder));
        done(std::move(*listing));
    });
}

// Finds the folder's own entry in a listing, which servers name with or without the closing slash:
// "/dav/Notes" and "/dav/Notes/" both match. Without a settled tag it returns nullopt, and then
// nothing can be concluded about whether the folder changed.
std::optional<QString> WebDavCloudDatabase::folderTag(
    const WebDavMultistatus &listing, const QString &folderPath)
{
    for (const auto &resource : listing.resources) {
        const bool isFolder = resource.isCollection
            && (resource.path == folderPath || resource.path + QLatin1Char('/') == folderPath);
        // A tag that may not follow the next change is no tag: the folder is listed instead.
        if (isFolder && isSettled(resource.etag, resource.lastModified, listing.date))
            return resource.etag;
    }
    return std::nullopt;
}

void WebDavCloudDatabase::saveZone(const QString &zoneName, Done done)
{
    const QUrl root = m_baseUrl.resolved(QUrl(QString::fromLatin1(rootFolder) + QLatin1Char('/')));
    // The root comes first, because MKCOL does not create missing parents.
    makeFolders({root, zoneUrl(zoneName)}, std::move(done));
}

// Makes the folders one after another, each call taking the first off the list and passing on the
// rest. It stops at the first folder that cannot be made and is not there either.
void WebDavCloudDatabase::makeFolders(QList<QUrl> folders, Done done)
{
    if (folders.isEmpty())
        return done(std::nullopt);
    const QUrl folder = folders.takeFirst();
    send("MKCOL", request(folder), {}, [this, folder, folders, done](const Response &response) {
        // 405: the folder is there already.
        if (response.status == 405)
            return makeFolders(folders, done);
        const auto failure = errorFor(response, Target::zone);
        // A made folder leads to the next one; without a usable answer there is no point in asking
        // whether the folder exists.
        if (!failure || response.transportError)
            return failure ? done(failure) : makeFolders(folders, done);
        // Another computer making it at the same moment gets some servers to refuse (403,
        // 423): what counts is whether it is there now.
        propfind(
            folder, "0", Target::zone, [this, folders, failure, done](CloudResult<WebDavMultistatus> made) {
                // The refusal of the MKCOL is reported rather than the failure of this check,
                // since it tells why the folder could not be made.
                if (std::holds_alternative<CloudError>(made))
                    return done(failure);
                makeFolders(folders, done);
            });
    });
}

// Gives the zone a new identity by storing a file named after a random UUID, which listZone()
// later finds by its suffix. The identity is handed out only after the server has accepted the
// file.
void WebDavCloudDatabase::markZone(const QString &zoneName, std::function<void(CloudResult<QString>)> done)
{
    const QString identity = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QNetworkRequest put = request(markUrl(zoneName, identity));
    put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    // The file must be new, so an existing one of that name is not overwritten.
    put.setRawHeader("If-None-Match", "*");
    send("PUT", put, markText, [identity, done](const Response &response) {
        if (const auto failure = errorFor(response, Target::zone))
            return done(*failure);
        done(identity);
    });
}

// Lists a zone with one request and sorts its files into identities, records with a usable tag,
// and records whose tag is unsure. Only the unsure ones cost a further request each, in
// settleListedTags(). Any failure yields an error instead of a partial list, so a record missing
// from the result is not mistaken for a deleted one.
void WebDavCloudDatabase::listZone(
    const QString &zoneName, std::function<void(CloudResult<CloudZoneListing>)> done)
{
    const QUrl folder = zoneUrl(zoneName);
    propfind(
        folder, "1", Target::zone, [this, zoneName, folder, done](CloudResult<WebDavMultistatus> result) {
            if (const auto *failure = std::get_if<CloudError>(&result))
                return done(*failure);
            const auto &listing = std::get<WebDavMultistatus>(result);
            // Decoded, to be compared with the paths of the listing.
            const QString folderPath = folder.path(QUrl::FullyDecoded);
            CloudZoneListing zone;
            zone.zoneTag = folderTag(listing, folderPath);
            QStringList unsure;
            for (const auto &resource : listing.resources) {
                const QString &path = resource.path;
                if (resource.isCollection || !path.startsWith(folderPath))
                    continue;
                // What follows the folder's path is the file name; one with a slash in it lies
                // deeper and is no record of this zone.
                const QString fileName = path.mid(folderPath.size());
                if (fileName.contains(QLatin1Char('/')))
                    continue;
                // "ab12.zone" gives the identity "ab12"; a file called just ".zone" has no name to
                // give and is skipped. A zone can carry several identities, since markZone() adds
                // a file and removes none.
                if (fileName.endsWith(markSuffix) && fileName.size() > markSuffix.size()) {
                    zone.identities.append(fileName.chopped(markSuffix.size()));
                    continue;
                }
                // Files that are not records of ours are left alone.
                if (!fileName.endsWith(recordSuffix) || fileName.size() == recordSuffix.size())
                    continue;
                const QString recordName = fileName.chopped(recordSuffix.size());
                // True only when there is a tag, which is what allows reading it in the next line.
                if (isSettled(resource.etag, resource.lastModified, listing.date)) {
                    zone.records.append(CloudRecordTag {recordName, *resource.etag});
                    continue;
                }
                // A server that lists no tags gives the same one again as long as the file's
                // time and size stay the same: only the files that changed are asked.
                const auto known = m_listedTags.constFind(path);
                // A remembered tag serves only where the listing gives none. A listed but
                // unsettled tag is asked for again, because the file may have changed within the
                // same second.
                if (!resource.etag && known != m_listedTags.constEnd() && resource.lastModified
                    && known->lastModified == *resource.lastModified && known->length == resource.length) {
                    zone.records.append(CloudRecordTag {recordName, known->tag});
                    continue;
                }
                unsure.append(recordName);
            }
            // Unsure records count as well, and the check comes before any of them is asked for,
            // so an oversized zone does not set off thousands of requests.
            if (zone.records.size() + unsure.size() > maximumListedRecords)
                return done(error(CloudErrorCode::listingTooLarge));
            if (unsure.isEmpty())
                return done(zone);
            settleListedTags(zoneName, zone, unsure, done);
        });
}

// Asks for each unsure file with a HEAD, all started at once, and calls back after the last
// answer. The list must not be empty: the callback is reached only from an answer.
void WebDavCloudDatabase::settleListedTags(const QString &zoneName, CloudZoneListing zone,
    const QStringList &unsure, std::function<void(CloudResult<CloudZoneListing>)> done)
{
    struct Progress {
        CloudZoneListing zone;
        qsizetype outstanding = 0;
        std::optional<CloudError> error;
    };
    // Shared by the handlers, which run after this method has returned; it lives until the last of
    // them is gone.
    auto progress = std::make_shared<Progress>(Progress {std::move(zone), unsure.size(), std::nullopt});
    for (const QString &recordName : unsure) {
        const QUrl url = recordUrl(CloudRecordID {recordName, zoneName});
        askSettled("HEAD", url, [this, recordName, url, progress, done](const Response &response) {
            // Deleted since the listing: as if it had not been listed.
            if (response.status != 404 && !progress->error) {
                // The first error is kept and later answers add nothing more, though they are
                // still counted.
                if (const auto failure = errorFor(response, Target::record))
                    progress->error = failure;
                else if (!response.tagSettled)
                    progress->error = unsettledError(response);
                else
                    progress->zone.records.append(CloudRecordTag {recordName, *response.etag});
                // Stored under the decoded path, the key listZone() looks up. Time and length are
                // both needed to recognise the unchanged file next time.
                if (!progress->error && response.lastModified && response.length)
                    m_listedTags.insert(url.path(QUrl::FullyDecoded),
                        ListedTag {*response.lastModified, *response.length, *response.etag});
            }
            // Each answer counts down, also a 404 or a failure, so the callback runs exactly once.
            // With three files asked, the third answer brings the count to 0.
            if (--progress->outstanding > 0)
                return;
            if (progress->error)
                return done(*progress->error);
            done(progress->zone);
        });
    }
}

// Asks for the folder's tag without listing its files. A nullopt is no error: the server gave no
// settled tag, and only a listing can show what changed.
void WebDavCloudDatabase::fetchZoneTag(
    const QString &zoneName, std::function<void(CloudResult<std::optional<QString>>)> done)
{
    const QUrl folder = zoneUrl(zoneName);
    propfind(folder, "0", Target::zone, [folder, done](CloudResult<WebDavMultistatus> result) {
        if (const auto *failure = std::get_if<CloudError>(&result))
            return done(*failure);
        done(folderTag(std::get<WebDavMultistatus>(result), folder.path(QUrl::FullyDecoded)));
    });
}

// Builds a record from a GET answer. An unsettled tag is refused before decoding, since a later
// save with it could overwrite a change it does not show.
CloudResult<CloudRecord> WebDavCloudDatabase::recordFrom(const Response &response, const CloudRecordID &id)
{
    if (const auto failure = errorFor(response, Target::record))
        return *failure;
    if (!response.tagSettled)
        return unsettledError(response);
    auto record = CloudRecordCodec::decode(response.body, id);
    if (!record)
        return error(CloudErrorCode::unreadableRecord);
    // The tag and the modification date come from the server's headers, not from the file's
    // contents.
    record->setChangeTag(response.etag);
    if (response.lastModified)
        record->setModificationDate(Timestamp::fromDateTime(*response.lastModified));
    return *record;
}

// What the caller gets back after a save: its own record with the server's new tag. If the server
// names no time, the local clock stands in.
CloudRecord WebDavCloudDatabase::savedRecord(const CloudRecord &record, const Response &response)
{
    CloudRecord saved = record;
    saved.setChangeTag(response.etag);
    saved.setModificationDate(
        response.lastModified ? Timestamp::fromDateTime(*response.lastModified) : Timestamp::now());
    // No earlier tag means that this save created the record, so both dates are the same.
    if (!record.changeTag())
        saved.setCreationDate(saved.modificationDate());
    return saved;
}

void WebDavCloudDatabase::fetchRecord(const CloudRecordID &id, RecordDone done)
{
    askSettled(
        "GET", recordUrl(id), [id, done](const Response &response) { done(recordFrom(response, id)); });
}

void WebDavCloudDatabase::refusedFor(const CloudRecordID &id, RecordDone done)
{
    // Someone else saved first: hand back what the server holds so it can be merged.
    fetchRecord(id, [done](CloudResult<CloudRecord> server) {
        // If the record is gone, that is passed on as it is. Any other failure to fetch it still
        // counts as a conflict, only without the server's record.
        if (auto *failure = std::get_if<CloudError>(&server)) {
            if (failure->code == CloudErrorCode::unknownItem)
                return done(*failure);
            return done(error(CloudErrorCode::serverRecordChanged));
        }
        done(CloudError {CloudErrorCode::serverRecordChanged,
            std::make_shared<const CloudRecord>(std::get<CloudRecord>(server))});
    });
}

// Chooses the way of saving by what the server supports. Where neither preconditions nor locks are
// available, the record is not sent, since a change by another computer could be overwritten
// unnoticed.
void WebDavCloudDatabase::saveRecord(const CloudRecord &record, RecordDone done)
{
    withWriteGuard(record.recordID().zoneName, [this, record, done](CloudResult<WriteGuard> guard) {
        if (const auto *failure = std::get_if<CloudError>(&guard))
            return done(*failure);
        switch (std::get<WriteGuard>(guard)) {
        case WriteGuard::preconditions:
            return conditionalSave(record, done);
        case WriteGuard::locks:
            return lockedSave(record, done);
        case WriteGuard::none:
            return done(error(CloudErrorCode::unprotectedWrites));
        }
    });
}

// Saves with one PUT that the server carries out only if the file is still as the record last knew
// it. With the tag "a1" while the server holds "b2", the answer is 412 and refusedFor() fetches
// the other version. A record without a tag may only create its file.
void WebDavCloudDatabase::conditionalSave(const CloudRecord &record, RecordDone done)
{
    const QByteArray body = CloudRecordCodec::encode(record);
    QNetworkRequest put = request(recordUrl(record.recordID()));
    put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (record.changeTag())
        put.setRawHeader("If-Match", record.changeTag()->toLatin1());
    else
        put.setRawHeader("If-None-Match", "*");
    send("PUT", put, body, [this, record, body, done](const Response &response) {
        // Handled ahead of errorFor(), which would report the conflict without the server's
        // record.
        if (response.status == 412)
            return refusedFor(record.recordID(), done);
        // Some servers use 409 for other conflicts, so the zone is reported missing only after a
        // look at its folder.
        if (response.status == 409)
            return confirmMissingZone(record.recordID().zoneName, done);
        if (const auto failure = errorFor(response, Target::record))
            return done(*failure);
        // A strong tag in the answer to our own write stands for our bytes: whoever writes
        // next must name it, and can learn it only once it has settled.
        if (!response.etag || isWeak(*response.etag))
            return learnTag(record, body, done);
        done(savedRecord(record, response));
    });
}

// Calls back with an error in every case: the one from asking for the folder, such as
// zoneNotFound, or serverRejectedRequest if it exists. checkWriteGuard() relies on this when it
// takes the error out unchecked.
void WebDavCloudDatabase::confirmMissingZone(const QString &zoneName, RecordDone done)
{
    propfind(zoneUrl(zoneName), "0", Target::zone, [done](CloudResult<WebDavMultistatus> result) {
        // The folder is there, so the conflict was about something else.
        const auto *failure = std::get_if<CloudError>(&result);
        done(failure ? *failure : error(CloudErrorCode::serverRejectedRequest));
    });
}

// Reads the file back after a save whose answer had no strong tag. The tag found belongs to our
// save only if the contents are byte for byte what was sent.
void WebDavCloudDatabase::learnTag(const CloudRecord &record, const QByteArray &sent, RecordDone done)
{
    askSettled("GET", recordUrl(record.recordID()), [record, sent, done](const Response &response) {
        auto server = recordFrom(response, record.recordID());
        if (auto *failure = std::get_if<CloudError>(&server))
            return done(*failure);
        if (response.body != sent) {
            // Another writer came in between: what the server holds is theirs, not ours.
            return done(CloudError {CloudErrorCode::serverRecordChanged,
                std::make_shared<const CloudRecord>(std::get<CloudRecord>(server))});
        }
        done(savedRecord(record, response));
    });
}

void WebDavCloudDatabase::deleteRecord(
    const CloudRecordID &id, const std::optional<QString> &changeTag, Done done)
{
    withWriteGuard(id.zoneName, [this, id, changeTag, done](CloudResult<WriteGuard> guard) {
        if (const auto *failure = std::get_if<CloudError>(&guard))
            return done(*failure);
        switch (std::get<WriteGuard>(guard)) {
        case WriteGuard::preconditions:
            return conditionalDelete(id, changeTag, done);
        case WriteGuard::locks:
            return lockedDelete(id, changeTag, done);
        case WriteGuard::none:
            return done(error(CloudErrorCode::unprotectedWrites));
        }
    });
}

// A tag limits the delete to the version the caller knows. If the file changed since, the 412
// becomes serverRecordChanged, here without the server's record; a file already gone gives
// unknownItem.
void WebDavCloudDatabase::conditionalDelete(
    const CloudRecordID &id, const std::optional<QString> &changeTag, Done done)
{
    QNetworkRequest remove = request(recordUrl(id));
    if (changeTag)
        remove.setRawHeader("If-Match", changeTag->toLatin1());
    send(
        "DELETE", remove, {}, [done](const Response &response) { done(errorFor(response, Target::record)); });
}

// How writes are guarded ------------------------------------------------------------------

void WebDavCloudDatabase::withWriteGuard(
    const QString &zoneName, std::function<void(CloudResult<WriteGuard>)> done)
{
    // A known guard is still answered through the event loop, so callers see the same order of
    // events as when it has to be checked.
    if (m_writeGuard) {
        const WriteGuard guard = *m_writeGuard;
        QMetaObject::invokeMethod(
            this, [done, guard] { done(guard); }, Qt::QueuedConnection);
        return;
    }
    m_waitingForWriteGuard.append(std::move(done));
    // Only the first in the queue starts a check; those that come while it runs wait for the same
    // answer.
    if (m_waitingForWriteGuard.size() == 1)
        checkWriteGuard(zoneName);
}

// Finds out by trial whether the server honours preconditions: it sends a PUT that must fail. A
// 412 proves that it does. If the write succeeds instead, the test file is deleted and OPTIONS is
// asked for locking. Each path ends in guardKnown(), without which the waiting callers would get
// no answer.
void WebDavCloudDatabase::checkWriteGuard(const QString &zoneName)
{
    const QUrl check = zoneUrl(zoneName).resolved(QUrl(QString::fromLatin1(writeCheckFile)));
    QNetworkRequest put = request(check);
    // No file has this tag, least of all one that does not exist.
    put.setRawHeader("If-Match", "\"lumivane-write-check\"");
    send("PUT", put, {}, [this, zoneName, check](const Response &response) {
        if (response.status == 412)
            return guardKnown(WriteGuard::preconditions);
        if (response.status == 409) {
            return confirmMissingZone(zoneName,
                [this](CloudResult<CloudRecord> missing) { guardKnown(std::get<CloudError>(missing)); });
        }
        // A failure such as a wrong login says nothing about preconditions, so it is passed on as
        // an error and not taken for a missing guard.
        if (const auto failure = errorFor(response, Target::zone))
            return guardKnown(*failure);
        // Written regardless: the file goes again, and the server's WebDAV classes tell
        // whether it locks (class 2).
        send("DELETE", request(check), {}, [this, zoneName](const Response &) {
            send("OPTIONS", request(zoneUrl(zoneName)), {}, [this](const Response &options) {
                if (const auto failure = errorFor(options, Target::zone))
                    return guardKnown(*failure);
                bool locks = false;
                // The header is a comma-separated list: "1, 2" contains the class "2" once trimmed
                // and means locks, "1,3" does not.
                for (const QByteArray &davClass : options.davClasses.split(','))
                    locks = locks || davClass.trimmed() == "2";
                guardKnown(locks ? WriteGuard::locks : WriteGuard::none);
            });
        });
    });
}

// Hands the outcome to all who wait. Only a guard is remembered; after an error the next write
// checks again.
void WebDavCloudDatabase::guardKnown(CloudResult<WriteGuard> guard)
{
    if (const auto *known = std::get_if<WriteGuard>(&guard))
        m_writeGuard = *known;
    // Emptied before the callbacks run: one that asks for the guard again after an error then
    // starts a new check, and does not change the list being walked.
    const auto waiting = std::exchange(m_waitingForWriteGuard, {});
    for (const auto &done : waiting)
        done(guard);
}
