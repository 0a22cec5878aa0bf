/*
 * Tests how committed data gets from SQLite's write-ahead log into the store file, and which
 * thread does the disk work. The first tests run a checkpointer on a bare connection and judge it
 * by the size of the store file, which grows only when the log is copied. The last two go through
 * NoteStore, where a large save is still under way when the call returns and waitForWrites() or
 * the store's end completes it. One of them puts a recording layer under SQLite to tell the saving
 * thread's log writes and syncs from those of other threads.
 */
#include "StoreTestSupport.h"
#include "model/SqliteDatabase.h"
#include "model/WalCheckpointer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace {

// The blob size that commitLargeRow() spells out in its SQL, so the two have to change together.
// It is a separate number from WalCheckpointer::largeCommitBytes.
constexpr qint64 largeCommitBytes = 6'000'000;

// A store-like file in WAL mode with one table of blobs.
SqliteDatabase openLogged(const QString &path)
{
    SqliteDatabase database = SqliteDatabase::open(path, SqliteDatabase::Mode::readWriteCreate);
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return the database.
    EXPECT_TRUE(database.execute("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS t (b BLOB);"));
    return database;
}

bool commitLargeRow(SqliteDatabase &database)
{
    // Outside an explicit transaction a statement commits by itself, so one call is one commit of
    // about 6 MB.
    return database.execute("INSERT INTO t VALUES (randomblob(6000000))");
}

// The default file system of SQLite, recording which thread syncs which write-ahead log. Made
// the default while it lives: connections opened meanwhile go through it.
class LogSyncRecorder {
public:
    LogSyncRecorder()
    {
        // Set before the registration below: open() finds the recorder through this pointer,
        // having no other way to reach it.
        s_recorder = this;
        // Has to come before the registration as well: asking for a null name gives the current
        // default, which would then be the recorder itself.
        m_real = sqlite3_vfs_find(nullptr);
        // Whatever is not replaced below, such as deleting files or reading the time, stays the
        // real system's own function.
        m_vfs = *m_real;
        m_vfs.zName = "log-sync-recorder";
        // SQLite allocates this many bytes per open file. They hold the recorder's File first and
        // the real system's file object right behind it; with 8-byte pointers File takes 16 bytes,
        // so the real one starts at offset 16.
        m_vfs.szOsFile = int(sizeof(File)) + m_real->szOsFile;
        m_vfs.xOpen = &open;
        sqlite3_vfs_register(&m_vfs, 1);
    }
    // Connections opened through the recorder must be closed by now, because their files still
    // point to the method tables in m_forwards and record through s_recorder.
    ~LogSyncRecorder()
    {
        sqlite3_vfs_unregister(&m_vfs);
        // Registering the real system again with 1 makes it the default once more for connections
        // opened later.
        sqlite3_vfs_register(m_real, 1);
        s_recorder = nullptr;
    }

