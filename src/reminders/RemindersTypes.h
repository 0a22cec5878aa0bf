#pragma once

#include "foundation/Timestamp.h"

#include <QHashFunctions>
#include <QString>
#include <QUuid>
#include <optional>

// Two due dates are the same when both are absent, or when both are present and less than a
// minute apart: task lists keep due times to the minute, so a date that went out and came
// back may have lost its seconds.
bool sameDueDate(const std::optional<Timestamp> &a, const std::optional<Timestamp> &b);

// The three synced properties of one checklist item and its task.
struct ReminderFields {
    QString title;
    bool isCompleted = false;
    std::optional<Timestamp> dueDate;

    // Equal titles and completion, due dates the same by sameDueDate(). Every sync decision
    // uses this, never ==.
    bool matches(const ReminderFields &other) const;

    friend bool operator==(const ReminderFields &, const ReminderFields &) = default;
};

// One checklist block of a note as the planner sees it.
struct ChecklistItem {
    QUuid blockID;
    ReminderFields fields;
    std::optional<QString> reminderID;

    friend bool operator==(const ChecklistItem &, const ChecklistItem &) = default;
};

// One task of a list as fetched. `id` is never empty.
struct RemoteReminder {
    QString id;
    QString localID;
    ReminderFields fields;
    std::optional<Timestamp> lastModified;

    friend bool operator==(const RemoteReminder &, const RemoteReminder &) = default;
};

// What the note and the list last agreed on for one block.
struct ReminderBaselineEntry {
    QUuid blockID;
    QString reminderID;
    std::optional<QString> localID;
    ReminderFields fields;

    friend bool operator==(const ReminderBaselineEntry &, const ReminderBaselineEntry &) = default;
};

// The identifiers of a task that was just created.
struct CreatedReminder {
    QString id;
    QString localID;

    friend bool operator==(const CreatedReminder &, const CreatedReminder &) = default;
};

// One writable task list as the views and the sync see it. `color` is the list's own colour
// ("#rrggbb"), empty when it has none.
struct ReminderListInfo {
    QString id;
    QString title;
    QString color;

    friend bool operator==(const ReminderListInfo &, const ReminderListInfo &) = default;
};

// Whether the task lists can be reached: not tried yet, reachable, or not available.
enum class RemindersAccess { notDetermined, granted, denied };

QString rawValue(RemindersAccess access);
