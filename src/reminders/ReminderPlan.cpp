/*
 * Works out how to bring a note's checklist and a task list back into agreement, using the
 * baseline as the common ancestor of a three-way merge. makePlan() pairs the items first, then
 * looks for tasks whose line is gone, then for tasks to add to the note. The passes share the sets
 * of seen blocks and claimed tasks, so their order is fixed. Nothing is changed here; the result
 * is a plan for the caller to carry out.
 */
#include "reminders/ReminderPlan.h"

#include <QSet>
#include <cmath>

namespace {

bool isHorizontalBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Empty text satisfies every predicate, so an empty title counts as blank.
template <typename Predicate> bool consistsOf(QStringView text, Predicate predicate)
{
    return std::all_of(text.begin(), text.end(), predicate);
}

// The first element per key wins; later duplicates are ignored.
template <typename Key, typename Value, typename KeyOf>
QHash<Key, const Value *> firstByKey(const QList<Value> &values, KeyOf keyOf)
{
    // The table points into the caller's list, which must stay alive and unmodified while the
    // table is in use.
    QHash<Key, const Value *> table;
    table.reserve(values.size());
    for (const Value &value : values) {
        const Key key = keyOf(value);
        if (!table.contains(key))
            table.insert(key, &value);
    }
    return table;
}

// Takes the item's value unless only the task changed the property; when both changed it,
// the side changed last wins.
template <typename T, typename Equal>
T mergeProperty(const T &item, const T &remote, const T &base, bool remoteIsNewer, Equal equal)
{
    if (equal(remote, base))
        return item;
    if (equal(item, base))
        return remote;
    return remoteIsNewer ? remote : item;
}

ReminderFields merge(const ReminderFields &item, const ReminderFields &remote,
    const ReminderBaselineEntry *base, bool remoteIsNewer)
{
    // Without a common ancestor nobody can tell which side changed a property, so one side is
    // taken whole, never a mix.
    if (!base) {
        if (item.matches(remote))
            return item;
        return remoteIsNewer ? remote : item;
    }
    const bool itemUnchanged = item.matches(base->fields);
    const bool remoteUnchanged = remote.matches(base->fields);
    if (itemUnchanged)
        return remoteUnchanged ? item : remote;
    if (remoteUnchanged)
        return item;
    const auto equal = [](const auto &a, const auto &b) { return a == b; };
    // Both sides changed, so each property is settled on its own. If the item was retitled and the
    // task was ticked off, the merged fields hold the new title and the tick.
    ReminderFields merged;
    merged.title = mergeProperty(item.title, remote.title, base->fields.title, remoteIsNewer, equal);
    merged.isCompleted
        = mergeProperty(item.isCompleted, remote.isCompleted, base->fields.isCompleted, remoteIsNewer, equal);
    merged.dueDate
        = mergeProperty(item.dueDate, remote.dueDate, base->fields.dueDate, remoteIsNewer, &sameDueDate);
    return merged;
}

// Collects the plan over three passes, to be run as planItem() for each item, planDeletions(),
// planAppends(). Its tables point into the lists given to the constructor, so those must outlive
// it.
class Planner {
public:
    Planner(
        const QList<RemoteReminder> &remote, const QList<ReminderBaselineEntry> &baseline, Timestamp noteDate)
        : m_remoteByID(firstByKey<QString, RemoteReminder>(remote, [](const auto &r) { return r.id; }))
        , m_remoteByLocalID(
              firstByKey<QString, RemoteReminder>(remote, [](const auto &r) { return r.localID; }))
        , m_baselineByBlock(
              firstByKey<QUuid, ReminderBaselineEntry>(baseline, [](const auto &e) { return e.blockID; }))
        , m_noteDate(noteDate)
    { }

    void planItem(const ChecklistItem &item);
    void planDeletions(const QList<ReminderBaselineEntry> &baseline);
    void planAppends(const QList<RemoteReminder> &appendable);

    ReminderPlan plan;

private:
    // A blank line gets no task, and nothing else is planned for it here.
    void create(const ChecklistItem &item)
    {
        if (!isBlankItemTitle(item.fields.title))
            plan.creates.append({item.blockID, item.fields});
    }
    const RemoteReminder *remote(const QString &id) const { return m_remoteByID.value(id); }
    void pair(const ChecklistItem &item, const QString &reminderID, const RemoteReminder &reminder,
        const ReminderBaselineEntry *entry);