    // Syncs of a log, and writes into one, on the thread that asks and on any other.
    std::pair<int, int> logSyncs() const { return countedHere(m_logSyncs); }
    std::pair<int, int> logWrites() const { return countedHere(m_logWrites); }
    void clear()
    {
        const std::lock_guard lock(m_mutex);
        m_logSyncs.clear();
        m_logWrites.clear();
    }

private:
    // The recorder's part of an open file. `base` has to stay the first member, since SQLite knows
    // the object only as a sqlite3_file and the casts here rely on both having the same address.
    struct File {
        sqlite3_file base;
        bool isLog;
        sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(this + 1); }
    };
    // Keeps the real file object behind File aligned for whatever it contains.
    static_assert(sizeof(File) % alignof(std::max_align_t) == 0);

    static int open(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
    {
        auto *recorded = reinterpret_cast<File *>(file);
        // SQLite closes a file whose methods are set even if opening it failed. Null here means
        // that a file the real system did not set up is not closed through the forwarding table.
        recorded->base.pMethods = nullptr;
        // SQLite passes this flag just for the write-ahead log, so the store file and the other
        // files are forwarded without being counted.
        recorded->isLog = (flags & SQLITE_OPEN_WAL) != 0;
        sqlite3_vfs *real = s_recorder->m_real;
        const int result = real->xOpen(real, name, recorded->real(), flags, outFlags);
        if (const sqlite3_io_methods *methods = recorded->real()->pMethods) {
            // One set of methods per kind of file the real system hands out.
            const std::lock_guard lock(s_recorder->m_mutex);
            // Keyed by the real table's address, so files of one kind share one forwarding table.
            // The tables stay until the recorder goes, as open files keep plain pointers to them.
            auto &forward = s_recorder->m_forwards[methods];
            if (!forward) {
                forward = std::make_unique<sqlite3_io_methods>(forwarding(*methods));
            }
            recorded->base.pMethods = forward.get();
        }
        return result;
    }

    static sqlite3_file *real(sqlite3_file *file) { return reinterpret_cast<File *>(file)->real(); }

    // Splits the recorded threads into the caller's and the rest: with entries A, A, B, thread A
    // gets {2, 1} and thread B gets {1, 2}.
    std::pair<int, int> countedHere(const std::vector<std::thread::id> &threads) const
    {
        const std::lock_guard lock(m_mutex);
        const int here = int(std::count(threads.begin(), threads.end(), std::this_thread::get_id()));
        return {here, int(threads.size()) - here};
    }
    // Called before the real operation, so an entry means that a write or sync has begun, not that
    // it has finished or succeeded.
    static void record(sqlite3_file *file, std::vector<std::thread::id> &threads)
    {
        if (reinterpret_cast<File *>(file)->isLog) {
            const std::lock_guard lock(s_recorder->m_mutex);
            threads.push_back(std::this_thread::get_id());
        }
    }

    // Starts from a copy, which keeps iVersion, the number that tells SQLite how many of the
    // entries it may call. Each lambda captures nothing, as it has to convert to a plain C
    // function pointer, and swaps the outer file for the real one before passing the call on.
    static sqlite3_io_methods forwarding(const sqlite3_io_methods &methods)
    {
        sqlite3_io_methods forward = methods;
        forward.xClose = [](sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); };
        forward.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        };
        forward.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            record(f, s_recorder->m_logWrites);
            return real(f)->pMethods->xWrite(real(f), b, n, o);
        };
        forward.xTruncate
            = [](sqlite3_file *f, sqlite3_int64 s) { return real(f)->pMethods->xTruncate(real(f), s); };
        forward.xSync = [](sqlite3_file *f, int flags) {
            record(f, s_recorder->m_logSyncs);
            return real(f)->pMethods->xSync(real(f), flags);
        };
        forward.xFileSize
            = [](sqlite3_file *f, sqlite3_int64 *s) { return real(f)->pMethods->xFileSize(real(f), s); };
        forward.xLock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xLock(real(f), l); };
        forward.xUnlock = [](sqlite3_file *f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
        forward.xCheckReservedLock
            = [](sqlite3_file *f, int *r) { return real(f)->pMethods->xCheckReservedLock(real(f), r); };
        forward.xFileControl
            = [](sqlite3_file *f, int o, void *a) { return real(f)->pMethods->xFileControl(real(f), o, a); };
        forward.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        forward.xDeviceCharacteristics
            = [](sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
        forward.xShmMap = [](sqlite3_file *f, int r, int s, int e, void volatile **p) {
            return real(f)->pMethods->xShmMap(real(f), r, s, e, p);
        };
        forward.xShmLock = [](sqlite3_file *f, int o, int n, int l) {
            return real(f)->pMethods->xShmLock(real(f), o, n, l);
        };
        forward.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
        forward.xShmUnmap = [](sqlite3_file *f, int d) { return real(f)->pMethods->xShmUnmap(real(f), d); };
        forward.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
            return real(f)->pMethods->xFetch(real(f), o, n, p);
        };
        forward.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
            return real(f)->pMethods->xUnfetch(real(f), o, p);
        };
        return forward;
    }

    // One pointer for the whole process, so only one recorder may live at a time.
    static inline LogSyncRecorder *s_recorder = nullptr;
    sqlite3_vfs *m_real;
    sqlite3_vfs m_vfs;
    std::map<const sqlite3_io_methods *, std::unique_ptr<sqlite3_io_methods>> m_forwards;
    // Guards the map and both lists, since files are opened, written and synced on several
    // threads. Mutable so that the const counters can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::thread::id> m_logSyncs;
    std::vector<std::thread::id> m_logWrites;
};

} // namespace

TEST(WalCheckpointer, ALargeCommitReachesTheStoreFileWhileTheConnectionStaysOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.store"));
    SqliteDatabase database = openLogged(path);
    auto checkpointer = WalCheckpointer::start(database.handle());
    ASSERT_NE(checkpointer, nullptr);

    ASSERT_TRUE(commitLargeRow(database));
    checkpointer->waitUntilIdle();
    // Only a checkpoint writes the store file itself; the commit went to the log.
    EXPECT_GE(QFileInfo(path).size(), largeCommitBytes);

    // Once it is gone, the connection checkpoints on its own again, within the commit.
    checkpointer.reset();
    ASSERT_TRUE(commitLargeRow(database));
    // There is no waiting this time: the second blob has to be in the store file when the commit
    // returns, which makes 12,000,000 bytes with the first.
    EXPECT_GE(QFileInfo(path).size(), 2 * largeCommitBytes);
}

TEST(WalCheckpointer, ManySmallCommitsReachTheStoreFileToo)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.store"));
    SqliteDatabase database = openLogged(path);
    ASSERT_TRUE(database.execute("PRAGMA synchronous = OFF")); // many commits, no need to sync them
    auto checkpointer = WalCheckpointer::start(database.handle());
    ASSERT_NE(checkpointer, nullptr);

    // The blobs add up to 1200 * 3500 = 4,200,000 bytes. The check asks for just 1,000,000 of
    // them, because the latest commits may still be in the log alone.
    for (int i = 0; i < 1200; ++i)
        ASSERT_TRUE(database.execute("INSERT INTO t VALUES (randomblob(3500))"));
    // Without waiting for anything: the log never grows without bound.
    EXPECT_GE(QFileInfo(path).size(), 1'000'000);
}

