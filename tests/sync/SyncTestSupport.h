/*
 * Sets up simulated computers for the sync tests, so that several can share one server within a
 * single process. A Computer stores its account first, then startSync() builds a CloudSync from
 * services() and waits for the account check; after that syncNow() or run() drives it. The work is
 * asynchronous, so these helpers wait through waitUntil() until a callback has set a flag. Store,
 * secrets and state path belong to the Computer, not to the sync, which lets restartSync() carry
 * on from them.
 */
#pragma once

#include "FakeSyncServices.h"
#include "InMemoryCloudDatabase.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "shell/AppSettings.h"
#include "support/TemporaryEnvironment.h"
#include "sync/CloudSync.h"

#include <QTest>
#include <gtest/gtest.h>

// Events are processed during the wait, so callbacks on this thread can run. After 60000 ms
// without success it returns false, which callers have to check.
inline bool waitUntil(const std::function<bool()> &condition)
{
    return QTest::qWaitFor(condition, 60000);
}

inline NoteDocument documentWithText(const QString &text)
{
    NoteDocument document;
    Block block;
    block.id = QUuid::createUuid();
    block.runs.append(TextRun {text, InlineStyle(), std::nullopt});
    document.blocks.append(block);
    return document;
}

// One computer: its own data folder, settings, store and sync, on a shared server.
class Computer {
public:
    using MakeDatabase = std::function<std::unique_ptr<CloudDatabase>(const CloudAccount &)>;
    static inline const CloudAccount account {
        QStringLiteral("http://127.0.0.1:1/dav"), QStringLiteral("alice"), QStringLiteral("secret")};

    explicit Computer(std::shared_ptr<InMemoryCloudDatabase::Server> server, bool signedIn = true)
        : server(std::move(server))
        , settings(environment.defaults())
        , store(NoteStore::open(std::nullopt))
    {
        if (signedIn)
            signIn(account);
    }
    // A computer signed in to another server, a real one.
    Computer(const CloudAccount &account, MakeDatabase makeDatabase)
        : makeDatabase(std::move(makeDatabase))
        , settings(environment.defaults())
        , store(NoteStore::open(std::nullopt))
    {
        signIn(account);
    }

    CloudSync::Services services()
    {
        CloudSync::Services services;
        // Without a factory of its own the computer gets an in-memory database. The lambda holds
        // its own shared pointer to the server, so it does not depend on this Computer staying
        // alive.
        services.makeDatabase = makeDatabase ? makeDatabase : [server = server](const CloudAccount &account) {
            return std::make_unique<InMemoryCloudDatabase>(server, account.identifier());
        };
        services.secrets = secrets;
        services.reachability = reachability;
        // Nothing happens by the clock in these tests: each sync is asked for.
        services.timing.changeCheckInterval = std::chrono::hours(1);
        services.timing.sendDelay = std::chrono::hours(1);
        services.timing.firstRetryDelay = std::chrono::hours(1);
        return services;
    }

    CloudSync &startSync() { return startSync(services()); }
    CloudSync &startSync(CloudSync::Services services)
    {
        sync = std::make_unique<CloudSync>(
            *store, settings, statePath(), QStringLiteral("test"), std::move(services));
        sync->start();
        bool checked = false;
        sync->refreshAccount([&checked] { checked = true; });
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a reference.
        EXPECT_TRUE(waitUntil([&checked] { return checked; }));
        return *sync;
    }

    // The computer turned off and on again: a new sync on the same store and state file.
    CloudSync &restartSync()
    {
        // The old sync must be gone first: the assignment in startSync() builds the new one before
        // it destroys the old, and both would then exist on the same store and state file.
        sync.reset();
        return startSync();
    }

    // One run of the engine alone, without the account check of "Sync Now".
    void run(void (CloudSyncEngine::*operation)(CloudSyncEngine::Done))
    {
        // The callback drops the error, so this waits for the end of the operation and not for its
        // success. It needs an engine to exist.
        bool done = false;
        (sync->engine()->*operation)([&done](std::optional<CloudError>) { done = true; });
        ASSERT_TRUE(waitUntil([&done] { return done; }));
    }

    void syncNow()
    {
        bool done = false;
        sync->syncNow([&done] { done = true; });
        ASSERT_TRUE(waitUntil([&done] { return done; }));
    }

    std::shared_ptr<Note> addNote(const QString &text)
    {
        auto note = std::make_shared<Note>(
            QUuid::createUuid(), documentWithText(text), NoteColor::yellow, 1.0, Timestamp::now());
        return store->create(note, ChangeOrigin::app);
    }

    // Passing explicit times lets a test decide which of two edits is the later one, without
    // waiting between them.
    void edit(Note &note, const QString &text, Timestamp when = Timestamp::now())
    {
        store->updateDocument(documentWithText(text), note, ChangeOrigin::editor, when);
    }

    QString statePath() const { return environment.dataFile(QStringLiteral("SyncState.json")); }

    // The order of these members matters. The settings are initialised from the environment, so it
    // comes first; the sync comes last and is therefore destroyed while the store and settings it
    // was built on still exist.
    TemporaryEnvironment environment;
    std::shared_ptr<InMemoryCloudDatabase::Server> server;
    MakeDatabase makeDatabase;
    AppSettings settings;
    std::unique_ptr<NoteStore> store;
    std::shared_ptr<FakeSecretStore> secrets = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeReachability> reachability = std::make_shared<FakeReachability>();
    std::unique_ptr<CloudSync> sync;

private:
    void signIn(const CloudAccount &signedIn)
    {
        environment.defaults().setString(QStringLiteral("cloudServerAddress"), signedIn.serverAddress);
        environment.defaults().setString(QStringLiteral("cloudUserName"), signedIn.userName);
        secrets->secrets.insert(signedIn.identifier(), signedIn.password);
    }
};
