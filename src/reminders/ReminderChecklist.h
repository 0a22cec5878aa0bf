#pragma once

#include "reminders/ReminderPlan.h"

#include <QHash>
#include <QList>
#include <QSet>

struct NoteDocument;

// The checklist blocks of a document, in order, as the planner sees them. A title is the
// texts of the runs as they stand: nothing is trimmed, styles and links are dropped.
QList<ChecklistItem> checklistItems(const NoteDocument &document);

// The document with a plan's changes for the note applied. `newReminderIDs` names the task
// just created for a block; `appendBlockIDs` the block id chosen for an appended task. Every
// block the plan does not name stays as it is; appended tasks become checklist blocks right
// after the last checklist block (at the end when there is none).
NoteDocument applyItemChanges(const ReminderPlan &plan, const QHash<QUuid, QString> &newReminderIDs,
    const QHash<QString, QUuid> &appendBlockIDs, const NoteDocument &document);

// The document with the task id dropped from every checklist block whose task is not among
// `listed`, so that the next pass creates those tasks anew.
NoteDocument keepingReminderIDs(const QSet<QString> &listed, const NoteDocument &document);
