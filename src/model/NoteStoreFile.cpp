#include "model/NoteStoreFile.h"

#include "model/LumivaneMigrationPlan.h"
#include "model/NoteTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A "file:" URI, so that no character of the path is taken for URI syntax by SQLite.
QString fileUri(const QString &path, const char *query = nullptr)
{
    QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    if (query)
        uri += QLatin1Char('?') + QLatin1String(query);
    return uri;
}

bool syncDirectory(const QString &directory)
{
    const int fd = ::open(QFile::encodeName(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

SqliteDatabase NoteStoreFile::openInMemory(StoreError &error)
{
    SqliteDatabase database
        = SqliteDatabase::open(QStringLiteral(":memory:"), SqliteDatabase::Mode::readWriteCreate);
    if (!database.isOpen() || !createSchema(database)) {
        error = {StoreError::Kind::cannotCreate, database.errorMessage()};
        return {};
    }
    return database;
}

SqliteDatabase NoteStoreFile::open(const QString &path, StoreError &error)
{
    const QFileInfo info(path);
    const QString absolutePath = info.absoluteFilePath();
    if (info.isDir()) {
        error = {StoreError::Kind::isDirectory, {}};
        return {};
    }
    // An empty file holds nothing to lose; it may be left over from an outside tool.
    if (!info.exists() || (info.isFile() && info.size() == 0)) {
        if (!create(absolutePath, info.exists(), error))
            return {};
    }
    // Every look at the file goes through SQLite: a descriptor of our own, once closed, would
    // drop the locks that another connection of this process holds on it.
    if (!checkIdentity(absolutePath, error) || !checkFolderWritable(absolutePath, error))
        return {};

    int resultCode = SQLITE_OK;
    SqliteDatabase database
        = SqliteDatabase::open(fileUri(absolutePath), SqliteDatabase::Mode::readWrite, &resultCode);
    if (!database.isOpen()) {
        error = {StoreError::Kind::cannotOpen, QString::fromUtf8(sqlite3_errstr(resultCode))};
        return {};
    }
    // SQLite falls back to reading when the file cannot be opened for writing (an immutable
    // file, a read-only mount); nothing has been read or written yet at this point.
    if (database.isReadOnly()) {
        error = {StoreError::Kind::readOnly, {}};
        return {};
    }
    SqliteStatement journalMode = database.prepare("PRAGMA journal_mode = WAL");
    const bool inWal = journalMode.isValid() && journalMode.step() == SqliteStatement::StepResult::row
        && journalMode.text(0) == QLatin1String("wal");
    journalMode = {};
    if (!inWal || !database.execute("PRAGMA synchronous = FULL")
        || !database.execute("PRAGMA busy_timeout = 2000")) {
        error = {StoreError::Kind::cannotOpen, database.errorMessage()};
        return {};
    }
    return database;
}

bool NoteStoreFile::createSchema(SqliteDatabase &database)
{
    // One transaction: the file is either empty or a complete store with its marks.
    const QByteArray marks = "PRAGMA application_id = " + QByteArray::number(LumivaneSchemaV1::applicationID)
        + "; PRAGMA user_version = " + QByteArray::number(LumivaneMigrationPlan::currentVersion().encoded())
        + ';';
    if (!database.execute("BEGIN IMMEDIATE"))
        return false;
    if (database.execute(marks.constData()) && database.execute(NoteTable::createSql().constData())
        && database.execute("COMMIT"))
        return true;
    database.execute("ROLLBACK");
    return false;
}

bool NoteStoreFile::create(const QString &path, bool replacingEmptyFile, StoreError &error)
{
    // Built beside its final place and moved there whole, so a crash never leaves a
    // half-made store behind.
    const QFileInfo info(path);
    if (!QFileInfo(info.absolutePath()).isDir()) {
        error = {StoreError::Kind::cannotCreate, QDir::toNativeSeparators(info.absolutePath())};
        return false;
    }
    QTemporaryFile temporary(path + QStringLiteral(".XXXXXX.new"));
    if (!temporary.open()) {
        error = {StoreError::Kind::cannotCreate, temporary.errorString()};
        return false;
    }
    {
        SqliteDatabase database
            = SqliteDatabase::open(fileUri(temporary.fileName()), SqliteDatabase::Mode::readWrite);
        if (!database.isOpen() || !database.execute("PRAGMA synchronous = FULL") || !createSchema(database)) {
            error = {StoreError::Kind::cannotCreate, database.errorMessage()};
            return false;
        }
    }
    if (::fsync(temporary.handle()) != 0) {
        error = {StoreError::Kind::cannotCreate, systemError(errno)};
        return false;
    }
    // Never replaces a file that appeared meanwhile, except the empty file being replaced.
    const bool moved = replacingEmptyFile
        ? ::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData())
            == 0
        : temporary.rename(path);
    if (!moved) {
        if (QFileInfo::exists(path) && !replacingEmptyFile)
            return true;
        error = {StoreError::Kind::cannotCreate, temporary.errorString()};
        return false;
    }
    // Otherwise the temporary file would remove the store under its new name.
    temporary.setAutoRemove(false);
    syncDirectory(info.absolutePath());
    return true;
}

bool NoteStoreFile::checkIdentity(const QString &path, StoreError &error)
{
    // Read as an immutable file: no locks, no journal or WAL files are made or replayed, and
    // nothing is written. The marks and the table are written before the store ever
    // switches to WAL, so the main file alone holds them.
    int resultCode = SQLITE_OK;
    const SqliteDatabase probe
        = SqliteDatabase::open(fileUri(path, "immutable=1"), SqliteDatabase::Mode::readOnly, &resultCode);
    if (!probe.isOpen()) {
        error = {StoreError::Kind::cannotOpen, QString::fromUtf8(sqlite3_errstr(resultCode))};
        return false;
    }
    // A file that is no SQLite database fails its first read.
    const std::optional<qint64> applicationID = probe.queryInteger("PRAGMA application_id");
    if (!applicationID) {
        error = {StoreError::Kind::notADatabase, probe.errorMessage()};
        return false;
    }
    if (*applicationID != LumivaneSchemaV1::applicationID) {
        error = {StoreError::Kind::foreignDatabase, {}};
        return false;
    }
    const std::optional<qint64> version = probe.queryInteger("PRAGMA user_version");
    if (!version || !LumivaneMigrationPlan::canOpen(qint32(*version))) {
        error = {StoreError::Kind::unsupportedVersion, {}};
        return false;
    }
    if (NoteTable::storedColumnNames(probe) != NoteTable::columnNames()) {
        error = {StoreError::Kind::foreignDatabase, {}};
        return false;
    }
    return true;
}

bool NoteStoreFile::checkFolderWritable(const QString &path, StoreError &error)
{
    // SQLite keeps its WAL and index beside the store, so the folder must take new files.
    QTemporaryFile probe(path + QStringLiteral(".XXXXXX.probe"));
    if (!probe.open()) {
        error = {StoreError::Kind::readOnly, probe.errorString()};
        return false;
    }
    return true;
}

bool NoteStoreFile::probeWrite(SqliteDatabase &database, StoreError &error)
{
    // A real write, since access rights tell little (root passes them all) and taking the
    // write lock writes nothing: the schema version is written again, unchanged.
    const QByteArray rewrite = "BEGIN IMMEDIATE; PRAGMA user_version = "
        + QByteArray::number(LumivaneMigrationPlan::currentVersion().encoded()) + "; COMMIT;";
    if (database.execute(rewrite.constData()))
        return true;
    error = {StoreError::Kind::readOnly, database.errorMessage()};
    if (database.isInTransaction())
        database.execute("ROLLBACK");
    return false;
}
