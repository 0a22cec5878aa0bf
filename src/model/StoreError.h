#pragma once

#include <QString>

// Why the note store could not be opened or saved. Each kind has one fixed message; `detail`
// carries what SQLite or the file system said, for the log.
struct StoreError {
    enum class Kind {
        locationUnavailable,
        isDirectory,
        notARegularFile,
        notADatabase,
        foreignDatabase,
        unsupportedVersion,
        newerVersion,
        readOnly,
        cannotCreate,
        diskFull,
        cannotOpen,
        saveFailed,
    };

    Kind kind = Kind::cannotOpen;
    QString detail;

    static QString message(Kind kind);
    QString message() const { return message(kind); }
    // The message followed by the detail, when there is one.
    QString description() const;
};
