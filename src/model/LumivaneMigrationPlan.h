#pragma once

#include "model/LumivaneSchemaV1.h"

#include <array>

// How older stores would be brought up to date. There has only ever been one schema, so a
// store opens only when it carries exactly that version; nothing is ever migrated.
struct LumivaneMigrationPlan {
    struct Stage {
        SchemaVersion fromVersion;
        SchemaVersion toVersion;
    };

    static constexpr std::array<SchemaVersion, 1> schemas = {LumivaneSchemaV1::versionIdentifier};
    static constexpr std::array<Stage, 0> stages = {};

    static constexpr SchemaVersion currentVersion() { return schemas.back(); }
    static constexpr bool canOpen(qint32 storedVersion)
    {
        return storedVersion == currentVersion().encoded();
    }
};
