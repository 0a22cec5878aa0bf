/*
 * Checks how makePlan reconciles a note's checklist items with the tasks of a remote list, using
 * the baseline on which both sides last agreed. A table gives each situation with its inputs and
 * its whole expected plan, and one loop runs it, so an action that a row does not name fails that
 * row too. Small helpers fill in defaults to keep the rows short. A second test pins down which
 * characters count as blank in the titles of either side.
 */
#include "reminders/ReminderPlan.h"

#include <gtest/gtest.h>

namespace {

const QUuid b1 = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000001}"));
const QUuid b2 = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-000000000002}"));
// Passed as the note's date in each case; a task's modified date is weighed against it when both
// sides changed the same property.
const Timestamp noteDate(1700000000);

ReminderFields fields(const QString &title, bool done = false, std::optional<Timestamp> due = std::nullopt)
{
    return {title, done, due};
}

ChecklistItem item(const QUuid &id, const ReminderFields &f, std::optional<QString> reminderID = std::nullopt)
{
    return {id, f, std::move(reminderID)};
}

RemoteReminder remote(const QString &id, const ReminderFields &f,
    std::optional<Timestamp> modified = std::nullopt, const QString &localID = {})
{
    // Derives a missing local id just as base does, so remote r1 and baseline r1 agree on r1-l
    // unless a row says otherwise.
    return {id, localID.isEmpty() ? id + QStringLiteral("-l") : localID, f, modified};
}

ReminderBaselineEntry base(
    const QUuid &block, const QString &id, const ReminderFields &f, const QString &localID = {})
{
    return {block, id, localID.isEmpty() ? id + QStringLiteral("-l") : localID, f};
}

struct PlanCase {
    const char *name;
    QList<ChecklistItem> items;
    QList<RemoteReminder> remote;
    QList<ReminderBaselineEntry> baseline;
    QList<RemoteReminder> appendable;
    // Compared in full, so an empty plan states that nothing is to be done and that no baseline
    // entry is kept.
    ReminderPlan expected;
};

// Lets a row set only the fields that matter, inside the table's initialiser, and leaves the
// others at their defaults.
ReminderPlan plan(std::function<void(ReminderPlan &)> fill)
{
    ReminderPlan p;
    fill(p);
    return p;
}

