#include "model/NoteTable.h"

#include "foundation/UuidText.h"
#include "model/LumivaneSchemaV1.h"
#include "model/SqliteDatabase.h"
#include "model/SqliteStatement.h"

#include <cmath>

namespace {

template <typename T> constexpr bool isOptional = false;
template <typename T> constexpr bool isOptional<std::optional<T>> = true;

QByteArray columnList()
{
    QByteArray list;
    for (const auto &attribute : LumivaneSchemaV1::attributes) {
        if (!list.isEmpty())
            list += ", ";
        list += attribute.name;
    }
    return list;
}

// Parameter binding and column reading by value type; optionals map to NULL.
struct Binder {
    SqliteStatement &statement;
    int index = 1;

    void operator()(const QUuid &value) { statement.bind(index++, uuidText(value)); }
    void operator()(const std::optional<QUuid> &value)
    {
        if (value)
            (*this)(*value);
        else
            statement.bindNull(index++);
    }
    void operator()(Timestamp value) { statement.bind(index++, value.seconds); }
    void operator()(const std::optional<Timestamp> &value)
    {
        if (value)
            (*this)(*value);
        else
            statement.bindNull(index++);
    }
    template <typename T> void operator()(const T &value) { statement.bind(index++, value); }
};

// Reads a row as it stands. A number column holding something else (text written by another
// program, an infinity) reads as NaN, which the record replaces by the attribute's sound
// value; a boolean reads as false and an id as the null id. Either way the row counts as
// unreadable, so that the next save writes the sound values back.
struct Reader {
    const SqliteStatement &statement;
    int index;
    bool unreadable = false;

    bool nextIsNull() const { return statement.isNull(index); }

    std::optional<double> number()
    {
        const int column = index++;
        if (statement.isNumber(column)) {
            const double value = statement.real(column);
            if (std::isfinite(value))
                return value;
        }
        unreadable = true;
        return std::nullopt;
    }

    void operator()(QUuid &value)
    {
        // The null id stands for one that cannot be read; the store gives that row a new one.
        value = uuidFromText(statement.text(index++)).value_or(QUuid());
        unreadable = unreadable || value.isNull();
    }
    void operator()(QByteArray &value) { value = statement.blob(index++); }
    void operator()(QString &value) { value = statement.text(index++); }
    void operator()(double &value) { value = number().value_or(qQNaN()); }
    void operator()(bool &value) { value = number().value_or(0) != 0; }
    void operator()(Timestamp &value) { value = Timestamp(number().value_or(qQNaN())); }
    void operator()(std::optional<QUuid> &value)
    {
        value = uuidFromText(statement.text(index++));
        unreadable = unreadable || !value;
    }
    template <typename T> void operator()(std::optional<T> &value)
    {
        T present {};
        (*this)(present);
        value = std::move(present);
    }
    // NULL is none for an optional attribute. For a required one it is read like any other
    // unreadable value, so that it takes the same stand-in (a time the current one, an id a
    // new one) whichever way the column was damaged.
    template <typename T> void read(T &value)
    {
        if (!nextIsNull()) {
            (*this)(value);
            return;
        }
        if constexpr (isOptional<T>) {
            ++index;
            value = std::nullopt;
        } else {
            (*this)(value);
            unreadable = true;
        }
    }
};

// Visits the attributes in column order; the one place that lists them.
template <typename Attributes, typename Visitor> void visitAttributes(Attributes &a, Visitor &&visit)
{
    visit(a.id);
    visit(a.documentData);
    visit(a.colorRaw);
    visit(a.opacity);
    visit(a.createdAt);
    visit(a.modifiedAt);
    visit(a.deletedAt);
    visit(a.conflictOfNoteID);
    visit(a.plainText);
    visit(a.isCollapsed);
    visit(a.isPinned);
    visit(a.isClickThrough);
    visit(a.placementsData);
    visit(a.expandedHeight);
    visit(a.remindersSyncEnabled);
    visit(a.remindersListID);
    visit(a.remindersBaselineData);
    visit(a.appleNoteID);
    visit(a.appleNotesKeepUpdated);
    visit(a.appleNotesLastSentAt);
    visit(a.cloudSystemFields);
    visit(a.cloudUploadedModifiedAt);
}

} // namespace

QByteArray NoteTable::createSql()
{
    QByteArray sql = "CREATE TABLE Note (";
    bool first = true;
    for (const auto &attribute : LumivaneSchemaV1::attributes) {
        if (!first)
            sql += ", ";
        first = false;
        sql += attribute.name;
        sql += ' ';
        sql += attribute.declaration;
    }
    return sql + ')';
}

QByteArray NoteTable::selectAllSql()
{
    // In the order the rows were written, so that of two rows with one id the older keeps it.
    return "SELECT rowid, " + columnList() + " FROM Note ORDER BY rowid";
}

QByteArray NoteTable::insertSql()
{
    QByteArray parameters;
    for (size_t i = 1; i <= LumivaneSchemaV1::attributes.size(); ++i)
        parameters += (i > 1 ? ", ?" : "?") + QByteArray::number(qulonglong(i));
    return "INSERT INTO Note (" + columnList() + ") VALUES (" + parameters + ')';
}

QByteArray NoteTable::updateSql()
{
    QByteArray assignments;
    int i = 1;
    for (const auto &attribute : LumivaneSchemaV1::attributes) {
        if (i > 1)
            assignments += ", ";
        assignments += attribute.name + QByteArray(" = ?") + QByteArray::number(i++);
    }
    return "UPDATE Note SET " + assignments + " WHERE rowid = ?" + QByteArray::number(i);
}

QByteArray NoteTable::deleteSql()
{
    return "DELETE FROM Note WHERE rowid = ?1";
}

QStringList NoteTable::columnNames()
{
    QStringList names;
    for (const auto &attribute : LumivaneSchemaV1::attributes)
        names.append(QString::fromLatin1(attribute.name));
    return names;
}

QStringList NoteTable::storedColumnNames(const SqliteDatabase &database)
{
    QStringList names;
    SqliteStatement statement = database.prepare("SELECT name FROM pragma_table_info('Note') ORDER BY cid");
    while (statement.isValid() && statement.step() == SqliteStatement::StepResult::row)
        names.append(statement.text(0));
    return names;
}

void NoteTable::bind(SqliteStatement &statement, const NoteAttributes &attributes)
{
    visitAttributes(attributes, Binder {statement});
}

NoteAttributes NoteTable::read(const SqliteStatement &statement, int first, bool &unreadable)
{
    NoteAttributes attributes;
    Reader reader {statement, first};
    visitAttributes(attributes, [&reader](auto &value) { reader.read(value); });
    unreadable = reader.unreadable;
    return attributes;
}
