#pragma once

#include <QString>

// A change of the database itself that the engine still has to send: a zone to create.
struct PendingDatabaseChange {
    enum class Kind { saveZone };

    Kind kind = Kind::saveZone;
    QString zoneName;

    static PendingDatabaseChange saveZone(const QString &zoneName) { return {Kind::saveZone, zoneName}; }

    friend bool operator==(const PendingDatabaseChange &, const PendingDatabaseChange &) = default;
};