    QHash<QString, const RemoteReminder *> m_remoteByID;
    QHash<QString, const RemoteReminder *> m_remoteByLocalID;
    QHash<QUuid, const ReminderBaselineEntry *> m_baselineByBlock;
    Timestamp m_noteDate;
    // Blocks still in the note; a baseline entry whose block is not here belongs to a removed
    // line.
    QSet<QUuid> m_seen;
    // Task ids already taken by an item, so that no task is paired with two lines.
    QSet<QString> m_claimed;
};

// Settles which task the item belongs to, claims it, and then pairs the two or handles a task that
// is gone. Earlier items claim first, so the order of the items decides which of two duplicates
// keeps the task.
void Planner::planItem(const ChecklistItem &item)
{
    m_seen.insert(item.blockID);
    const ReminderBaselineEntry *entry = m_baselineByBlock.value(item.blockID);

    QString reminderID;
    if (!item.reminderID) {
        // A block that lost its link (pasted back, undone) finds its task through the baseline.
        if (!entry || !remote(entry->reminderID) || m_claimed.contains(entry->reminderID)) {
            create(item);
            return;
        }
        reminderID = entry->reminderID;
        plan.itemRelinks.insert(item.blockID, reminderID);
    } else {
        reminderID = *item.reminderID;
        // The task's shared identifier changed but its local one did not.
        if (!remote(reminderID) && entry && entry->reminderID == reminderID && entry->localID) {
            if (const RemoteReminder *found = m_remoteByLocalID.value(*entry->localID)) {
                reminderID = found->id;
                plan.itemRelinks.insert(item.blockID, reminderID);
            }
        }
    }

    if (m_claimed.contains(reminderID)) {
        // A duplicated line: the copy gets a task of its own.
        create(item);
        return;
    }
    // Claimed even if the task no longer exists, so a second line with the same id goes to
    // create() above.
    m_claimed.insert(reminderID);

    if (const RemoteReminder *reminder = remote(reminderID)) {
        pair(item, reminderID, *reminder, entry);
        return;
    }
    // Only a baseline entry for this very task shows that the two were paired before. Without one
    // nothing is planned, and the item keeps its id.
    if (entry && entry->reminderID == reminderID) {
        // The task was deleted elsewhere: the item goes too, unless it was edited since.
        if (item.fields.matches(entry->fields) || isBlankItemTitle(item.fields.title))
            plan.itemDeletes.append(item.blockID);
        else
            create(item);
    }
}

void Planner::pair(const ChecklistItem &item, const QString &reminderID, const RemoteReminder &reminder,
    const ReminderBaselineEntry *entry)
{
    // After a match by local identifier the entry still holds the old task id, so the ids differ;
    // the recorded relink shows that the entry describes this task all the same.
    const bool baselineUsable
        = entry && (entry->reminderID == reminderID || plan.itemRelinks.contains(item.blockID));
    // A task without a modification date counts as infinitely old, and equal dates favour the
    // item.
    const bool remoteIsNewer = reminder.lastModified.value_or(Timestamp(-HUGE_VAL)) > m_noteDate;
    const ReminderFields merged
        = merge(item.fields, reminder.fields, baselineUsable ? entry : nullptr, remoteIsNewer);
    // Each side is written only if it differs from the merged fields. With both sides edited, both
    // writes can be planned; with neither edited, none is.
    if (!merged.matches(item.fields))
        plan.itemUpdates.insert(item.blockID, merged);
    if (!merged.matches(reminder.fields))
        plan.updates.insert(reminderID, merged);
    // Only paired items enter the plan's baseline; a task still to be created has no id to record.
    plan.baseline.append({item.blockID, reminderID, reminder.localID, merged});
}

// Deletes a task only when its line is gone, the task still exists and no other line claimed it. A
// line that came back under a new block id but with its task id keeps the task.
void Planner::planDeletions(const QList<ReminderBaselineEntry> &baseline)
{
    for (const ReminderBaselineEntry &entry : baseline) {
        if (!m_seen.contains(entry.blockID) && remote(entry.reminderID)
            && !m_claimed.contains(entry.reminderID))
            plan.deletes.append(entry.reminderID);
    }
}

void Planner::planAppends(const QList<RemoteReminder> &appendable)
{
    // Needs the finished deletions: a task whose line was just removed is unclaimed, and would
    // otherwise return to the note as a new line.
    const QSet<QString> deleted(plan.deletes.cbegin(), plan.deletes.cend());
    for (const RemoteReminder &reminder : appendable) {
        if (m_claimed.contains(reminder.id) || deleted.contains(reminder.id)
            || isBlankReminderTitle(reminder.fields.title))
            continue;
        plan.itemAppends.append(reminder);
    }
}

} // namespace

// Line breaks do not count as blank here, unlike in isBlankReminderTitle(): a title of one newline
// is blank for a task but not for an item.
bool isBlankItemTitle(QStringView title)
{
    return consistsOf(title, isHorizontalBlank);
}

bool isBlankReminderTitle(QStringView title)
{
    return consistsOf(title, [](QChar c) { return isHorizontalBlank(c) || isLineBreak(c); });
}

ReminderPlan makePlan(const QList<ChecklistItem> &items, const QList<RemoteReminder> &remote,
    const QList<ReminderBaselineEntry> &baseline, Timestamp noteDate, const QList<RemoteReminder> &appendable)
{
    Planner planner(remote, baseline, noteDate);
    for (const ChecklistItem &item : items)
        planner.planItem(item);
    planner.planDeletions(baseline);
    planner.planAppends(appendable);
    // A member of a local object is not moved implicitly on return, so without std::move the plan
    // would be copied.
    return std::move(planner.plan);
}
