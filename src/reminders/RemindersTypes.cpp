/*
 * Compares the synced fields of items and tasks with some slack for due times, and names the
 * access states.
 */
#include "reminders/RemindersTypes.h"

#include <cmath>

bool sameDueDate(const std::optional<Timestamp> &a, const std::optional<Timestamp> &b)
{
    if (!a || !b)
        return !a && !b;
    // Strictly less than a minute in either direction: 12:00:00 and 12:00:59 match, 12:00:00 and
    // 12:01:00 do not.
    return std::fabs(a->secondsSince(*b)) < 60;
}

bool ReminderFields::matches(const ReminderFields &other) const
{
    return title == other.title && isCompleted == other.isCompleted && sameDueDate(dueDate, other.dueDate);
}

QString rawValue(RemindersAccess access)
{
    switch (access) {
    case RemindersAccess::notDetermined:
        return QStringLiteral("notDetermined");
    case RemindersAccess::granted:
        return QStringLiteral("granted");
    case RemindersAccess::denied:
        break;
    }
    return QStringLiteral("denied");
}
