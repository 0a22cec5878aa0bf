#pragma once

#include "foundation/Timestamp.h"

#include <optional>

// The rules that decide between a local and a fetched version of a note.
struct ConflictResolver {
    // The one time tolerance of sync: both absent, or both present and less than 2 ms apart.
    static bool datesMatch(std::optional<Timestamp> a, std::optional<Timestamp> b);

    static constexpr double dateTolerance = 0.002;
};
