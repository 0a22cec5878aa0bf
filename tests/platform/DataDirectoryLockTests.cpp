/*
 * Checks that one holder at a time can lock a data directory through a lock file inside it. lock()
 * gives back nothing on success and an error otherwise, hence EXPECT_FALSE for a lock that was
 * obtained. The tests hold the lock from another object and from a forked process, then put
 * unusual contents, a link or a folder where the lock file belongs. The lock lasts as long as its
 * holder: the object's scope or the process's life.
 */
#include "platform/instance/DataDirectoryLock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Each test gets a fresh temporary folder, so no lock file is there at the start. lockPath() lets
// a test reach the file without going through the class.
class DataDirectoryLockTest : public ::testing::Test {
protected:
    QString lockPath() const
    {
        return QDir(folder.path()).filePath(QString::fromLatin1(DataDirectoryLock::fileName));
    }

    QTemporaryDir folder;
};

TEST_F(DataDirectoryLockTest, OneHolderAtATimeUntilItGoes)
{
    {
        DataDirectoryLock first;
        ASSERT_FALSE(first.lock(folder.path()));
        DataDirectoryLock second;
        // The error is the same when the holder is merely another object in this process.
        EXPECT_EQ(second.lock(folder.path()), DataDirectoryLock::Error::heldByAnotherProcess);
    }
    DataDirectoryLock later;
    EXPECT_FALSE(later.lock(folder.path()));
}

TEST_F(DataDirectoryLockTest, ALiveProcessHoldsTheLockAndItsDeathReleasesIt)
{
    // The child reports through locked. Nothing is ever written to release: the parent closing it
    // is the signal.
    int locked[2];
    int release[2];
    ASSERT_EQ(::pipe(locked), 0);
    ASSERT_EQ(::pipe(release), 0);
    // Encoded before the fork, since allocating memory in the child would not be
    // async-signal-safe.
    const QByteArray path = QFile::encodeName(lockPath());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls after a fork: the child takes the lock and waits until
        // the parent closes its end of the release pipe.
        ::close(locked[0]);
        ::close(release[1]);
        const int descriptor = ::open(path.constData(), O_RDWR | O_CREAT, 0600);
        const char byte = descriptor >= 0 && ::flock(descriptor, LOCK_EX) == 0 ? 1 : 0;
        [[maybe_unused]] auto written = ::write(locked[1], &byte, 1);
        char ignored;
        // Returns at end of file once no write end is open, which is why the child closed its own
        // copy of release[1] above.
        [[maybe_unused]] auto read = ::read(release[0], &ignored, 1);
        ::_exit(0); // dies holding the lock
    }
    ::close(locked[1]);
    ::close(release[0]);
    char byte = 0;
    // Blocks until the child has tried to lock, so the attempt below cannot come too early. With
    // the parent's write end closed, a child that dies first gives 0 bytes here and not an endless
    // wait.
    ASSERT_EQ(::read(locked[0], &byte, 1), 1);
    ASSERT_EQ(byte, 1);

    DataDirectoryLock lock;
    EXPECT_EQ(lock.lock(folder.path()), DataDirectoryLock::Error::heldByAnotherProcess);

    ::close(release[1]);
    int status = 0;
    // The kernel drops the lock when the dead child's descriptors are closed. Waiting for its end
    // keeps the next attempt, made on the same object that failed before, from racing with it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(locked[0]);
    EXPECT_FALSE(lock.lock(folder.path()));
}

TEST_F(DataDirectoryLockTest, WhatALockFileHoldsNeverBlocks)
{
    // The garbled entry gives its length of 12 because it starts with a zero byte, which would
    // otherwise end it. The last entry names a process that is surely alive, this one, and must
    // not count as a holder either.
    const QByteArray contents[] = {
        "",
        QByteArray("\x00\xff garbled \x01", 12),
        "2147483646\nlumivane\nanother-host\n",
        QByteArray::number(qint64(::getpid())) + "\nlumivane\n\n",
    };
    for (const QByteArray &content : contents) {
        QFile file(lockPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        DataDirectoryLock lock;
        EXPECT_FALSE(lock.lock(folder.path())) << content.toHex().toStdString();
    }
}

TEST_F(DataDirectoryLockTest, LinkOrFolderInPlaceOfTheLockFileIsRefused)
{
    QTemporaryDir elsewhere;
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("target"));
    // The link dangles on purpose: opening through it with creation would make the target appear,
    // which the check after the refusal would notice.
    ASSERT_TRUE(QFile::link(target, lockPath()));
    DataDirectoryLock linked;
    EXPECT_EQ(linked.lock(folder.path()), DataDirectoryLock::Error::symbolicLink);
    EXPECT_FALSE(QFile::exists(target));

    ASSERT_TRUE(QFile::remove(lockPath()));
    ASSERT_TRUE(QDir().mkdir(lockPath()));
    DataDirectoryLock folderInPlace;
    EXPECT_EQ(folderInPlace.lock(folder.path()), DataDirectoryLock::Error::notARegularFile);

    DataDirectoryLock missingFolder;
    // A missing folder is not created. The failure comes with the system's own error text.
    EXPECT_EQ(missingFolder.lock(QDir(folder.path()).filePath(QStringLiteral("missing"))),
        DataDirectoryLock::Error::cannotOpen);
    EXPECT_FALSE(missingFolder.systemErrorText().isEmpty());
}

} // namespace
