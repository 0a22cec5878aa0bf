#pragma once

// The task service's headers come before Qt's.
// clang-format off
#include <libical-glib/libical-glib.h>
#include "reminders/RemindersTypes.h"
// clang-format on

#include <optional>

// One task (a VTODO) read as a checklist item's task and written from its fields. Everything
// else a task carries (its description, alarms, categories) is left as it is. Task contents
// are outside input: whatever they hold gives a value, at worst without a due date.
namespace EdsTask {

// The property that keeps the order of the tasks this application creates.
inline constexpr const char *orderProperty = "X-LUMIVANE-ORDER";
// The due date (seconds since 1970) of a task whose date the DUE property cannot hold.
inline constexpr const char *unheldDueProperty = "X-LUMIVANE-DUE";

// Nothing for a task without a UID.
std::optional<RemoteReminder> remoteReminder(ICalComponent *task);
// The position of a task in its list: our order when it has one, else its creation time
// (both milliseconds since 1970); tasks with neither come last.
double sortKey(ICalComponent *task);

std::optional<Timestamp> dueDate(ICalComponent *task);
// Changes only what differs, so an unchanged task is not marked modified.
void applyFields(ICalComponent *task, const ReminderFields &fields, Timestamp now);
// A new task with the fields, its UID and its order.
ICalComponent *newTask(const QString &uid, const ReminderFields &fields, double order, Timestamp now);

} // namespace EdsTask
