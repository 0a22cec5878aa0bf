#pragma once

#include "model/SqliteStatement.h"

#include <QString>
#include <optional>

struct sqlite3;

// One SQLite connection, closed when the object dies.
class SqliteDatabase {
public:
    enum class Mode { readOnly, readWrite, readWriteCreate };

    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase &&other) noexcept;
    SqliteDatabase &operator=(SqliteDatabase &&other) noexcept;
    SqliteDatabase(const SqliteDatabase &) = delete;
    SqliteDatabase &operator=(const SqliteDatabase &) = delete;

    // `name` is a file path, ":memory:", or a "file:" URI.
    static SqliteDatabase open(const QString &name, Mode mode, int *resultCode = nullptr);

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    void close();

    // Runs SQL that takes no parameters (schema and pragmas); true when it succeeded.
    bool execute(const char *sql);
    SqliteStatement prepare(const char *sql) const { return SqliteStatement(m_db, sql); }
    // The first column of the first row of a parameterless query.
    std::optional<qint64> queryInteger(const char *sql) const;

    bool isReadOnly() const;
    bool isInTransaction() const;
    qint64 lastInsertRowId() const;
    int errorCode() const;
    QString errorMessage() const;

private:
    explicit SqliteDatabase(sqlite3 *db)
        : m_db(db)
    { }
    sqlite3 *m_db = nullptr;
};
