#include "model/SqliteDatabase.h"
#include "model/WalCheckpointer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 largeCommitBytes = 6'000'000;

// A store-like file in WAL mode with one table of blobs.
SqliteDatabase openLogged(const QString &path)
{
    SqliteDatabase database = SqliteDatabase::open(path, SqliteDatabase::Mode::readWriteCreate);
    EXPECT_TRUE(database.execute("PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS t (b BLOB);"));
    return database;
}

bool commitLargeRow(SqliteDatabase &database)
{
    return database.execute("INSERT INTO t VALUES (randomblob(6000000))");
}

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
