/*
 * Wraps one SQLite connection in a pointer that is null while nothing is open. Moving an object
 * takes the pointer and leaves null behind, so a connection is closed by one owner. execute() runs
 * SQL directly, while queryInteger() goes through a SqliteStatement from prepare(). The error
 * functions describe the connection's latest call, so ask them before making another.
 */
#include "model/SqliteDatabase.h"

#include <sqlite3.h>
#include <utility>

SqliteDatabase::~SqliteDatabase()
{
    close();
}

SqliteDatabase::SqliteDatabase(SqliteDatabase &&other) noexcept
    : m_db(std::exchange(other.m_db, nullptr))
{ }

SqliteDatabase &SqliteDatabase::operator=(SqliteDatabase &&other) noexcept
{
    if (this != &other) {
        close();
        m_db = std::exchange(other.m_db, nullptr);
    }
    return *this;
}

SqliteDatabase SqliteDatabase::open(const QString &name, Mode mode, int *resultCode)
{
    // With NOMUTEX SQLite does no locking for this connection, so two threads must not use it at
    // the same time.
    int flags = SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    switch (mode) {
    case Mode::readOnly:
        flags |= SQLITE_OPEN_READONLY;
        break;
    case Mode::readWrite:
        flags |= SQLITE_OPEN_READWRITE;
        break;
    case Mode::readWriteCreate:
        flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        break;
    }
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(name.toUtf8().constData(), &db, flags, nullptr);
    if (resultCode)
        *resultCode = rc;
    // SQLite can hand back a handle even when opening fails, so it is closed here. The caller gets
    // an object that is not open, and the reason through `resultCode`.
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(db);
        return SqliteDatabase();
    }
    sqlite3_extended_result_codes(db, 1);
    return SqliteDatabase(db);
}

void SqliteDatabase::close()
{
    // close_v2 also finalises late: statements still alive keep the connection until they go.
    sqlite3_close_v2(std::exchange(m_db, nullptr));
}

bool SqliteDatabase::execute(const char *sql)
{
    return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A failed prepare, a failed step and an empty result all give nullopt, but a NULL in the column
// reads as 0.
std::optional<qint64> SqliteDatabase::queryInteger(const char *sql) const
{
    SqliteStatement statement = prepare(sql);
    if (!statement.isValid() || statement.step() != SqliteStatement::StepResult::row)
        return std::nullopt;
    return statement.integer(0);
}

bool SqliteDatabase::isReadOnly() const
{
    return sqlite3_db_readonly(m_db, "main") != 0;
}

bool SqliteDatabase::isInTransaction() const
{
    return sqlite3_get_autocommit(m_db) == 0;
}

qint64 SqliteDatabase::lastInsertRowId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int SqliteDatabase::errorCode() const
{
    return m_db ? sqlite3_extended_errcode(m_db) : SQLITE_CANTOPEN;
}

QString SqliteDatabase::errorMessage() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                : QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN));
}
