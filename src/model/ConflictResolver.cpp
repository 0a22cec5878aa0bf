/*
 * Compares two optional times, treating absence as equal only to absence.
 */
#include "model/ConflictResolver.h"

#include <cmath>

bool ConflictResolver::datesMatch(std::optional<Timestamp> a, std::optional<Timestamp> b)
{
    if (!a || !b)
        return !a && !b;
    return std::abs(a->seconds - b->seconds) < dateTolerance;
}
