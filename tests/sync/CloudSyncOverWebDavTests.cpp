// The sync as the application runs it, against a real WebDAV server (lighttpd on 127.0.0.1),
// with its timers shortened so nothing waits for the clock.
#include "CountingCloudDatabase.h"
#include "SyncTestSupport.h"
#include "foundation/UuidText.h"
#include "platform/cloud/WebDavCloudDatabase.h"
#include "support/LighttpdServer.h"
#include "sync/NoteRecord.h"

#include <QDir>

using namespace std::chrono_literals;

namespace {

using Kind = SyncStatus::Kind;

class SyncOverWebDav : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.isRunning()) << qPrintable(server.log()); }
    CloudAccount account() const
    {
        return CloudAccount {server.baseUrl().toString(), QString::fromLatin1(LighttpdServer::user),
            QString::fromLatin1(LighttpdServer::password)};
    }
    // A computer on the server whose requests are written down in `log`.
    std::unique_ptr<Computer> computer(std::shared_ptr<QStringList> log = std::make_shared<QStringList>())
    {
        return std::make_unique<Computer>(account(), [log](const CloudAccount &account) {
            return std::make_unique<CountingCloudDatabase>(
                std::make_unique<WebDavCloudDatabase>(account), log);
        });
    }
    // The computer under test, syncing by itself on the timing `adjust` leaves; its requests
    // are written down in `requests`.
    std::unique_ptr<Computer> startComputer(const std::function<void(CloudSyncEngine::Timing &)> &adjust)
    {
        auto started = computer(requests);
        auto services = started->services();
        adjust(services.timing);
        started->startSync(services);
        return started;
    }
    // Running, with nothing in flight and nothing left to send.
    static bool settled(const Computer &computer)
    {
        const CloudSync &sync = *computer.sync;
        return sync.engine() && sync.activity() == 0 && !sync.engine()->hasPendingChanges()
            && sync.status().kind == Kind::synced;
    }
    bool onServer(const Note &note) const
    {
        return QFile::exists(
            QDir(server.folder())
                .filePath(QStringLiteral("Lumivane/Notes/%1.json").arg(uuidText(note.id()))));
    }

    LighttpdServer server;
    const std::shared_ptr<QStringList> requests = std::make_shared<QStringList>();
};

// A note written, edited and deleted on another computer reaches this one by itself. While
// nothing changes each check is one small request; the folder is listed once per change.
TEST_F(SyncOverWebDav, ChangesMadeElsewhereArriveByThemselves)
{
    auto a = startComputer([](CloudSyncEngine::Timing &timing) { timing.changeCheckInterval = 50ms; });
    auto b = computer();
    b->startSync();
    ASSERT_TRUE(waitUntil([&] { return settled(*a) && settled(*b); }));

    // Once the folder made at the start has been listed, nothing else is asked.
    const QStringList checks(3, QStringLiteral("fetchZoneTag"));
    ASSERT_TRUE(waitUntil([&] { return requests->size() >= 3 && requests->last(3) == checks; }));
    const qsizetype idleFrom = requests->size();
    ASSERT_TRUE(waitUntil([&] { return requests->size() >= idleFrom + 3; }));
    EXPECT_EQ(requests->mid(idleFrom, 3), checks);
    const qsizetype listings = requests->count(QStringLiteral("listZone"));

    auto note = b->addNote(QStringLiteral("Written on B"));
    b->syncNow();
    ASSERT_TRUE(waitUntil([&] { return a->store->note(note->id()) != nullptr; }));
    EXPECT_EQ(a->store->note(note->id())->plainText(), QStringLiteral("Written on B"));

    b->edit(*note, QStringLiteral("Edited on B"));
    b->syncNow();
    ASSERT_TRUE(
        waitUntil([&] { return a->store->note(note->id())->plainText() == QStringLiteral("Edited on B"); }));

    b->store->purge(*note, ChangeOrigin::app);
    b->syncNow();
    ASSERT_TRUE(waitUntil([&] { return a->store->note(note->id()) == nullptr; }));
    EXPECT_EQ(requests->count(QStringLiteral("listZone")), listings + 3);
}

