/*
 * Exercises WebDavCloudDatabase over HTTP, from both sides of what a server may do. The WebDav
 * fixture runs a real lighttpd for saving, listing, deleting and common faults, while the
 * WebDavCanned tests script the answers one by one to reach statuses, tags and sizes that are hard
 * to provoke. Calls finish through callbacks, which the tests wait for with await() or
 * waitUntil(), and codeOf() then reduces each outcome to an optional error code. In the canned
 * tests the order of the responses is the order of the client's requests, so a change to that
 * sequence in the client means changing the scripts too.
 */
#include "FixedResponseServer.h"
#include "SyncTestSupport.h"
#include "foundation/UuidText.h"
#include "platform/cloud/CloudRecordCodec.h"
#include "platform/cloud/WebDavCloudDatabase.h"
#include "support/EndlessHttpServer.h"
#include "support/LighttpdServer.h"
#include "sync/NoteRecord.h"

#include <QDir>

namespace {

// Turns a callback call into one that returns its value. T has to be named by the caller, since it
// cannot be deduced from a lambda; the lambda's own "auto done" then becomes a std::function
// taking T.
template <typename T> T await(const std::function<void(std::function<void(T)>)> &call)
{
    std::optional<T> result;
    call([&result](T value) { result = std::move(value); });
    EXPECT_TRUE(waitUntil([&result] { return result.has_value(); }));
    return *result;
}

// An empty result means success, so ASSERT_FALSE(codeOf(x)) reads as "no error". Comparing with a
// plain code is equal only if there was an error and it had that code.
std::optional<CloudErrorCode> codeOf(const std::optional<CloudError> &error)
{
    return error ? std::optional(error->code) : std::nullopt;
}

// The same for calls that return either a value or an error: any value, whatever it holds, gives
// an empty result.
template <typename T> std::optional<CloudErrorCode> codeOf(const CloudResult<T> &result)
{
    const auto *error = std::get_if<CloudError>(&result);
    return error ? std::optional(error->code) : std::nullopt;
}

// The fractions .25 and .5 are exact in binary, so the times themselves bring no rounding into
// later comparisons of fields. The record has no change tag yet, which makes saving it a creation.
CloudRecord noteRecord(const QString &text, const QUuid &id = QUuid::createUuid())
{
    CloudRecord record(NoteRecord::recordType, NoteRecord::recordID(id));
    NoteRecord::write(NoteSnapshot {id, documentWithText(text).encodedData(), QStringLiteral("blue"), 0.8,
                          Timestamp(1700000000.25), Timestamp(1700000100.5), std::nullopt, std::nullopt},
        record);
    return record;
}

// GoogleTest builds a new fixture for each test, so each one gets its own server object and no
// test relies on what another has stored.
class WebDav : public ::testing::Test {
protected:
    CloudAccount account(const QString &password = QString::fromLatin1(LighttpdServer::password)) const
    {
        return CloudAccount {
            server.baseUrl().toString(), QString::fromLatin1(LighttpdServer::user), password};
    }
    std::optional<CloudError> saveZone(WebDavCloudDatabase &database)
    {
        return await<std::optional<CloudError>>(
            [&](auto done) { database.saveZone(NoteRecord::zoneName, done); });
    }
    CloudResult<CloudRecord> save(WebDavCloudDatabase &database, const CloudRecord &record)
    {
        return await<CloudResult<CloudRecord>>([&](auto done) { database.saveRecord(record, done); });
    }
    CloudResult<CloudZoneListing> list(WebDavCloudDatabase &database)
    {
        return await<CloudResult<CloudZoneListing>>(
            [&](auto done) { database.listZone(NoteRecord::zoneName, done); });
    }
    // There are two kinds of "nothing" here: the request may fail, or succeed on a folder that has
    // no tag. Both return an empty optional, but a failure is also recorded by the expectation, so
    // it cannot pass as a missing tag.
    std::optional<QString> zoneTag(WebDavCloudDatabase &database)
    {
        const auto tag = await<CloudResult<std::optional<QString>>>(
            [&](auto done) { database.fetchZoneTag(NoteRecord::zoneName, done); });
        EXPECT_FALSE(codeOf(tag));
        return std::holds_alternative<CloudError>(tag) ? std::nullopt : std::get<std::optional<QString>>(tag);
    }
    CloudResult<CloudRecord> fetch(WebDavCloudDatabase &database, const CloudRecordID &id)
    {
        return await<CloudResult<CloudRecord>>([&](auto done) { database.fetchRecord(id, done); });
    }
    // The notes folder on the server's own disk, through which a test can put files in place
    // without going through the client.
    QString zoneFolder() const { return QDir(server.folder()).filePath(QStringLiteral("Lumivane/Notes")); }