// In the plans, creates, updates and deletes act on the tasks, while the fields whose names start
// with item act on the note.
TEST(ReminderPlanner, PlansEachSideByTheBaseline)
{
    const auto milk = fields(QStringLiteral("Milk"));
    const auto milkDone = fields(QStringLiteral("Milk"), true);
    const auto oatMilk = fields(QStringLiteral("Oat milk"));
    const Timestamp later = noteDate.addingSeconds(10);
    const PlanCase cases[] = {
        {"new item is created", {item(b1, milk)}, {}, {}, {}, plan([&](ReminderPlan &p) {
             // A created item gets no baseline entry in the plan, since its task has no id before
             // the create is answered.
             p.creates = {{b1, milk}};
         })},
        {"blank new item is not", {item(b1, fields(QStringLiteral(" \t\u00a0")))}, {}, {}, {}, {}},
        {"a line break is not blank for a new item", {item(b1, fields(QStringLiteral("\n")))}, {}, {}, {},
            plan([&](ReminderPlan &p) {
                p.creates = {{b1, fields(QStringLiteral("\n"))}};
            })},
        {"both as agreed", {item(b1, milk, QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), milk, later, QStringLiteral("new-local"))},
            {base(b1, QStringLiteral("r1"), milk)}, {}, plan([&](ReminderPlan &p) {
                // The contents agree, so the later date plays no part; the baseline just takes
                // over the task's new local id.
                p.baseline = {base(b1, QStringLiteral("r1"), milk, QStringLiteral("new-local"))};
            })},
        {"only the task changed", {item(b1, milk, QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), oatMilk)}, {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) {
                // The task has no modified date and needs none: the item still equals the
                // baseline, so the change can only be the task's.
                p.itemUpdates.insert(b1, oatMilk);
                p.baseline = {base(b1, QStringLiteral("r1"), oatMilk)};
            })},
        {"only the item changed", {item(b1, milkDone, QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), milk, later)}, {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) {
                // The task's date is later than the note's, yet the item's change goes out,
                // because the task still equals the baseline.
                p.updates.insert(QStringLiteral("r1"), milkDone);
                p.baseline = {base(b1, QStringLiteral("r1"), milkDone)};
            })},
        {"different properties merge", {item(b1, milkDone, QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), oatMilk)}, {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) {
                // Each property is compared with the baseline by itself. The title changed only on
                // the task and the done mark only on the item, so both sides are brought to a
                // finished Oat milk.
                p.itemUpdates.insert(b1, fields(QStringLiteral("Oat milk"), true));
                p.updates.insert(QStringLiteral("r1"), fields(QStringLiteral("Oat milk"), true));
                p.baseline = {base(b1, QStringLiteral("r1"), fields(QStringLiteral("Oat milk"), true))};
            })},
        {"both retitled, task later", {item(b1, fields(QStringLiteral("Soy")), QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), oatMilk, later)}, {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) {
                // Both titles differ from Milk, so the dates decide: the task's is 10 seconds
                // after the note's, and Oat milk replaces Soy.
                p.itemUpdates.insert(b1, oatMilk);
                p.baseline = {base(b1, QStringLiteral("r1"), oatMilk)};
            })},
        {"both retitled at the same instant: the note wins",
            {item(b1, fields(QStringLiteral("Soy")), QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), oatMilk, noteDate)}, {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) {
                // A task has to be strictly later than the note to win.
                p.updates.insert(QStringLiteral("r1"), fields(QStringLiteral("Soy")));
                p.baseline = {base(b1, QStringLiteral("r1"), fields(QStringLiteral("Soy")))};
            })},
        {"a due date 30 s off is unchanged",
            {item(b1, fields(QStringLiteral("Milk"), false, noteDate), QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), fields(QStringLiteral("Milk"), false, noteDate.addingSeconds(30)))},
            {base(b1, QStringLiteral("r1"), fields(QStringLiteral("Milk"), false, noteDate))}, {},
            plan([&](ReminderPlan &p) {
                // Neither side is updated, and the baseline keeps noteDate instead of drifting to
                // the task's date.
                p.baseline
                    = {base(b1, QStringLiteral("r1"), fields(QStringLiteral("Milk"), false, noteDate))};
            })},
        {"task deleted, item as agreed", {item(b1, milk, QStringLiteral("r1"))}, {},
            {base(b1, QStringLiteral("r1"), milk)}, {}, plan([&](ReminderPlan &p) { p.itemDeletes = {b1}; })},
        {"task deleted, item edited since", {item(b1, milkDone, QStringLiteral("r1"))}, {},
            {base(b1, QStringLiteral("r1"), milk)}, {}, plan([&](ReminderPlan &p) {
                // The item was ticked off after the last agreement, so deleting it along with its
                // task would lose that edit; a new task is made for it instead.
                p.creates = {{b1, milkDone}};
            })},
        {"block gone: its task goes", {}, {remote(QStringLiteral("r1"), milk)},
            {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) { p.deletes = {QStringLiteral("r1")}; })},
        {"duplicated line gets a task of its own",
            {item(b1, milk, QStringLiteral("r1")), item(b2, milk, QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), milk)}, {}, {}, plan([&](ReminderPlan &p) {
                // Both items name r1. The first in order keeps it and the second is treated as
                // new, even though there is no baseline to tell them apart.
                p.creates = {{b2, milk}};
                p.baseline = {base(b1, QStringLiteral("r1"), milk)};
            })},
        {"unlinked block finds its task through the baseline", {item(b1, milk)},
            {remote(QStringLiteral("r1"), milk)}, {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) {
                // The item carries no task id, so b1 is looked up in the baseline, which leads to
                // r1; the relink puts that id back on the item.
                p.itemRelinks.insert(b1, QStringLiteral("r1"));
                p.baseline = {base(b1, QStringLiteral("r1"), milk)};
            })},
        {"unlinked block whose task is gone is made again", {item(b1, milk)}, {},
            {base(b1, QStringLiteral("r1"), milk)}, {}, plan([&](ReminderPlan &p) {
                // An item still linked to r1 would be deleted here, as in the row for a deleted
                // task; without the link it gets a new task.
                p.creates = {{b1, milk}};
            })},
        {"changed shared id is found by the local one", {item(b1, milk, QStringLiteral("old"))},
            {remote(QStringLiteral("new"), oatMilk, std::nullopt, QStringLiteral("L"))},
            {base(b1, QStringLiteral("old"), milk, QStringLiteral("L"))}, {}, plan([&](ReminderPlan &p) {
                // Nothing on the note's side knows the id new, but the local id L matches, so it
                // counts as the same task. The titles are then compared as usual, which brings Oat
                // milk into the item.
                p.itemRelinks.insert(b1, QStringLiteral("new"));
                p.itemUpdates.insert(b1, oatMilk);
                p.baseline = {base(b1, QStringLiteral("new"), oatMilk, QStringLiteral("L"))};
            })},
        {"an item on a task of another list is left alone", {item(b1, milk, QStringLiteral("elsewhere"))}, {},
            {base(b1, QStringLiteral("other"), milk)}, {}, {}},
        {"appends skip claimed, deleted and blank tasks", {item(b1, milk, QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), milk), remote(QStringLiteral("r2"), milk)},
            {base(b1, QStringLiteral("r1"), milk), base(b2, QStringLiteral("r2"), milk)},
            {remote(QStringLiteral("r1"), milk), remote(QStringLiteral("r2"), milk),
                remote(QStringLiteral("r3"), fields(QStringLiteral(" \n\u2028"))),
                remote(QStringLiteral("r4"), oatMilk)},
            plan([&](ReminderPlan &p) {
                // r1 belongs to the item, r2 was the task of the missing block b2 and is being
                // deleted, and r3 holds only white space and line separators, so r4 alone is
                // appended.
                p.deletes = {QStringLiteral("r2")};
                p.itemAppends = {remote(QStringLiteral("r4"), oatMilk)};
                p.baseline = {base(b1, QStringLiteral("r1"), milk)};
            })},
        {"duplicate fetched ids keep the first", {item(b1, milk, QStringLiteral("r1"))},
            {remote(QStringLiteral("r1"), milk), remote(QStringLiteral("r1"), oatMilk)},
            {base(b1, QStringLiteral("r1"), milk)}, {},
            plan([&](ReminderPlan &p) { p.baseline = {base(b1, QStringLiteral("r1"), milk)}; })},
    };
    for (const PlanCase &c : cases) {
        const ReminderPlan actual = makePlan(c.items, c.remote, c.baseline, noteDate, c.appendable);
        EXPECT_EQ(actual, c.expected) << c.name;
        // The two answers are joined, so this checks whether the plan reports work at all, not on
        // which side it lies.
        EXPECT_EQ(actual.changesReminders() || actual.changesNote(),
            c.expected.changesReminders() || c.expected.changesNote())
            << c.name;
    }
}

TEST(ReminderPlanner, BlankTitlesDifferForItemsAndTasks)
{
    // A line break counts as content in an item's title but as blank in a task's, where next line
    // and paragraph separators are blank too. A letter between spaces makes a title count as
    // filled.
    EXPECT_TRUE(isBlankItemTitle(u" \t\u3000"));
    EXPECT_FALSE(isBlankItemTitle(u"\n"));
    EXPECT_TRUE(isBlankReminderTitle(u" \n\r\u0085\u2029"));
    EXPECT_FALSE(isBlankReminderTitle(u" x "));
}

} // namespace
