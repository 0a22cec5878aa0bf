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
    // Reads the attributes from columns `first` to `first` + 21. A value of the wrong type
    // never stops a load: a number that is none reads as NaN, which a record made from the
    // attributes replaces by the attribute's sound value (see NoteAttributes::sound), and
    // `unreadable` tells that the row needs writing back.
    static NoteAttributes read(const SqliteStatement &statement, int first, bool &unreadable);
};
