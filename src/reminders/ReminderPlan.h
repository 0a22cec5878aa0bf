#pragma once

#include "reminders/RemindersTypes.h"

#include <QHash>
#include <QList>

// What one pass must change on each side so that a note's checklist and its task list agree
// again. The first three fields are for the task list, the next four for the note; `baseline`
// holds the new agreed state of the items that were paired with a task.
struct ReminderPlan {
    struct Create {
        QUuid blockID;
        ReminderFields fields;

        friend bool operator==(const Create &, const Create &) = default;
    };

    QList<Create> creates;
    QHash<QString, ReminderFields> updates;
    QList<QString> deletes;
    QHash<QUuid, ReminderFields> itemUpdates;
    QHash<QUuid, QString> itemRelinks;
    QList<QUuid> itemDeletes;
    QList<RemoteReminder> itemAppends;
    QList<ReminderBaselineEntry> baseline;

    bool changesReminders() const { return !creates.isEmpty() || !updates.isEmpty() || !deletes.isEmpty(); }
    bool changesNote() const
    {
        return !itemUpdates.isEmpty() || !itemRelinks.isEmpty() || !itemDeletes.isEmpty()
            || !itemAppends.isEmpty();
    }

    friend bool operator==(const ReminderPlan &, const ReminderPlan &) = default;
};

// The three-way merge of a note's checklist, its list's tasks and the stored baseline. Items
// pair with tasks by identifier only; where both sides changed one property, the side changed
// last wins (the note on a tie). `appendable` are the list's open tasks that no note knows yet,
// given only to the note that should receive them. Pure and deterministic.
ReminderPlan makePlan(const QList<ChecklistItem> &items, const QList<RemoteReminder> &remote,
    const QList<ReminderBaselineEntry> &baseline, Timestamp noteDate,
    const QList<RemoteReminder> &appendable);

// A title with nothing but horizontal blanks (space separators and tabs): no task is made for
// it. A title of line breaks is not blank here.
bool isBlankItemTitle(QStringView title);
// A title with nothing but blanks and line breaks: such a task never enters a note.
bool isBlankReminderTitle(QStringView title);