TEST(WalCheckpointer, AStoreInMemoryHasNoLogToCopy)
{
    SqliteDatabase database
        = SqliteDatabase::open(QStringLiteral(":memory:"), SqliteDatabase::Mode::readWriteCreate);
    EXPECT_EQ(WalCheckpointer::start(database.handle()), nullptr);
}

// A large note is written, and its log synced, on other threads: the saving thread waits for
// neither. Saves after it follow it in order, and the store's end waits for the last of them.
TEST(WalCheckpointer, ALargeNoteGoesIntoTheLogWithoutTheSavingThreadWaitingForTheDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.store"));
    // Declared before the stores, for two reasons: they must open their files through it, and
    // locals are destroyed in reverse order, so it outlives them.
    LogSyncRecorder recorder;
    auto store = NoteStore::open(path);
    ASSERT_NE(store, nullptr);
    const auto note = store->create(makeNote(QStringLiteral("small")));
    const auto update = [&](qsizetype length, char16_t letter) {
        store->updateDocument(
            documentWithText(QString(length, letter)), *note, ChangeOrigin::editor, storeTestTime);
    };

    const struct {
        qsizetype length;
        // Whether the saving thread itself is expected to write and sync the log. The middle
        // length is the limit itself, so a text of exactly that many characters already counts as
        // large; the last shows that a small save goes back to the saving thread once nothing is
        // under way.
        bool here;
    } cases[] = {{1000, true}, {qsizetype(WalCheckpointer::largeCommitBytes), false}, {2000, true}};
    for (const auto &c : cases) {
        recorder.clear();
        update(c.length, u'x');
        // Asked right after the save, before any waiting: a small one is already committed, a
        // large one is still pending and leaves the note marked as unsaved.
        EXPECT_EQ(store->isWriting(), !c.here) << c.length;
        EXPECT_EQ(note->hasUnsavedChanges(), !c.here) << "saved once committed";
        store->waitForWrites();
        EXPECT_FALSE(note->hasUnsavedChanges());
        EXPECT_EQ(recorder.logWrites().first > 0, c.here) << c.length;
        EXPECT_EQ(recorder.logSyncs().first > 0, c.here) << c.length;
        if (!c.here) {
            // The copy into the store file that follows at once syncs the log before anything
            // else. (The deadline only keeps a missing sync from hanging the test.)
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (recorder.logSyncs().second == 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            ASSERT_GT(recorder.logSyncs().second, 0) << "the log is synced on another thread";
        }
    }

    recorder.clear();
    update(qsizetype(WalCheckpointer::largeCommitBytes), u'y');
    update(qsizetype(WalCheckpointer::largeCommitBytes), u'z');
    // Small, yet not written here: done at once, it would overtake the two large saves and their
    // older text would end up in the file.
    update(3000, u'w');
    EXPECT_EQ(recorder.logWrites().first, 0) << "a small save after a large one follows it";
    store.reset();
    auto reopened = NoteStore::open(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->notes().first()->plainText(), QString(3000, u'w'));
}

// A large new note is written as a large change is: its caller learns when it is in the file.
// A change or a removal of it that comes meanwhile waits for its row, whose id the write gives.
TEST(WalCheckpointer, ALargeNewNoteIsWrittenOnTheStoresThreadAndKnownByItsRowOnceCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.store"));
    auto store = NoteStore::open(path);
    ASSERT_NE(store, nullptr);
    const auto large = [](char16_t letter) { return QString(WalCheckpointer::largeCommitBytes, letter); };

    const auto kept = store->create(makeNote(large(u'x')));
    EXPECT_TRUE(store->isWriting()) << "the saving thread does not write it";
    int applied = 0;
    store->afterWrites([&] { ++applied; });
    EXPECT_EQ(applied, 0);
    store->waitForWrites();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(kept->hasUnsavedChanges());
    store->afterWrites([&] { ++applied; });
    EXPECT_EQ(applied, 2) << "at once with nothing under way";

    // The note is returned while its row is still being written, so the update below is made
    // before the row's id is known.
    const auto changed = store->create(makeNote(large(u'y')));
    ASSERT_TRUE(store->isWriting());
    store->updateDocument(documentWithText(QStringLiteral("changed")), *changed, ChangeOrigin::editor,
        storeTestTime.addingSeconds(1));
    const auto purged = store->create(makeNote(large(u'z')));
    ASSERT_TRUE(store->isWriting());
    store->purge(*purged, ChangeOrigin::app);
    // No wait before this: closing the store has to finish both inserts, then the change and the
    // removal queued behind them.
    store.reset();

    auto reopened = NoteStore::open(path);
    ASSERT_NE(reopened, nullptr);
    QStringList texts;
    for (const auto &note : reopened->notes())
        texts << note->plainText().left(10);
    // Sorted because the order of the notes is not the point here. Ten characters are enough to
    // tell the texts apart: "changed" is whole at seven, the kept note gives ten times x, and any
    // z would betray the purged one.
    texts.sort();
    EXPECT_EQ(texts, (QStringList {QStringLiteral("changed"), large(u'x').left(10)}))
        << "one row each, none left of the purged note";
}
