#include "SyncTestSupport.h"
#include "foundation/UuidText.h"
#include "platform/online/OnlineModule.h"
#include "sync/NoteRecord.h"
#include "sync/SyncStatus.h"

#include <QFile>
#include <QSignalSpy>

namespace {

using Kind = SyncStatus::Kind;
using Server = InMemoryCloudDatabase::Server;

QString textOf(const Note &note)
{
    return note.plainText();
}

// Two computers on one server, both syncing.
class TwoComputers : public ::testing::Test {
protected:
    void SetUp() override
    {
        a.startSync();
        b.startSync();
    }
    // A note written on A that both computers have.
    std::shared_ptr<Note> sharedNote(const QString &text)
    {
        auto note = a.addNote(text);
        a.syncNow();
        b.syncNow();
        return note;
    }

    std::shared_ptr<Server> server = std::make_shared<Server>();
    Computer a {server}, b {server};
};

// Notes written, edited, trashed and purged on one computer reach the other.
TEST_F(TwoComputers, ChangesTravel)
{
    auto note = sharedNote(QStringLiteral("Buy milk"));
    ASSERT_TRUE(b.store->note(note->id()));
    EXPECT_EQ(textOf(*b.store->note(note->id())), QStringLiteral("Buy milk"));
    EXPECT_FALSE(b.store->needsUpload(*b.store->note(note->id())));
    EXPECT_EQ(b.sync->status().kind, Kind::synced);

    b.edit(*b.store->note(note->id()), QStringLiteral("Buy oat milk"));
    b.syncNow();
    a.syncNow();
    EXPECT_EQ(textOf(*a.store->note(note->id())), QStringLiteral("Buy oat milk"));

    a.store->trash(*a.store->note(note->id()), ChangeOrigin::app, Timestamp::now());
    a.syncNow();
    b.syncNow();
    EXPECT_TRUE(b.store->note(note->id())->isDeleted());

    a.store->purge(*a.store->note(note->id()), ChangeOrigin::app);
    a.syncNow();
    b.syncNow();
    EXPECT_FALSE(b.store->note(note->id()));
    EXPECT_TRUE(server->zones.value(NoteRecord::zoneName).isEmpty());
}

// Both edit the same note before either syncs: the later edit wins everywhere and the other
// text is kept as a copy in Recently Deleted.
TEST_F(TwoComputers, ConcurrentEditsKeepBothTexts)
{
    auto note = sharedNote(QStringLiteral("Shared"));

    const Timestamp now = Timestamp::now();
    a.edit(*a.store->note(note->id()), QStringLiteral("Edited on A"), now.addingSeconds(1));
    b.edit(*b.store->note(note->id()), QStringLiteral("Edited on B"), now.addingSeconds(2));
    a.syncNow();
    b.syncNow(); // refused: A saved first; B's later edit wins and is sent
    a.syncNow();

    for (Computer *computer : {&a, &b}) {
        EXPECT_EQ(textOf(*computer->store->note(note->id())), QStringLiteral("Edited on B"));
        ASSERT_EQ(computer->store->deletedNotes().size(), 1);
        const auto &copy = computer->store->deletedNotes().first();
        EXPECT_EQ(textOf(*copy), QStringLiteral("Edited on A"));
        EXPECT_EQ(copy->conflictOfNoteID(), note->id());
    }
}

// A note deleted here whose deletion has not gone out yet, while another computer edits it or
// brings it back from Recently Deleted: the other version comes back here instead of being
// deleted on the server.
TEST_F(TwoComputers, AChangeFromElsewhereCancelsAPendingDeletion)
{
    for (const bool restoredElsewhere : {false, true}) {
        auto note = sharedNote(QStringLiteral("Plan"));
        if (restoredElsewhere) {
            b.store->trash(*b.store->note(note->id()), ChangeOrigin::app, Timestamp::now());
            b.syncNow();
            a.syncNow();
        }
        a.store->purge(*a.store->note(note->id()), ChangeOrigin::app);
        Note &other = *b.store->note(note->id());
        if (restoredElsewhere)
            b.store->restore(other, ChangeOrigin::app, Timestamp::now());
        else
            b.edit(other, QStringLiteral("Plan, edited on B"));
        b.syncNow();
        a.syncNow();
        b.syncNow();

        const QString expected
            = restoredElsewhere ? QStringLiteral("Plan") : QStringLiteral("Plan, edited on B");
        for (Computer *computer : {&a, &b}) {
            const auto kept = computer->store->note(note->id());
            ASSERT_TRUE(kept) << restoredElsewhere;
            EXPECT_EQ(textOf(*kept), expected);
            EXPECT_FALSE(kept->isDeleted());
        }
        EXPECT_TRUE(
            server->zones.value(NoteRecord::zoneName).contains(NoteRecord::recordID(note->id()).recordName));
        EXPECT_EQ(a.sync->status().kind, Kind::synced);
    }
}

// B edits a note and then trashes it; A trashes it later, so A's version wins. B's edit is
// kept in Recently Deleted on both computers.
TEST_F(TwoComputers, AnEditTrashedAndOutdoneByALaterTrashIsKept)
{
    auto note = sharedNote(QStringLiteral("Draft"));
    const Timestamp now = Timestamp::now();
    Note &onB = *b.store->note(note->id());
    b.edit(onB, QStringLiteral("Draft with B's edit"), now.addingSeconds(1));
    b.store->trash(onB, ChangeOrigin::app, now.addingSeconds(2));
    a.store->trash(*a.store->note(note->id()), ChangeOrigin::app, now.addingSeconds(3));
    b.syncNow();
    a.syncNow();
    b.syncNow();

    for (Computer *computer : {&a, &b}) {
        QStringList trashed;
        for (const auto &deleted : computer->store->deletedNotes())
            trashed.append(textOf(*deleted));
        trashed.sort();
        EXPECT_EQ(trashed, (QStringList {QStringLiteral("Draft"), QStringLiteral("Draft with B's edit")}));
    }
}

// A refused save merges what the server holds; a pending edit in a window lands first.
TEST_F(TwoComputers, RefusedSaveFlushesTheWindowBeforeMerging)
{
    auto note = sharedNote(QStringLiteral("One"));
    b.edit(*b.store->note(note->id()), QStringLiteral("Two"));
    b.syncNow();

    QList<QUuid> flushed;
    a.store->setWillApplyExternalChange([&flushed](const QUuid &id) { flushed.append(id); });
    a.edit(*a.store->note(note->id()), QStringLiteral("Three"));
    a.run(&CloudSyncEngine::sendChanges);
    EXPECT_EQ(flushed, QList<QUuid> {note->id()});
}

// A note purged while no engine runs is remembered and deleted at the next start; the list
// is emptied only in the write that puts the deletion into the engine's state.
TEST(CloudSync, DeletionsWhileStoppedSurviveARestart)
{
    auto server = std::make_shared<Server>();
    Computer a(server);
    a.startSync();
    auto note = a.addNote(QStringLiteral("Gone soon"));
    a.syncNow();
    ASSERT_EQ(server->zones.value(NoteRecord::zoneName).size(), 1);

    a.settings.setICloudSyncEnabled(false);
    a.sync->refreshAccount();
    ASSERT_FALSE(a.sync->engine());
    a.store->purge(*note, ChangeOrigin::app);
    EXPECT_EQ(CloudSyncLocalState::read(a.statePath()).pendingDeletions, QList<QUuid> {note->id()});

    a.settings.setICloudSyncEnabled(true);
    a.sync = std::make_unique<CloudSync>(
        *a.store, a.settings, a.statePath(), QStringLiteral("test"), a.services());
    a.sync->start();
    ASSERT_TRUE(waitUntil([&a] { return a.sync->engine(); }));
    const auto state = CloudSyncLocalState::read(a.statePath());
    EXPECT_TRUE(state.pendingDeletions.isEmpty());
    const auto engineState = CloudSyncEngineState::fromSerialization(*state.engineState);
    ASSERT_TRUE(engineState);
    EXPECT_TRUE(engineState->pendingRecordZoneChanges.contains(
        PendingRecordZoneChange::remove(NoteRecord::recordID(note->id()))));
    a.syncNow();
    EXPECT_TRUE(server->zones.value(NoteRecord::zoneName).isEmpty());
}

// A note purged before sync starts, as the start-up purge of Recently Deleted does, is
// deleted on the server.
TEST(CloudSync, NotesPurgedBeforeSyncStartsAreDeletedOnTheServer)
{
    auto server = std::make_shared<Server>();
    Computer a(server);
    a.startSync();
    auto note = a.addNote(QStringLiteral("Old"));
    a.store->trash(*note, ChangeOrigin::app, Timestamp::now());
    a.syncNow();
    ASSERT_EQ(server->zones.value(NoteRecord::zoneName).size(), 1);

    a.sync = std::make_unique<CloudSync>(
        *a.store, a.settings, a.statePath(), QStringLiteral("test"), a.services());
    a.store->purge(*note, ChangeOrigin::app);
    a.sync->start();
    ASSERT_TRUE(waitUntil([&a] { return a.sync->engine(); }));
    a.syncNow();
    EXPECT_TRUE(server->zones.value(NoteRecord::zoneName).isEmpty());
}

// The notes folder on the server made anew (emptied, or deleted and made again by another
// computer) is another folder: this computer deletes nothing because of it and sends every
// note it has, trashed ones too, as at a first sync; whether it was off meanwhile or running.
TEST(CloudSync, AFolderMadeAnewIsANewFolder)
{
    struct Case {
        const char *name;
        bool remadeByAnotherComputer;
        bool whileRunning;
    };
    for (const Case &c :
        {Case {"emptied while off", false, false}, Case {"made again elsewhere while off", true, false},
            Case {"emptied while running", false, true}}) {
        auto server = std::make_shared<Server>();
        Computer a(server), b(server, c.remadeByAnotherComputer);
        a.startSync();
        const auto shared = a.addNote(QStringLiteral("On both"));
        a.syncNow();
        if (c.remadeByAnotherComputer) {
            b.startSync();
            b.syncNow();
        }
        // Written after B's last sync: B cannot bring them back.
        const auto live = a.addNote(QStringLiteral("Only on A"));
        const auto trashed = a.addNote(QStringLiteral("Trashed on A"));
        a.store->trash(*trashed, ChangeOrigin::app, Timestamp::now());
        a.syncNow();
        ASSERT_EQ(server->identities.value(NoteRecord::zoneName).size(), 1) << c.name;

        if (!c.whileRunning)
            a.sync.reset();
        server->empty(NoteRecord::zoneName);
        QUuid elsewhere;
        if (c.remadeByAnotherComputer) {
            elsewhere = b.addNote(QStringLiteral("Written on B"))->id();
            b.syncNow();
            ASSERT_EQ(server->zones.value(NoteRecord::zoneName).size(), 2) << c.name;
        }
        if (!c.whileRunning)
            a.restartSync();
        a.syncNow();

        EXPECT_TRUE(a.store->note(shared->id())) << c.name;
        EXPECT_TRUE(a.store->note(live->id())) << c.name;
        EXPECT_TRUE(a.store->note(trashed->id()) && a.store->note(trashed->id())->isDeleted()) << c.name;
        const auto &onServer = server->zones.value(NoteRecord::zoneName);
        EXPECT_TRUE(onServer.contains(NoteRecord::recordID(live->id()).recordName)) << c.name;
        EXPECT_TRUE(onServer.contains(NoteRecord::recordID(trashed->id()).recordName)) << c.name;
        EXPECT_EQ(onServer.size(), c.remadeByAnotherComputer ? 4 : 3) << c.name;
        EXPECT_EQ(a.store->note(elsewhere) != nullptr, c.remadeByAnotherComputer) << c.name;
        EXPECT_EQ(a.store->deletedNotes().size(), 1) << c.name << ": no conflict copies";
        EXPECT_EQ(a.sync->status().kind, Kind::synced) << c.name;
    }
}

// A folder made before folders were marked, with a state that knows no mark: it is marked and
// goes on syncing as it was. A deletion by another computer still arrives, and nothing is sent
// again.
TEST(CloudSync, AnUnmarkedFolderKeepsSyncing)
{
    auto server = std::make_shared<Server>();
    Computer a(server);
    a.startSync();
    const auto kept = a.addNote(QStringLiteral("Kept"));
    const auto purged = a.addNote(QStringLiteral("Purged elsewhere"));
    a.syncNow();
    // As the earlier version left them: no mark in the folder nor in the state.
    a.sync.reset();
    server->identities.clear();
    auto local = CloudSyncLocalState::read(a.statePath());
    auto engineState = CloudSyncEngineState::fromSerialization(*local.engineState);
    ASSERT_TRUE(engineState && engineState->zoneIdentities.contains(NoteRecord::zoneName));
    engineState->zoneIdentities.clear();
    local.engineState = engineState->serialization();
    QString error;
    ASSERT_TRUE(local.write(a.statePath(), error));
    a.restartSync();
    server->zones[NoteRecord::zoneName].remove(NoteRecord::recordID(purged->id()).recordName);
    const auto keptTag = [&] {
        return server->zones.value(NoteRecord::zoneName)
            .value(NoteRecord::recordID(kept->id()).recordName)
            .record.changeTag();
    };
    const auto before = keptTag();

    a.syncNow();
    EXPECT_EQ(server->identities.value(NoteRecord::zoneName).size(), 1);
    EXPECT_FALSE(a.store->note(purged->id()));
    ASSERT_TRUE(a.store->note(kept->id()));
    EXPECT_EQ(keptTag(), before) << "not sent again";
    EXPECT_FALSE(a.store->needsUpload(*a.store->note(kept->id())));
}

// The folder deleted on the server: sync turns off, every note stays, the reason shows, and
// nothing is uploaded again, whether the fetch or a refused save finds out first.
TEST(CloudSync, DeletedServerDataTurnsSyncOffAndKeepsNotes)
{
    for (const bool foundBySave : {false, true}) {
        auto server = std::make_shared<Server>();
        Computer a(server);
        a.startSync();
        auto note = a.addNote(QStringLiteral("Keep me"));
        a.syncNow();
        server->zones.clear();
        if (foundBySave) {
            a.edit(*note, QStringLiteral("Keep me too"));
            a.run(&CloudSyncEngine::sendChanges);
        } else {
            a.syncNow();
        }
        EXPECT_FALSE(a.settings.iCloudSyncEnabled());
        EXPECT_FALSE(a.sync->engine());
        EXPECT_TRUE(a.store->note(note->id()));
        EXPECT_TRUE(server->zones.isEmpty()) << foundBySave;
        EXPECT_EQ(a.sync->status(), SyncStatus::failed(CloudSync::zoneDeletedMessage()));
        EXPECT_EQ(a.sync->status().label(),
            QStringLiteral("Sync problem: Lumivane's cloud data was deleted. Notes "
                           "on this computer were kept and sync was turned off."));
    }
}

// A sync that could not reach the server shows the problem, not "Synced", and clears once
// the server answers again.
TEST(CloudSync, FailedSyncNeverShowsAsSynced)
{
    auto server = std::make_shared<Server>();
    Computer a(server);
    a.startSync();
    a.syncNow();
    ASSERT_EQ(a.sync->status().kind, Kind::synced);
    const auto syncedAt = a.sync->lastSyncDate();

    server->failEverything = CloudError {CloudErrorCode::networkFailure, nullptr};
    a.addNote(QStringLiteral("Written offline"));
    a.syncNow();
    EXPECT_EQ(a.sync->status(), SyncStatus::failed(QStringLiteral("The network connection was lost.")));
    EXPECT_EQ(a.sync->lastSyncDate(), syncedAt);

    server->failEverything.reset();
    a.run(&CloudSyncEngine::fetchChanges);
    EXPECT_EQ(a.sync->status().kind, Kind::syncing) << "the note is not up yet";
    a.syncNow();
    EXPECT_EQ(server->zones.value(NoteRecord::zoneName).size(), 1);
    EXPECT_EQ(a.sync->status().kind, Kind::synced);
}

// A change the server refuses stays pending and goes up by itself, with nobody pressing
// anything, once the server takes it; until then the status names the problem, never synced.
TEST(CloudSync, RefusedChangesAreTriedAgainByThemselves)
{
    using namespace std::chrono_literals;
    auto server = std::make_shared<Server>();
    Computer a(server);
    auto services = a.services();
    services.timing.sendDelay = 1ms;
    services.timing.firstRetryDelay = 1ms;
    a.startSync(services);
    a.syncNow();
    QStringList shown;
    QObject::connect(a.sync.get(), &CloudSync::statusChanged, a.sync.get(),
        [&] { shown.append(a.sync->status().label()); });

    server->failSaves = CloudError {CloudErrorCode::serverRejectedRequest, nullptr};
    const auto note = a.addNote(QStringLiteral("Refused at first"));
    const SyncStatus refused = SyncStatus::failed(QStringLiteral("The server rejected the request."));
    ASSERT_TRUE(waitUntil([&] { return a.sync->status() == refused; }));
    const int requests = server->requests;
    ASSERT_TRUE(waitUntil([&] {
        return server->requests > requests && a.sync->activity() == 0 && a.sync->status() == refused;
    })) << "tried again and refused again";

    server->failSaves.reset();
    ASSERT_TRUE(waitUntil([&] { return a.sync->status().kind == Kind::synced; }));
    EXPECT_TRUE(
        server->zones.value(NoteRecord::zoneName).contains(NoteRecord::recordID(note->id()).recordName));
    EXPECT_FALSE(a.store->needsUpload(*note));
    for (const QString &label : shown.mid(0, shown.size() - 1))
        EXPECT_FALSE(label.startsWith(QLatin1String("Synced"))) << qPrintable(shown.join(QLatin1Char('\n')));
}

// More notes than one batch holds: a failure that may clear up stops the send after the batch
// that met it; the next send takes up every note still waiting.
TEST(CloudSync, LargeSendsStopAtAFailureThatMayClear)
{
    auto server = std::make_shared<Server>();
    Computer a(server);
    a.startSync();
    a.syncNow();
    for (int i = 0; i < RecordZoneChangeBatch::maximumSize + 10; ++i)
        a.addNote(QStringLiteral("Note %1").arg(i));

    server->failSaves = CloudError {CloudErrorCode::quotaExceeded, nullptr};
    const int before = server->requests;
    a.syncNow();
    EXPECT_EQ(a.sync->status().label(), QStringLiteral("Sync problem: Your cloud storage is full."));
    // The account check, the listing and one batch.
    EXPECT_EQ(server->requests - before, 2 + RecordZoneChangeBatch::maximumSize);
    EXPECT_EQ(a.store->notesNeedingUpload().size(), RecordZoneChangeBatch::maximumSize + 10);

    server->failSaves.reset();
    a.syncNow();
    EXPECT_EQ(server->zones.value(NoteRecord::zoneName).size(), RecordZoneChangeBatch::maximumSize + 10);
    EXPECT_TRUE(a.store->notesNeedingUpload().isEmpty());
    EXPECT_TRUE(a.sync->engine()->state().pendingRecordZoneChanges.isEmpty());
    EXPECT_EQ(a.sync->status().kind, Kind::synced);
}

// Every case of the status rule that does not need a server to misbehave.
TEST(CloudSync, StatusFollowsSettingAccountAndNetwork)
{
    auto server = std::make_shared<Server>();
    {
        Computer a(server);
        auto services = a.services();
        services.hasCloudSync = false;
        CloudSync sync(*a.store, a.settings, a.statePath(), QStringLiteral("test"), services);
        sync.start();
        EXPECT_EQ(sync.status().label(), QStringLiteral("The cloud is not available in this build"));
    }
    {
        Computer a(server, false);
        a.startSync();
        EXPECT_EQ(a.sync->status().label(), QStringLiteral("Not signed in to the cloud"));
        EXPECT_EQ(a.secrets->reads, 0) << "the keyring is left alone without an account";
    }
    {
        Computer a(server);
        a.settings.setICloudSyncEnabled(false);
        a.startSync();
        EXPECT_EQ(a.sync->status().label(), QStringLiteral("Cloud sync is off"));
    }
    {
        Computer a(server);
        server->accountAnswer = CloudError {CloudErrorCode::notAuthenticated, nullptr};
        a.startSync();
        EXPECT_EQ(
            a.sync->status().label(), QStringLiteral("Sync problem: Sign in to the cloud in Settings."));
        EXPECT_FALSE(a.sync->engine());
        server->accountAnswer = CloudAccountStatus::available;
    }
    {
        Computer a(server);
        a.secrets->available = false;
        a.startSync();
        EXPECT_EQ(a.sync->status().label(),
            QStringLiteral("Sync problem: The password could not be read from the keyring."));
    }
    {
        Computer a(server);
        a.startSync();
        a.syncNow();
        QSignalSpy changed(a.sync.get(), &CloudSync::statusChanged);
        a.reachability->report(false);
        ASSERT_TRUE(waitUntil([&a] { return a.sync->status().kind == Kind::offline; }));
        a.reachability->report(false);
        QCoreApplication::processEvents();
        EXPECT_EQ(changed.size(), 1);
    }
}

// A start without an account loads none of the network, keyring and signature libraries.
TEST(CloudSync, WithoutAnAccountTheOnlineModuleStaysUnloaded)
{
    Computer a(std::make_shared<Server>(), false);
    a.startSync(CloudSync::systemServices());
    EXPECT_EQ(a.sync->status().label(), QStringLiteral("Not signed in to the cloud"));
    EXPECT_FALSE(OnlineModule::isLoaded());
}

// Saving an account keeps the password in the keyring only and moves sync over to it.
TEST(CloudSync, SavedAccountKeepsThePasswordOutOfFiles)
{
    auto server = std::make_shared<Server>();
    Computer a(server, false);
    a.startSync();
    ASSERT_EQ(a.sync->status().kind, Kind::signedOut);

    std::optional<std::optional<SecretStore::Failure>> saved;
    a.sync->saveAccount(Computer::account, [&saved](auto failure) { saved = failure; });
    ASSERT_TRUE(waitUntil([&saved] { return saved.has_value(); }));
    EXPECT_FALSE(*saved);
    ASSERT_TRUE(waitUntil([&a] { return a.sync->engine(); }));
    a.syncNow();
    EXPECT_EQ(a.sync->status().kind, Kind::synced);
    EXPECT_EQ(a.sync->account().userName, QStringLiteral("alice"));
    for (const QString &path : {a.environment.settingsPath(), a.statePath()}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
        EXPECT_FALSE(file.readAll().contains("secret")) << qPrintable(path);
    }

    // Without a keyring nothing is stored at all.
    Computer b(server, false);
    b.secrets->available = false;
    b.startSync();
    saved.reset();
    b.sync->saveAccount(Computer::account, [&saved](auto failure) { saved = failure; });
    ASSERT_TRUE(waitUntil([&saved] { return saved.has_value(); }));
    EXPECT_EQ(*saved, SecretStore::Failure::unavailable);
    EXPECT_TRUE(b.sync->account().serverAddress.isEmpty());
}

// Another account on the same computer: nothing of the old account's state carries over and
// every note goes up to the new one.
TEST(CloudSync, SwitchingAccountsUploadsEverythingAgain)
{
    auto first = std::make_shared<Server>();
    Computer a(first);
    a.startSync();
    a.addNote(QStringLiteral("Mine"));
    a.syncNow();

    auto second = std::make_shared<Server>();
    a.server = second;
    a.sync = std::make_unique<CloudSync>(
        *a.store, a.settings, a.statePath(), QStringLiteral("test"), a.services());
    CloudAccount other = Computer::account;
    other.userName = QStringLiteral("bob");
    a.sync->start();
    bool saved = false;
    a.sync->saveAccount(other, [&saved](auto) { saved = true; });
    ASSERT_TRUE(waitUntil([&] { return saved && a.sync->engine(); }));
    a.syncNow();
    EXPECT_EQ(second->zones.value(NoteRecord::zoneName).size(), 1);
}

struct LabelCase {
    SyncStatus status;
    const char *label;
};

void PrintTo(const LabelCase &c, std::ostream *out)
{
    *out << c.label;
}

class SyncStatusLabel : public ::testing::TestWithParam<LabelCase> { };

TEST_P(SyncStatusLabel, ReadsAsOneLine)
{
    const Timestamp now(1700000000);
    EXPECT_EQ(GetParam().status.label(now), QString::fromUtf8(GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Cases, SyncStatusLabel,
    ::testing::Values(LabelCase {SyncStatus::synced(), "Synced"},
        LabelCase {SyncStatus::synced(Timestamp(1700000000 - 0.5)), "Synced now"},
        LabelCase {SyncStatus::synced(Timestamp(1700000000 - 300)), "Synced 5 minutes ago"},
        LabelCase {SyncStatus::synced(Timestamp(1700000000 - 100000)), "Synced yesterday"},
        LabelCase {SyncStatus::failed(QStringLiteral("The network connection was lost.")),
            "Sync problem: The network connection was lost."},
        LabelCase {SyncStatus::off(), "Cloud sync is off"},
        LabelCase {{Kind::accountUnavailable, std::nullopt, {}},
            "The cloud is not available for this account right now"},
        LabelCase {{Kind::offline, std::nullopt, {}}, "Offline"},
        LabelCase {{Kind::syncing, std::nullopt, {}}, "Syncing\u2026"}));

struct MessageCase {
    CloudErrorCode code;
    const char *text;
};

TEST(CloudSync, ErrorMessages)
{
    const MessageCase cases[] = {
        {CloudErrorCode::networkUnavailable, "The network connection was lost."},
        {CloudErrorCode::networkFailure, "The network connection was lost."},
        {CloudErrorCode::connectionRefused, "The network connection was lost."},
        {CloudErrorCode::notAuthenticated, "Sign in to the cloud in Settings."},
        {CloudErrorCode::quotaExceeded, "Your cloud storage is full."},
        {CloudErrorCode::partialFailure, "Some changes could not be saved on the server."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CloudSync::message(CloudError {c.code, nullptr}), QString::fromUtf8(c.text));
}

TEST(CloudSync, ContainerIdentifier)
{
    EXPECT_EQ(CloudSync::containerIdentifier(QString()), QStringLiteral("iCloud.com.lumivane.app"));
    EXPECT_EQ(
        CloudSync::containerIdentifier(QStringLiteral("iCloud.example")), QStringLiteral("iCloud.example"));
}

} // namespace
