// Two computers syncing through each WebDAV server people run, started from the
// distribution's packages: whatever a server offers (strong or weak tags, tags in listings or
// only in answers, If-Match honoured or ignored, locks), nothing is lost or duplicated.
#include "SyncTestSupport.h"
#include "platform/cloud/WebDavCloudDatabase.h"
#include "support/WebDavServer.h"
#include "sync/NoteRecord.h"

#include <QDir>

namespace {

using Kind = WebDavServer::Kind;

class EveryServer : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << qPrintable(server.log());
        a->startSync();
        b->startSync();
    }

    std::unique_ptr<Computer> computer() const
    {
        const CloudAccount account {server.baseUrl().toString(), QString::fromLatin1(WebDavServer::user),
            QString::fromLatin1(WebDavServer::password)};
        return std::make_unique<Computer>(account,
            [](const CloudAccount &account) { return std::make_unique<WebDavCloudDatabase>(account); });
    }
    // A note written on A that both computers have.
    QUuid sharedNote(const QString &text)
    {
        const QUuid id = a->addNote(text)->id();
        a->syncNow();
        b->syncNow();
        return id;
    }
    static QString textOf(const Computer &computer, const QUuid &id)
    {
        const auto note = computer.store->note(id);
        return note ? note->plainText() : QString();
    }
    // The texts of the notes a computer keeps, in the list and in Recently Deleted.
    static QStringList everyText(const Computer &computer)
    {
        QStringList texts;
        for (const auto &note : computer.store->notes())
            texts.append(note->plainText());
        for (const auto &note : computer.store->deletedNotes())
            texts.append(note->plainText());
        texts.sort();
        return texts;
    }
    QStringList recordFiles() const
    {
        return QDir(QDir(server.folder()).filePath(QStringLiteral("Lumivane/Notes")))
            .entryList({QStringLiteral("*.json")}, QDir::Files);
    }
    void expectSynced(const Computer &computer, const char *name) const
    {
        EXPECT_EQ(computer.sync->status().kind, SyncStatus::Kind::synced)
            << name << ": " << qPrintable(computer.sync->status().label());
    }

    WebDavServer server {GetParam()};
    std::unique_ptr<Computer> a = computer(), b = computer();
};

// A note written, edited, trashed and purged on one computer reaches the other.
TEST_P(EveryServer, ChangesTravel)
{
    const QUuid id = sharedNote(QStringLiteral("Buy milk"));
    ASSERT_EQ(textOf(*b, id), QStringLiteral("Buy milk"));

    b->edit(*b->store->note(id), QStringLiteral("Buy oat milk"));
    b->syncNow();
    a->syncNow();
    EXPECT_EQ(textOf(*a, id), QStringLiteral("Buy oat milk"));

    a->store->trash(*a->store->note(id), ChangeOrigin::app, Timestamp::now());
    a->syncNow();
    b->syncNow();
    ASSERT_TRUE(b->store->note(id));
    EXPECT_TRUE(b->store->note(id)->isDeleted());

    a->store->purge(*a->store->note(id), ChangeOrigin::app);
    a->syncNow();
    b->syncNow();
    EXPECT_FALSE(b->store->note(id));
    EXPECT_TRUE(recordFiles().isEmpty());
    expectSynced(*a, "A");
    expectSynced(*b, "B");
}

// Both computers work apart: each writes a note of its own and both edit the same one. Once
// they sync, each has every note, the later edit wins and the other is kept as a copy.
TEST_P(EveryServer, EditsMadeApartAreAllKept)
{
    const QUuid id = sharedNote(QStringLiteral("Shared"));
    const Timestamp now = Timestamp::now();
    a->edit(*a->store->note(id), QStringLiteral("Edited on A"), now.addingSeconds(1));
    b->edit(*b->store->note(id), QStringLiteral("Edited on B"), now.addingSeconds(2));
    a->addNote(QStringLiteral("Only on A"));
    b->addNote(QStringLiteral("Only on B"));

    a->syncNow();
    b->syncNow(); // B's save of the shared note is refused: A's version is merged in
    a->syncNow();

    const QStringList expected {QStringLiteral("Edited on A"), QStringLiteral("Edited on B"),
        QStringLiteral("Only on A"), QStringLiteral("Only on B")};
    for (const Computer *computer : {a.get(), b.get()}) {
        EXPECT_EQ(textOf(*computer, id), QStringLiteral("Edited on B"));
        EXPECT_EQ(everyText(*computer), expected);
        ASSERT_EQ(computer->store->deletedNotes().size(), 1);
        EXPECT_EQ(computer->store->deletedNotes().first()->conflictOfNoteID(), id);
    }
    EXPECT_EQ(recordFiles().size(), 4);
}

