#pragma once

#include <QtGlobal>
#include <array>

class Note;

// A schema version as major.minor.patch, stored in the file as one integer.
struct SchemaVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;

    constexpr qint32 encoded() const { return (major << 16) | (minor << 8) | patch; }
    friend constexpr bool operator==(SchemaVersion, SchemaVersion) = default;
};

// The first and only schema of the note store: one table `Note` whose columns are the
// attributes of the record, in this order.
struct LumivaneSchemaV1 {
    using Note = ::Note;

    static constexpr SchemaVersion versionIdentifier {1, 0, 0};

    struct Attribute {
        const char *name;
        // Column type and default, as SQL; optional attributes are the nullable columns.
        const char *declaration;
    };

    static constexpr std::array<Attribute, 22> attributes = {{
        {"id", "TEXT NOT NULL"},
        {"documentData", "BLOB NOT NULL DEFAULT x''"},
        {"colorRaw", "TEXT NOT NULL DEFAULT 'yellow'"},
        {"opacity", "REAL NOT NULL DEFAULT 1.0"},
        {"createdAt", "REAL NOT NULL"},
        {"modifiedAt", "REAL NOT NULL"},
        {"deletedAt", "REAL"},
        {"conflictOfNoteID", "TEXT"},
        {"plainText", "TEXT NOT NULL DEFAULT ''"},
        {"isCollapsed", "INTEGER NOT NULL DEFAULT 0"},
        {"isPinned", "INTEGER NOT NULL DEFAULT 0"},
        {"isClickThrough", "INTEGER NOT NULL DEFAULT 0"},
        {"placementsData", "BLOB"},
        {"expandedHeight", "REAL NOT NULL DEFAULT 0"},
        {"remindersSyncEnabled", "INTEGER NOT NULL DEFAULT 0"},
        {"remindersListID", "TEXT"},
        {"remindersBaselineData", "BLOB"},
        {"appleNoteID", "TEXT"},
        {"appleNotesKeepUpdated", "INTEGER NOT NULL DEFAULT 0"},
        {"appleNotesLastSentAt", "REAL"},
        {"cloudSystemFields", "BLOB"},
        {"cloudUploadedModifiedAt", "REAL"},
    }};

    // Marks a file as a note store ("LMVN"), so a database of another program is never taken
    // for one.
    static constexpr qint32 applicationID = 0x4C4D564E;
};
