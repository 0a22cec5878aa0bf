#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement. Values only ever reach SQL as bound parameters; column and
// parameter indexes are zero-based for columns and one-based for parameters, as in SQLite.
class SqliteStatement {
public:
    enum class StepResult { row, done, error };

    SqliteStatement() = default;
    SqliteStatement(sqlite3 *db, const char *sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement &&other) noexcept;
    SqliteStatement &operator=(SqliteStatement &&other) noexcept;
    SqliteStatement(const SqliteStatement &) = delete;
    SqliteStatement &operator=(const SqliteStatement &) = delete;

    bool isValid() const { return m_statement != nullptr; }

    void bindNull(int index);
    void bind(int index, qint64 value);
    void bind(int index, double value);
    void bind(int index, bool value) { bind(index, qint64(value ? 1 : 0)); }
    void bind(int index, const QString &value);
    void bind(int index, const QByteArray &blob);
    template <typename T> void bind(int index, const std::optional<T> &value)
    {
        if (value)
            bind(index, *value);
        else
            bindNull(index);
    }

    StepResult step();
    // Steps to the end; true when no step failed.
    bool run();
    // Clears the bindings and rewinds, so a cached statement can be used again.
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    // Whether the column holds an integer or a floating-point value, not text or bytes.
    bool isNumber(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

private:
    sqlite3_stmt *m_statement = nullptr;
};
