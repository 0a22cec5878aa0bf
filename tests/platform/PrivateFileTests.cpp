/*
 * Checks on a real file system that files and folders made here are open to their owner alone,
 * that a link, folder or pipe in a file's place is refused, and that replacing a file swaps in a
 * new one instead of writing into the old. Each test starts with two empty temporary folders: one
 * holds the paths under test, the other the link targets that must stay as they were. Opening,
 * writing and replacing return an error, so a false result means success, while making a folder
 * returns true on success.
 */
#include "platform/files/PrivateFile.h"
#include "platform/files/PrivateFolder.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class PrivateFileTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return QDir(folder.path()).filePath(name); }

    QTemporaryDir folder;
    QTemporaryDir elsewhere;
};

TEST_F(PrivateFileTest, CreatedFilesAndFoldersAreOwnerOnlyWhateverTheUmask)
{
    // Set before anything is created: under a strict umask the modes could come out as 0600 and
    // 0700 by themselves, and a missing explicit mode would go unnoticed.
    PermissiveUmask umask;
    PrivateFile file;
    ASSERT_FALSE(file.open(
        path(QStringLiteral("log")), PrivateFile::Access::append, PrivateFile::Creation::createIfMissing));
    ASSERT_FALSE(file.write("line\n"));
    EXPECT_EQ(permissionsOf(path(QStringLiteral("log"))), 0600u);

    ASSERT_FALSE(PrivateFile::replace(path(QStringLiteral("replaced")), "content"));
    EXPECT_EQ(permissionsOf(path(QStringLiteral("replaced"))), 0600u);

    ASSERT_TRUE(PrivateFolder::make(path(QStringLiteral("a/b/c"))));
    // Each level is checked, because a path made in one go could leave the parents wider open than
    // the last folder.
    for (const char *made : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(permissionsOf(path(QString::fromLatin1(made))), 0700u) << made;

    // A folder that exists keeps its mode.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("open"))));
    ::chmod(QFile::encodeName(path(QStringLiteral("open"))).constData(), 0755);
    EXPECT_TRUE(PrivateFolder::make(path(QStringLiteral("open/inner"))));
    EXPECT_EQ(permissionsOf(path(QStringLiteral("open"))), 0755u);
}

TEST_F(PrivateFileTest, LinkOrNonFileInTheFilesPlaceIsRefusedAndItsTargetUntouched)
{
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("target"));
    writeFile(target, QByteArray(1000, 't'));
    ASSERT_TRUE(QFile::link(target, path(QStringLiteral("link"))));
    ASSERT_TRUE(QFile::link(
        QDir(elsewhere.path()).filePath(QStringLiteral("missing")), path(QStringLiteral("dangling"))));
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("folder"))));
    // Opening a pipe for reading normally blocks until a writer comes, so an open that does not
    // guard against this hangs the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe"))).constData(), 0600), 0);

    const struct {
        const char *name;
        PrivateFile::Error expected;
    } cases[] = {
        {"link", PrivateFile::Error::symbolicLink},
        {"dangling", PrivateFile::Error::symbolicLink},
        {"folder", PrivateFile::Error::notARegularFile},
        {"pipe", PrivateFile::Error::notARegularFile},
    };
    for (const auto &c : cases) {
        // Creation is allowed in each case on purpose: a plain creating open follows the dangling
        // link and makes its missing target, which the last check of this test rules out.
        for (const auto access :
            {PrivateFile::Access::read, PrivateFile::Access::append, PrivateFile::Access::readWrite}) {
            PrivateFile file;
            EXPECT_EQ(
                file.open(path(QString::fromLatin1(c.name)), access, PrivateFile::Creation::createIfMissing),
                c.expected)
                << c.name;
            EXPECT_FALSE(file.isOpen());
        }
    }
    EXPECT_EQ(readFile(target), QByteArray(1000, 't'));
    EXPECT_FALSE(QFileInfo::exists(QDir(elsewhere.path()).filePath(QStringLiteral("missing"))));
}

TEST_F(PrivateFileTest, ReplaceRenamesANewFileIntoPlace)
{
    const QString log = path(QStringLiteral("log"));
    writeFile(log, "old content\n");
    const QString otherName = path(QStringLiteral("hard link"));
    // Both names now lead to the same data on disk. Writing into the old file would change what
    // both read; renaming a new file over one name leaves the other with the old content.
    ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(otherName).constData()), 0);

    ASSERT_FALSE(PrivateFile::replace(log, "new content\n"));
    EXPECT_EQ(readFile(log), "new content\n");
    EXPECT_EQ(readFile(otherName), "old content\n") << "the old file is never written";

    // A link in the file's place is replaced itself; what it points to stays.
    const QString target = QDir(elsewhere.path()).filePath(QStringLiteral("target"));
    writeFile(target, "elsewhere\n");
    ASSERT_TRUE(QFile::remove(log));
    ASSERT_TRUE(QFile::link(target, log));
    ASSERT_FALSE(PrivateFile::replace(log, "replaced\n"));
    EXPECT_FALSE(QFileInfo(log).isSymLink());
    EXPECT_EQ(readFile(target), "elsewhere\n");

    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2) << "no temporary file is left";
    EXPECT_EQ(
        PrivateFile::replace(path(QStringLiteral("missing/log")), "x"), PrivateFile::Error::cannotReplace);
}

TEST_F(PrivateFileTest, AppendsAndReadsThroughTheOpenFile)
{
    const QString log = path(QStringLiteral("log"));
    writeFile(log, "first\n");
    PrivateFile file;
    ASSERT_FALSE(file.open(log, PrivateFile::Access::append, PrivateFile::Creation::existingOnly));
    ASSERT_FALSE(file.write("second\n"));
    // 6 bytes of the first line, already there, and 7 of the second: opening for append neither
    // truncated the file nor left the new bytes out of the size.
    EXPECT_EQ(file.size(), 13);
    // The same object is opened again without a close in between, and reading starts at the first
    // byte, not where the append ended.
    ASSERT_FALSE(file.open(log, PrivateFile::Access::read, PrivateFile::Creation::existingOnly));
    EXPECT_EQ(file.readAll(), QByteArray("first\nsecond\n"));
    EXPECT_EQ(file.open(path(QStringLiteral("missing")), PrivateFile::Access::read,
                  PrivateFile::Creation::existingOnly),
        PrivateFile::Error::cannotOpen);
    EXPECT_EQ(file.systemError(), ENOENT);

    int error = 0;
    // The parent is a regular file, so no folder can be made in it; the system's error number
    // comes back through the pointer.
    EXPECT_FALSE(PrivateFolder::make(QDir(log).filePath(QStringLiteral("inside")), &error));
    EXPECT_EQ(error, ENOTDIR);
}

} // namespace