    LighttpdServer server;
};

// Compare-and-swap against a real server: create, update with the tag, refuse a stale tag
// with the server's record, list, read back, delete; the folder's tag follows every change.
TEST_F(WebDav, SavesOnlyOverTheVersionItRead)
{
    ASSERT_TRUE(server.isRunning()) << qPrintable(server.log());
    WebDavCloudDatabase database(account());
    EXPECT_EQ(std::get<CloudAccountStatus>(
                  await<CloudResult<CloudAccountStatus>>([&](auto done) { database.accountStatus(done); })),
        CloudAccountStatus::available);
    ASSERT_FALSE(saveZone(database));
    ASSERT_FALSE(saveZone(database)); // there already: still a success

    const CloudRecord record = noteRecord(QStringLiteral("first"));
    auto created = save(database, record);
    ASSERT_FALSE(codeOf(created));
    const CloudRecord saved = std::get<CloudRecord>(created);
    ASSERT_TRUE(saved.changeTag());
    // A weak tag starts with W/ and never matches in If-Match, which compares strongly, so it
    // could not guard the next save.
    EXPECT_FALSE(saved.changeTag()->startsWith(QLatin1String("W/")));
    EXPECT_EQ(codeOf(save(database, record)), CloudErrorCode::serverRecordChanged); // exists already

    // Copied from the saved record and not from the first one, because the copy carries the tag
    // that makes this save an update of that version.
    CloudRecord update = saved;
    update.setValue(QStringLiteral("color"), QStringLiteral("pink"));
    auto updated = save(database, update);
    ASSERT_FALSE(codeOf(updated));
    EXPECT_NE(std::get<CloudRecord>(updated).changeTag(), saved.changeTag());

    // This record is still blue. Finding pink in the error's record below shows both that the
    // server's version came back and that the stale save did not replace it.
    const auto refused = save(database, saved); // the tag of the first version
    ASSERT_EQ(codeOf(refused), CloudErrorCode::serverRecordChanged);
    const auto &serverRecord = std::get<CloudError>(refused).serverRecord;
    ASSERT_TRUE(serverRecord);
    EXPECT_EQ(serverRecord->string(QStringLiteral("color")), QStringLiteral("pink"));

    const auto listing = list(database);
    ASSERT_FALSE(codeOf(listing));
    ASSERT_EQ(std::get<CloudZoneListing>(listing).records.size(), 1);
    // The tag in the listing must equal the one the save returned; otherwise a computer would take
    // its own save for a change made elsewhere.
    EXPECT_EQ(std::get<CloudZoneListing>(listing).records.first().changeTag,
        std::get<CloudRecord>(updated).changeTag());
    // The folder's own tag, the same alone as in the listing, changes with every replacement
    // and deletion (and creation, below).
    const std::optional<QString> folderTag = std::get<CloudZoneListing>(listing).zoneTag;
    ASSERT_TRUE(folderTag);
    EXPECT_EQ(zoneTag(database), folderTag);
    // The same fields are saved again, so only the file is replaced and its content stays equal.
    // The folder's tag has to move even then.
    ASSERT_FALSE(codeOf(save(database, std::get<CloudRecord>(updated))));
    EXPECT_NE(zoneTag(database), folderTag);
    // Fetched after the second save, so it holds the current tag, which the deletion below needs.
    const auto fetched = fetch(database, record.recordID());
    ASSERT_FALSE(codeOf(fetched));
    EXPECT_EQ(std::get<CloudRecord>(fetched).fields(), update.fields());

    // Deletion is guarded like saving: with the tag of the first version it is refused and the
    // record stays, which leaves it there for the accepted deletion that follows.
    EXPECT_EQ(codeOf(await<std::optional<CloudError>>(
                  [&](auto done) { database.deleteRecord(record.recordID(), saved.changeTag(), done); })),
        CloudErrorCode::serverRecordChanged);
    // Read again after the refused deletion, so that the difference checked later can come only
    // from the one that succeeds.
    const std::optional<QString> beforeDeletion = zoneTag(database);
    EXPECT_FALSE(await<std::optional<CloudError>>([&](auto done) {
        database.deleteRecord(record.recordID(), std::get<CloudRecord>(fetched).changeTag(), done);
    }));
    EXPECT_EQ(codeOf(fetch(database, record.recordID())), CloudErrorCode::unknownItem);
    EXPECT_NE(zoneTag(database), beforeDeletion);
    const std::optional<QString> beforeCreation = zoneTag(database);
    ASSERT_FALSE(codeOf(save(database, noteRecord(QStringLiteral("second")))));
    EXPECT_NE(zoneTag(database), beforeCreation);
}

// The faults a user meets: a missing folder, a wrong password, a stopped server, a file of
// garbage or one too large to be a note, and an address that would send the password in
// the clear.
TEST_F(WebDav, FaultsBecomeTheirCodes)
{
    WebDavCloudDatabase database(account());
    // These two checks must come before saveZone(), while the server has no notes folder yet.
    EXPECT_EQ(codeOf(list(database)), CloudErrorCode::zoneNotFound);
    EXPECT_EQ(codeOf(save(database, noteRecord(QStringLiteral("x")))), CloudErrorCode::zoneNotFound);

    WebDavCloudDatabase wrongPassword(account(QStringLiteral("wrong")));
    EXPECT_EQ(
        codeOf(await<CloudResult<CloudAccountStatus>>([&](auto done) { wrongPassword.accountStatus(done); })),
        CloudErrorCode::notAuthenticated);

    ASSERT_FALSE(saveZone(database));
    // Both files are written straight to the server's disk under the names the client will ask
    // for, since the client itself would not produce such content.
    const QUuid garbage = QUuid::createUuid(), huge = QUuid::createUuid();
    {
        // The inner scope closes the file at its end, which flushes it, so the server sees the
        // whole content before the fetches start.
        QFile file(
            QDir(zoneFolder()).filePath(NoteRecord::recordID(garbage).recordName + QStringLiteral(".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{not json");
    }
    {
        QFile file(
            QDir(zoneFolder()).filePath(NoteRecord::recordID(huge).recordName + QStringLiteral(".json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // That is 52,428,800 bytes.
        file.write(QByteArray(50 * 1024 * 1024, ' '));
    }
    EXPECT_EQ(codeOf(fetch(database, NoteRecord::recordID(garbage))), CloudErrorCode::unreadableRecord);
    EXPECT_EQ(codeOf(fetch(database, NoteRecord::recordID(huge))), CloudErrorCode::unreadableRecord);
    // A listing still names both files although neither can be read as a record, so one bad file
    // does not hide the other notes.
    EXPECT_EQ(std::get<CloudZoneListing>(list(database)).records.size(), 2);

    WebDavCloudDatabase insecure(
        CloudAccount {QStringLiteral("http://example.com/dav/"), QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(codeOf(list(insecure)), CloudErrorCode::insecureConnection);

    // Kept for last, because the checks above that use the fixture's database need the server
    // running.
    server.stop();
    EXPECT_EQ(codeOf(list(database)), CloudErrorCode::connectionRefused);
}

struct StatusCase {
    int status;
    CloudErrorCode code;
};

// Answers lighttpd does not give on demand come from a canned server.
TEST(WebDavCanned, StatusesBecomeTheirCodes)
{
    // A 302 counts as a refusal. The answers carry a Location on another address, and a client
    // that followed it would report the outcome of that second request instead.
    const StatusCase cases[]
        = {{507, CloudErrorCode::quotaExceeded}, {503, CloudErrorCode::serviceUnavailable},
            {429, CloudErrorCode::requestRateLimited}, {401, CloudErrorCode::notAuthenticated},
            {403, CloudErrorCode::permissionFailure}, {302, CloudErrorCode::serverRejectedRequest}};
    for (const auto &c : cases) {
        // A new server and database for each case, so that no request or remembered answer passes
        // from one status to the next.
        FixedResponseServer server;
        server.responses = {FixedResponseServer::response(c.status, "Location: http://127.0.0.2/\r\n")};
        WebDavCloudDatabase database(
            CloudAccount {server.baseUrl().toString(), QStringLiteral("a"), QStringLiteral("b")});
        std::optional<CloudResult<CloudRecord>> result;
        database.saveRecord(noteRecord(QStringLiteral("x")), [&result](auto r) { result = r; });
        ASSERT_TRUE(waitUntil([&result] { return result.has_value(); }));
        EXPECT_EQ(codeOf(*result), c.code) << c.status;
        // The login goes with the request itself, never in the address.
        EXPECT_TRUE(server.requests.first().contains("Authorization: Basic YTpi")) << c.status;
    }
}

// A tag is taken only once it has settled: a weak one, or one given within the second its file
// changed (a server whose tags are made of that second gives the same tag to the next change
// within it), is asked for again; a server that stays weak cannot sync.
TEST(WebDavCanned, TagsAreTakenOnceSettled)
{
    // Date equals Last-Modified here, so the file could still change within that second and keep
    // its tag. In the next pair Date is 08:49:38 against a change at 08:49:37, and the tag has
    // settled.
    const QByteArray sameSecond
        = "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n";
    const QByteArray secondLater
        = "Date: Sun, 06 Nov 1994 08:49:38 GMT\r\nLast-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n";
    FixedResponseServer server;
    const QByteArray listing = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>"
                               "/dav/Lumivane/Notes/A.json</D:href><D:propstat><D:prop><D:getetag>W/\"1\""
                               "</D:getetag></D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat>"
                               "</D:response></D:multistatus>";
    // The listing gives W/"1", the first question about the file gives the weak tag again, and the
    // second gives the strong "1" a second after the change. The listing should finish with that
    // last tag.
    server.responses = {FixedResponseServer::response(207, "Content-Type: application/xml\r\n", listing),
        FixedResponseServer::response(200, "ETag: W/\"1\"\r\n"),
        FixedResponseServer::response(200, "ETag: \"1\"\r\n" + secondLater)};
    const CloudAccount account {server.baseUrl().toString(), QStringLiteral("a"), QStringLiteral("b")};
    WebDavCloudDatabase database(account);
    std::optional<CloudResult<CloudZoneListing>> listed;
    database.listZone(NoteRecord::zoneName, [&listed](auto r) { listed = r; });
    ASSERT_TRUE(waitUntil([&listed] { return listed.has_value(); }));
    ASSERT_FALSE(codeOf(*listed));
    ASSERT_EQ(std::get<CloudZoneListing>(*listed).records.size(), 1);
    // The quotation marks are part of the tag and are kept with it.
    EXPECT_EQ(std::get<CloudZoneListing>(*listed).records.first().changeTag, QStringLiteral("\"1\""));
    EXPECT_TRUE(server.requests.at(1).startsWith("HEAD /dav/Lumivane/Notes/A.json"));

    // Saved without a tag in the answer: read back until the tag settles.
    const CloudRecord record = noteRecord(QStringLiteral("x"));
    // Encoded from the same record, so that reading back returns what was saved, as it would if
    // nobody else had written in between.
    const QByteArray bytes = CloudRecordCodec::encode(record);
    server.requests.clear();
    // The 412 answers a trial write and shows that the server honours preconditions. The 201
    // accepts the record but gives no tag; the first read back comes within the second of the
    // change, and the next one settles it. That makes the four requests counted below, with the
    // earlier ones cleared.
    server.responses = {FixedResponseServer::response(412), FixedResponseServer::response(201),
        FixedResponseServer::response(200, "ETag: \"7\"\r\n" + sameSecond, bytes),
        FixedResponseServer::response(200, "ETag: \"7\"\r\n" + secondLater, bytes)};
    std::optional<CloudResult<CloudRecord>> saved;
    database.saveRecord(record, [&saved](auto r) { saved = r; });
    ASSERT_TRUE(waitUntil([&saved] { return saved.has_value(); }));
    ASSERT_FALSE(codeOf(*saved));
    EXPECT_EQ(std::get<CloudRecord>(*saved).changeTag(), QStringLiteral("\"7\""));
    EXPECT_EQ(server.requests.size(), 4);

    // The body is a readable record, yet the fetch must fail: with a weak tag, a later save could
    // not be tied to this version.
    server.responses = {FixedResponseServer::response(200, "ETag: W/\"8\"\r\n", bytes)};
    std::optional<CloudResult<CloudRecord>> fetched;
    database.fetchRecord(record.recordID(), [&fetched](auto r) { fetched = r; });
    ASSERT_TRUE(waitUntil([&fetched] { return fetched.has_value(); }));
    EXPECT_EQ(codeOf(*fetched), CloudErrorCode::weakChangeTags);
}

// A server that writes whatever If-Match says and offers no locks cannot keep one computer
// from writing over another's edit: nothing is written, and the status says what it lacks.
TEST(WebDavCanned, WritesNeedPreconditionsOrLocks)
{
    FixedResponseServer server;
    // The trial write is accepted with 201 where its precondition should have failed, and 204
    // answers its removal. The last answer claims only DAV class 1, while locks belong to class 2.
    server.responses = {FixedResponseServer::response(201), FixedResponseServer::response(204),
        FixedResponseServer::response(200, "DAV: 1\r\n")};
    WebDavCloudDatabase database(
        CloudAccount {server.baseUrl().toString(), QStringLiteral("a"), QStringLiteral("b")});
    std::optional<CloudResult<CloudRecord>> saved;
    database.saveRecord(noteRecord(QStringLiteral("x")), [&saved](auto r) { saved = r; });
    ASSERT_TRUE(waitUntil([&saved] { return saved.has_value(); }));
    EXPECT_EQ(codeOf(*saved), CloudErrorCode::unprotectedWrites);
    // Three requests are the two for the trial file and the one that asks about locks, so the note
    // itself was never sent.
    ASSERT_EQ(server.requests.size(), 3);
    EXPECT_TRUE(server.requests.at(0).startsWith("PUT /dav/Lumivane/Notes/write-check"));
    EXPECT_TRUE(server.requests.at(1).startsWith("DELETE /dav/Lumivane/Notes/write-check"));
    const CloudError unprotected {CloudErrorCode::unprotectedWrites, nullptr};
    EXPECT_EQ(unprotected.message(),
        QStringLiteral("The server ignores If-Match and offers no WebDAV locks, so it cannot keep one "
                       "computer from writing over another's edits."));
}

// The name goes into the XML as it is, so it must not contain characters that need escaping. A
// UUID or a single letter is fine.
QByteArray listingEntry(const QString &name)
{
    return "<D:response><D:href>/dav/Lumivane/Notes/" + name.toUtf8()
        + ".json</D:href><D:propstat><D:prop><D:getetag>\"1\"</D:getetag></D:prop><D:status>HTTP/1.1 "
          "200 OK</D:status></D:propstat></D:response>";
}

// A listing is read only as far as the largest store needs: more notes than that, or a
// listing that never ends, is refused, and the connection closes at the limit.
TEST(WebDavCanned, ListingsStopAtTheLargestStore)
{
    const QByteArray start = "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\">";
    {
        FixedResponseServer server;
        QByteArray listing = start;
        // The <= makes one entry more than the limit: with a limit of 3, i would run from 0 to 3
        // and add four. Each has a new UUID, so none can be dropped as a duplicate.
        for (int i = 0; i <= WebDavCloudDatabase::maximumListedRecords; ++i)
            listing += listingEntry(uuidText(QUuid::createUuid()));
        server.responses = {FixedResponseServer::response(207, {}, listing + "</D:multistatus>")};
        WebDavCloudDatabase database(
            CloudAccount {server.baseUrl().toString(), QStringLiteral("a"), QStringLiteral("b")});
        std::optional<CloudResult<CloudZoneListing>> listed;
        database.listZone(NoteRecord::zoneName, [&listed](auto r) { listed = r; });
        ASSERT_TRUE(waitUntil([&listed] { return listed.has_value(); }));
        EXPECT_EQ(codeOf(*listed), CloudErrorCode::listingTooLarge);
    }
    {
        // The closing multistatus tag is never sent, so the client cannot wait for a complete
        // document before it decides.
        EndlessHttpServer server("207 Multi-Status", listingEntry(QStringLiteral("A")).repeated(100));
        ASSERT_NE(server.port, 0);
        WebDavCloudDatabase database(CloudAccount {
            server.url(QStringLiteral("/dav/")).toString(), QStringLiteral("a"), QStringLiteral("b")});
        std::optional<CloudResult<CloudZoneListing>> listed;
        database.listZone(NoteRecord::zoneName, [&listed](auto r) { listed = r; });
        ASSERT_TRUE(waitUntil([&listed] { return listed.has_value(); }));
        EXPECT_EQ(codeOf(*listed), CloudErrorCode::listingTooLarge);
        const qint64 taken = server.takenBeforeHangUp();
        // Without this lower bound, a connection that took nothing would pass the upper one as
        // well.
        EXPECT_GT(taken, 0);
        // What the loopback sockets hold beyond the limit.
        EXPECT_LT(taken, WebDavCloudDatabase::maximumListingSize + 16 * 1024 * 1024);
    }
}

} // namespace
