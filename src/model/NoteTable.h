#pragma once

#include "model/Note.h"

#include <QByteArray>
#include <QStringList>

class SqliteDatabase;
class SqliteStatement;

// The SQL of the `Note` table, made from the schema's attribute list so that the columns
// always follow the record's attributes, and the mapping of one row to and from a record.
class NoteTable {
public:
    static QByteArray createSql();
    // "SELECT rowid, <the 22 columns> FROM Note".
    static QByteArray selectAllSql();
    static QByteArray insertSql();
    // The 22 columns, then the rowid as parameter 23.
    static QByteArray updateSql();
    static QByteArray deleteSql();

    static QStringList columnNames();
    // The column names of the table as the database has it, in order.
    static QStringList storedColumnNames(const SqliteDatabase &database);

    // Binds the attributes to parameters 1 to 22.
    static void bind(SqliteStatement &statement, const NoteAttributes &attributes);
    // Reads the attributes from columns `first` to `first` + 21. Values of a wrong type or
    // out of reach read as the attribute's default, so a damaged row never stops a load.
    static NoteAttributes read(const SqliteStatement &statement, int first);
};
