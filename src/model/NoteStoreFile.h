#pragma once

#include "model/SqliteDatabase.h"
#include "model/StoreError.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

// The files of a note store: the store itself and the companions SQLite keeps beside it
// (its write-ahead log "-wal", the log's index "-shm" and a rollback "-journal").
//
// Opening goes in steps so that a store that is refused, and its companions, stay byte for
// byte as they were found: prepare() tidies up and creates a missing store; openView()
// reads the store as SQLite sees it, companions included, without writing to any of them;
// only once its identity and every row have been read does open() make the connection
// that writes.
class NoteStoreFile {
public:
    // A read-only look at a store. Where companions hold data, SQLite would have to write
    // to take them in, so the view reads a private copy of the store and its companions.
    struct View {
        std::unique_ptr<QTemporaryDir> copy;
        SqliteDatabase database;
    };

    // Removes what a killed creation or check of this store left behind; when the store is
    // missing or empty, moves aside the companions of an earlier file (a new store must
    // never take in the log of another) and creates the store.
    static bool prepare(const QString &path, StoreError &error);
    // A view of the store that passed the identity check: ours, of a version this program
    // opens, with the table it expects.
    static std::optional<View> openView(const QString &path, StoreError &error);
    // Opens the file for reading and writing; nothing has been written to it yet.
    static SqliteDatabase open(const QString &path, StoreError &error);
    static SqliteDatabase openInMemory(StoreError &error);
    // Proves that the opened file takes writes, by a real write that changes nothing.
    static bool probeWrite(SqliteDatabase &database, StoreError &error);

private:
    static bool createSchema(SqliteDatabase &database, StoreError &error);
    static bool create(const QString &path, bool replacingEmptyFile, StoreError &error);
    static bool checkIdentity(const SqliteDatabase &database, StoreError &error);
    static bool checkFolderWritable(const QString &path, StoreError &error);
};
