/*
 * Wraps one prepared SQLite statement from compiling to finalising. A caller checks isValid(),
 * binds parameters, then calls step() for rows or run() when the rows do not matter, and calls
 * reset() before the next use. Column readers are meaningful only after step() has returned `row`,
 * and the values belong to that row until the next step or reset.
 */
#include "model/SqliteStatement.h"

#include <sqlite3.h>
#include <utility>

SqliteStatement::SqliteStatement(sqlite3 *db, const char *sql)
{
    // PERSISTENT tells SQLite that the statement will be kept for long and reused. Just the first
    // statement in `sql` is compiled, as no tail pointer is asked for.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_statement(std::exchange(other.m_statement, nullptr))
{ }

SqliteStatement &SqliteStatement::operator=(SqliteStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_statement);
        m_statement = std::exchange(other.m_statement, nullptr);
    }
    return *this;
}

void SqliteStatement::bindNull(int index)
{
    sqlite3_bind_null(m_statement, index);
}

void SqliteStatement::bind(int index, qint64 value)
{
    sqlite3_bind_int64(m_statement, index, value);
}

void SqliteStatement::bind(int index, double value)
{
    sqlite3_bind_double(m_statement, index, value);
}

void SqliteStatement::bind(int index, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // TRANSIENT makes SQLite copy the bytes at once, which is needed because `utf8` dies when this
    // function returns.
    sqlite3_bind_text64(
        m_statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bind(int index, const QByteArray &blob)
{
    // A zero-length blob, not NULL, for empty bytes: empty and absent are different values.
    sqlite3_bind_blob64(m_statement, index, blob.isEmpty() ? "" : blob.constData(),
        sqlite3_uint64(blob.size()), SQLITE_TRANSIENT);
}

SqliteStatement::StepResult SqliteStatement::step()
{
    switch (sqlite3_step(m_statement)) {
    case SQLITE_ROW:
        return StepResult::row;
    case SQLITE_DONE:
        return StepResult::done;
    default:
        return StepResult::error;
    }
}

bool SqliteStatement::run()
{
    for (;;) {
        switch (step()) {
        case StepResult::row:
            continue;
        case StepResult::done:
            return true;
        case StepResult::error:
            return false;
        }
    }
}

void SqliteStatement::reset()
{
    // Resetting alone keeps the old values bound; once they are cleared, a parameter that is not
    // bound again is NULL.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
}

int SqliteStatement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

bool SqliteStatement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

bool SqliteStatement::isNumber(int column) const
{
    // Ask for the type before text() or another converting read: SQLite leaves the type undefined
    // after a conversion.
    const int type = sqlite3_column_type(m_statement, column);
    return type == SQLITE_INTEGER || type == SQLITE_FLOAT;
}

qint64 SqliteStatement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double SqliteStatement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString SqliteStatement::text(int column) const
{
    // The text is fetched before its length, since fetching may convert the value to UTF-8 and the
    // byte count must be that of the converted form.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_statement, column));
}

QByteArray SqliteStatement::blob(int column) const
{
    // SQLite returns a null pointer for a zero-length blob as well as for NULL, so both give a
    // null QByteArray; isNull() tells them apart.
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_statement, column));
    return QByteArray(data, sqlite3_column_bytes(m_statement, column));
}