// Both computers send an edit of the same note at the same moment: whichever the server takes
// first, the other is refused and merged, so both texts are kept and both computers agree.
TEST_P(EveryServer, EditsSentAtOnceAreBothKept)
{
    const QUuid id = sharedNote(QStringLiteral("Shared"));
    const Timestamp now = Timestamp::now();
    a->edit(*a->store->note(id), QStringLiteral("Edited on A"), now.addingSeconds(1));
    b->edit(*b->store->note(id), QStringLiteral("Edited on B"), now.addingSeconds(2));

    int running = 2;
    a->sync->syncNow([&running] { --running; });
    b->sync->syncNow([&running] { --running; });
    ASSERT_TRUE(waitUntil([&running] { return running == 0; }));
    // Whoever was refused, or met the other's lock, merges and sends again.
    for (int round = 0; round < 2; ++round) {
        b->syncNow();
        a->syncNow();
    }

    const QStringList expected {QStringLiteral("Edited on A"), QStringLiteral("Edited on B")};
    for (const Computer *computer : {a.get(), b.get()}) {
        EXPECT_EQ(textOf(*computer, id), QStringLiteral("Edited on B"));
        EXPECT_EQ(everyText(*computer), expected);
    }
    expectSynced(*a, "A");
    expectSynced(*b, "B");
}

// With nobody asking, a change made elsewhere arrives by itself: from the folder's tag where
// the server gives one that follows every change, else from a listing at every check.
TEST_P(EveryServer, ChangesArriveByThemselves)
{
    auto watching = computer();
    auto services = watching->services();
    services.timing.changeCheckInterval = std::chrono::milliseconds(50);
    watching->startSync(services);

    const QUuid id = b->addNote(QStringLiteral("Written on B"))->id();
    b->syncNow();
    ASSERT_TRUE(waitUntil([&] { return textOf(*watching, id) == QStringLiteral("Written on B"); }));
    b->edit(*b->store->note(id), QStringLiteral("Edited on B"));
    b->syncNow();
    ASSERT_TRUE(waitUntil([&] { return textOf(*watching, id) == QStringLiteral("Edited on B"); }));
}

// Computers that start syncing at the same moment all make the notes folder, and each of
// them finds it made, whichever made it.
TEST_P(EveryServer, FoldersMadeAtOnceAreMade)
{
    const CloudAccount account {server.baseUrl().toString(), QString::fromLatin1(WebDavServer::user),
        QString::fromLatin1(WebDavServer::password)};
    std::vector<std::unique_ptr<WebDavCloudDatabase>> computers;
    QList<std::optional<CloudError>> answers;
    int answered = 0;
    for (int i = 0; i < 8; ++i) {
        computers.push_back(std::make_unique<WebDavCloudDatabase>(account));
        answers.append(std::nullopt);
    }
    for (int i = 0; i < 8; ++i) {
        computers.at(i)->saveZone(QStringLiteral("Made at once"), [&answers, &answered, i](auto error) {
            answers[i] = error;
            ++answered;
        });
    }
    ASSERT_TRUE(waitUntil([&answered] { return answered == 8; }));
    for (const auto &answer : std::as_const(answers))
        EXPECT_FALSE(answer) << answer->numericCode();
}

INSTANTIATE_TEST_SUITE_P(WebDav, EveryServer,
    ::testing::Values(Kind::lighttpd, Kind::apache, Kind::nginx, Kind::rclone),
    [](const ::testing::TestParamInfo<Kind> &info) { return std::string(WebDavServer::name(info.param)); });

} // namespace
