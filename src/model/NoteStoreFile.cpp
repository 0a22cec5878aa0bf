#include "model/NoteStoreFile.h"

#include "foundation/Log.h"
#include "model/LumivaneMigrationPlan.h"
#include "model/NoteTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What SQLite keeps beside a database; the first two may hold data that is not yet in it.
constexpr std::array<const char *, 2> dataCompanionSuffixes = {"-wal", "-journal"};
constexpr std::array<const char *, 3> companionSuffixes = {"-wal", "-journal", "-shm"};

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// A full disk is named as the cause; any other failure keeps the kind of the step.
StoreError systemFailure(StoreError::Kind kind, int code, const QString &file = {})
{
    const QString detail = file.isEmpty()
        ? systemError(code)
        : QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(file), systemError(code));
    return {code == ENOSPC || code == EDQUOT ? StoreError::Kind::diskFull : kind, detail};
}

StoreError sqliteFailure(StoreError::Kind kind, const SqliteDatabase &database)
{
    const bool full = (database.errorCode() & 0xFF) == SQLITE_FULL;
    return {full ? StoreError::Kind::diskFull : kind, database.errorMessage()};
}

// A "file:" URI, so that no character of the path is taken for URI syntax by SQLite.
QString fileUri(const QString &path, const char *query = nullptr)
{
    QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"));
    if (query)
        uri += QLatin1Char('?') + QLatin1String(query);
    return uri;
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

bool syncDirectory(const QString &directory)
{
    const int fd = ::open(encoded(directory).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Size of a file without following a link in its place; -1 when there is none.
qint64 sizeOf(const QString &path)
{
    struct stat status { };
    if (::lstat(encoded(path).constData(), &status) != 0)
        return -1;
    return qint64(status.st_size);
}

// A FIFO, socket or device in the place of the store or a companion, also behind a link: SQLite
// would block in open() or read what is no file. The path of the first one found, if any.
std::optional<QString> nonRegularFile(const QString &path)
{
    const auto isRegularOrMissing = [](const QString &file) {
        struct stat status { };
        return ::stat(encoded(file).constData(), &status) != 0 || S_ISREG(status.st_mode);
    };
    if (!isRegularOrMissing(path))
        return path;
    for (const char *suffix : companionSuffixes) {
        if (!isRegularOrMissing(path + QLatin1String(suffix)))
            return path + QLatin1String(suffix);
    }
    return std::nullopt;
}

bool hasDataCompanions(const QString &path)
{
    return std::any_of(dataCompanionSuffixes.begin(), dataCompanionSuffixes.end(),
        [&path](const char *suffix) { return sizeOf(path + QLatin1String(suffix)) > 0; });
}

// Copies one file into a new file of the same mode; 0, or the error number.
int copyFile(const QString &from, const QString &to)
{
    const int source = ::open(encoded(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (source < 0)
        return errno;
    const int target = ::open(encoded(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (target < 0) {
        const int code = errno;
        ::close(source);
        return code;
    }
    int code = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count <= 0) {
            code = count < 0 ? errno : 0;
            break;
        }
        for (ssize_t written = 0; written < count && code == 0;) {
            const ssize_t n = ::write(target, buffer + written, size_t(count - written));
            if (n < 0)
                code = errno;
            else
                written += n;
        }
        if (code != 0)
            break;
    }
    if (::close(target) != 0 && code == 0)
        code = errno;
    ::close(source);
    return code;
}

// "<store>.XXXXXX.new", ".new-journal", ".probe" or ".check", with six ASCII letters or digits.
// Read by hand: a pattern would load the regular expression engine on every start.
bool isLeftoverName(QStringView name, QStringView storeName)
{
    if (!name.startsWith(storeName) || name.size() < storeName.size() + 9 || name[storeName.size()] != u'.')
        return false;
    const QStringView rest = name.mid(storeName.size() + 1);
    const auto isAsciiAlphanumeric = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    if (rest[6] != u'.' || !std::all_of(rest.begin(), rest.begin() + 6, isAsciiAlphanumeric))
        return false;
    const QStringView kind = rest.mid(7);
    return kind == u"new" || kind == u"new-journal" || kind == u"probe" || kind == u"check";
}

// What an interrupted creation or check of the store at `path` leaves behind: the new file
// with its journal, the writability probe, the folder of a private copy.
void removeLeftovers(const QString &path)
{
    const QFileInfo store(path);
    const QDir folder = store.absoluteDir();
    QStringList removed;
    const QFileInfoList entries
        = folder.entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (!isLeftoverName(entry.fileName(), store.fileName()))
            continue;
        // A link in the place of a leftover goes, never what it points to.
        const bool gone = entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively()
                                                              : QFile::remove(entry.filePath());
        if (gone)
            removed.append(QDir::toNativeSeparators(entry.filePath()));
    }
    if (!removed.isEmpty())
        Log::removedStoreLeftovers(removed.join(QStringLiteral(", ")));
}

// Companions beside a store that is missing or empty belong to an earlier file: SQLite would
// replay that file's log onto the new store and damage it. They are kept, under new names.
bool moveAsideCompanions(const QString &path, StoreError &error)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QStringList moved;
    for (const char *suffix : companionSuffixes) {
        const QString companion = path + QLatin1String(suffix);
        if (sizeOf(companion) < 0)
            continue;
        QString target = companion + QStringLiteral(".stale-") + stamp;
        for (int attempt = 2; sizeOf(target) >= 0; ++attempt)
            target = companion + QStringLiteral(".stale-%1-%2").arg(stamp).arg(attempt);
        if (::renameat2(AT_FDCWD, encoded(companion).constData(), AT_FDCWD, encoded(target).constData(),
                RENAME_NOREPLACE)
            != 0) {
            error = systemFailure(StoreError::Kind::cannotCreate, errno, companion);
            return false;
        }
        moved.append(QDir::toNativeSeparators(target));
    }
    if (!moved.isEmpty())
        Log::movedAsideStaleStoreFiles(moved.join(QStringLiteral(", ")));
    return true;
}

} // namespace

bool NoteStoreFile::prepare(const QString &path, StoreError &error)
{
    const QFileInfo info(path);
    const QString absolutePath = info.absoluteFilePath();
    if (info.isDir()) {
        error = {StoreError::Kind::isDirectory, {}};
        return false;
    }
    if (const std::optional<QString> special = nonRegularFile(absolutePath)) {
        error = {StoreError::Kind::notARegularFile, QDir::toNativeSeparators(*special)};
        return false;
    }
    removeLeftovers(absolutePath);
    // An empty file holds nothing to lose; it may be left over from an outside tool.
    if (info.exists() && !(info.isFile() && info.size() == 0))
        return true;
    return moveAsideCompanions(absolutePath, error) && create(absolutePath, info.exists(), error);
}

SqliteDatabase NoteStoreFile::openInMemory(StoreError &error)
{
    SqliteDatabase database
        = SqliteDatabase::open(QStringLiteral(":memory:"), SqliteDatabase::Mode::readWriteCreate);
    if (!database.isOpen() || !createSchema(database, error))
        return {};
    return database;
}

std::optional<NoteStoreFile::View> NoteStoreFile::openView(const QString &path, StoreError &error)
{
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    View view;
    int resultCode = SQLITE_OK;
    if (!hasDataCompanions(absolutePath)) {
        // The main file alone is what SQLite sees. Read as an immutable file: no locks, and no
        // companion is made or touched.
        view.database = SqliteDatabase::open(
            fileUri(absolutePath, "immutable=1"), SqliteDatabase::Mode::readOnly, &resultCode);
    } else {
        view.copy = std::make_unique<QTemporaryDir>(absolutePath + QStringLiteral(".XXXXXX.check"));
        if (!view.copy->isValid()) {
            error = {StoreError::Kind::readOnly, view.copy->errorString()};
            return std::nullopt;
        }
        const QString copy = view.copy->filePath(QFileInfo(absolutePath).fileName());
        for (const char *suffix : {"", "-wal", "-journal"}) {
            if (sizeOf(absolutePath + QLatin1String(suffix)) < 0)
                continue;
            if (const int code
                = copyFile(absolutePath + QLatin1String(suffix), copy + QLatin1String(suffix))) {
                error
                    = systemFailure(StoreError::Kind::cannotOpen, code, absolutePath + QLatin1String(suffix));
                return std::nullopt;
            }
        }
        view.database = SqliteDatabase::open(fileUri(copy), SqliteDatabase::Mode::readWrite, &resultCode);
    }
    if (!view.database.isOpen()) {
        error = {StoreError::Kind::cannotOpen, QString::fromUtf8(sqlite3_errstr(resultCode))};
        return std::nullopt;
    }
    if (!checkIdentity(view.database, error))
        return std::nullopt;
    return view;
}

SqliteDatabase NoteStoreFile::open(const QString &path, StoreError &error)
{
    const QString absolutePath = QFileInfo(path).absoluteFilePath();
    if (!checkFolderWritable(absolutePath, error))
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
        error = sqliteFailure(StoreError::Kind::cannotOpen, database);
        return {};
    }
    return database;
}

bool NoteStoreFile::createSchema(SqliteDatabase &database, StoreError &error)
{
    // One transaction: the file is either empty or a complete store with its marks.
    const QByteArray marks = "PRAGMA application_id = " + QByteArray::number(LumivaneSchemaV1::applicationID)
        + "; PRAGMA user_version = " + QByteArray::number(LumivaneMigrationPlan::currentVersion().encoded())
        + ';';
    if (database.execute("BEGIN IMMEDIATE") && database.execute(marks.constData())
        && database.execute(NoteTable::createSql().constData()) && database.execute("COMMIT"))
        return true;
    // The cause, before a rollback replaces SQLite's message with its own.
    error = sqliteFailure(StoreError::Kind::cannotCreate, database);
    if (database.isInTransaction())
        database.execute("ROLLBACK");
    return false;
}

bool NoteStoreFile::create(const QString &path, bool replacingEmptyFile, StoreError &error)
{
    // Built beside its final place and moved there whole, so a crash never leaves a
    // half-made store behind. The temporary file is made 0600, whatever the umask, and
    // SQLite gives the store's companions the store's own mode.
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
        if (!database.isOpen() || !database.execute("PRAGMA synchronous = FULL")) {
            error = sqliteFailure(StoreError::Kind::cannotCreate, database);
            return false;
        }
        if (!createSchema(database, error))
            return false;
    }
    if (::fsync(temporary.handle()) != 0) {
        error = systemFailure(StoreError::Kind::cannotCreate, errno);
        return false;
    }
    // Never replaces a file that appeared meanwhile, except the empty file being replaced.
    const bool moved = replacingEmptyFile
        ? ::rename(encoded(temporary.fileName()).constData(), encoded(path).constData()) == 0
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

bool NoteStoreFile::checkIdentity(const SqliteDatabase &database, StoreError &error)
{
    // A file that is no SQLite database fails its first read.
    const std::optional<qint64> applicationID = database.queryInteger("PRAGMA application_id");
    if (!applicationID) {
        error = {StoreError::Kind::notADatabase, database.errorMessage()};
        return false;
    }
    if (*applicationID != LumivaneSchemaV1::applicationID) {
        error = {StoreError::Kind::foreignDatabase, {}};
        return false;
    }
    const qint32 version = qint32(database.queryInteger("PRAGMA user_version").value_or(0));
    if (version > LumivaneMigrationPlan::currentVersion().encoded()) {
        error = {StoreError::Kind::newerVersion, {}};
        return false;
    }
    if (!LumivaneMigrationPlan::canOpen(version)) {
        error = {StoreError::Kind::unsupportedVersion, {}};
        return false;
    }
    const QStringList stored = NoteTable::storedColumnNames(database);
    const QStringList ours = NoteTable::columnNames();
    if (stored == ours)
        return true;
    // A later version adds its columns after ours and may keep the version number; a table that
    // lacks any of ours is someone else's.
    error = {stored.size() > ours.size() && stored.mid(0, ours.size()) == ours
            ? StoreError::Kind::newerVersion
            : StoreError::Kind::foreignDatabase,
        {}};
    return false;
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
    // write lock writes nothing: the schema version, already checked, is written again.
    const QByteArray rewrite = "BEGIN IMMEDIATE; PRAGMA user_version = "
        + QByteArray::number(LumivaneMigrationPlan::currentVersion().encoded()) + "; COMMIT;";
    if (database.execute(rewrite.constData()))
        return true;
    error = sqliteFailure(StoreError::Kind::readOnly, database);
    if (database.isInTransaction())
        database.execute("ROLLBACK");
    return false;
}