// A fault that may pass by itself (the server away, the password refused for a moment) shows
// nothing at first: the edit waits and the status reads syncing, never synced. Only when the
// next try meets the same fault is it shown. Either way the edit goes up once the fault has
// passed.
TEST_F(SyncOverWebDav, PassingFaultsShowOnlyWhenTheyLast)
{
    auto a = startComputer([](CloudSyncEngine::Timing &timing) { timing.sendDelay = 1ms; });
    ASSERT_TRUE(waitUntil([&] { return settled(*a); }));
    QStringList shown;
    QObject::connect(a->sync.get(), &CloudSync::statusChanged, a->sync.get(),
        [&] { shown.append(a->sync->status().label()); });
    // What the engine does when the network comes back: it tries everything again.
    const auto tryAgain = [&a] {
        a->reachability->report(false);
        a->reachability->report(true);
    };

    struct Fault {
        const char *what;
        std::function<void()> begin;
        std::function<void()> end;
        const char *problem;
    };
    const Fault faults[] = {
        {"server away", [this] { server.stop(); }, [this] { server.start(); },
            "The network connection was lost."},
        {"password refused", [this] { server.setPassword(QStringLiteral("changed")); },
            [this] { server.setPassword(QString::fromLatin1(LighttpdServer::password)); },
            "Sign in to the cloud in Settings."},
    };
    for (const Fault &fault : faults) {
        for (const bool lasts : {false, true}) {
            const QString what
                = QStringLiteral("%1%2").arg(QLatin1String(fault.what), lasts ? " that lasts" : "");
            shown.clear();
            fault.begin();
            const auto note = a->addNote(what);
            ASSERT_TRUE(waitUntil([&] {
                return requests->last().startsWith(QLatin1String("saveRecord failed"));
            })) << qPrintable(what);
            EXPECT_EQ(a->sync->status().kind, Kind::syncing) << qPrintable(what);
            if (lasts) {
                tryAgain();
                ASSERT_TRUE(waitUntil([&] {
                    return a->sync->status() == SyncStatus::failed(QString::fromLatin1(fault.problem));
                })) << qPrintable(what);
            }
            fault.end();
            tryAgain();
            ASSERT_TRUE(waitUntil([&] { return settled(*a); })) << qPrintable(what);
            EXPECT_TRUE(onServer(*note)) << qPrintable(what);
            for (const QString &label : shown.mid(0, shown.size() - 1)) {
                EXPECT_FALSE(label.startsWith(QLatin1String("Synced"))) << qPrintable(what);
                if (!lasts) {
                    EXPECT_FALSE(label.startsWith(QLatin1String("Sync problem"))) << qPrintable(what);
                }
            }
        }
    }
}

// Deleting a note that another computer changed meanwhile is refused by the server: the
// status says why, and the other computer's version comes back.
TEST_F(SyncOverWebDav, RefusedDeletionSaysWhyAndTheNoteComesBack)
{
    auto a = computer();
    auto b = computer();
    a->startSync();
    b->startSync();
    const auto note = a->addNote(QStringLiteral("Shared"));
    a->syncNow();
    b->syncNow();
    b->edit(*b->store->note(note->id()), QStringLiteral("Edited on B"));
    b->syncNow();

    a->store->purge(*note, ChangeOrigin::app);
    a->run(&CloudSyncEngine::sendChanges);
    EXPECT_EQ(a->sync->status(), SyncStatus::failed(QStringLiteral("The note was changed on the server.")));
    a->run(&CloudSyncEngine::fetchChanges);
    ASSERT_TRUE(a->store->note(note->id()));
    EXPECT_EQ(a->store->note(note->id())->plainText(), QStringLiteral("Edited on B"));
}

// The notes folder deleted and made again empty on the server, while this computer runs and
// while it is off: no note is purged because of it; every note goes up to the new folder,
// which is marked as this computer's again.
TEST_F(SyncOverWebDav, AFolderMadeAnewLosesNothing)
{
    for (const bool whileRunning : {true, false}) {
        auto a = startComputer([](CloudSyncEngine::Timing &timing) {
            timing.changeCheckInterval = 50ms;
            timing.sendDelay = 1ms;
        });
        const auto note = a->addNote(QStringLiteral("Only here"));
        a->syncNow();
        a->syncNow();
        const QDir folder(QDir(server.folder()).filePath(QStringLiteral("Lumivane/Notes")));
        const auto marks = [&folder] { return folder.entryList({QStringLiteral("*.zone")}, QDir::Files); };
        ASSERT_EQ(marks().size(), 1) << whileRunning;
        const QStringList before = marks();

        if (!whileRunning)
            a->sync.reset();
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder.path()));
        if (!whileRunning)
            a->restartSync();
        ASSERT_TRUE(waitUntil([&] { return onServer(*note) && settled(*a); })) << whileRunning;
        EXPECT_TRUE(a->store->note(note->id())) << whileRunning;
        EXPECT_EQ(marks().size(), 1) << whileRunning;
        EXPECT_NE(marks(), before) << whileRunning;
        ASSERT_TRUE(QDir(QDir(server.folder()).filePath(QStringLiteral("Lumivane"))).removeRecursively());
    }
}

} // namespace
