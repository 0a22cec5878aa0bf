#pragma once

#include "model/SqliteDatabase.h"
#include "model/StoreError.h"

#include <QString>

// Opens the database behind a note store. A file that is missing is created with the schema;
// one that is not ours or cannot be written to is refused before anything writes to it, so a
// refused file stays exactly as it was and gains no journal files.
class NoteStoreFile {
public:
    // Opens the file for reading and writing; nothing has been written to it yet.
    static SqliteDatabase open(const QString &path, StoreError &error);
    static SqliteDatabase openInMemory(StoreError &error);
    // Proves that the opened file takes writes, by a real write that changes nothing.
    static bool probeWrite(SqliteDatabase &database, StoreError &error);

private:
    static bool createSchema(SqliteDatabase &database);
    static bool create(const QString &path, bool replacingEmptyFile, StoreError &error);
    static bool checkIdentity(const QString &path, StoreError &error);
    static bool checkFolderWritable(const QString &path, StoreError &error);
};
