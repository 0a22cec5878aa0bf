/*
 * Translates between a note's checklist blocks and the planner's items. checklistItems() extracts
 * what the planner compares, and applyItemChanges() rebuilds the document from the finished plan.
 * The functions return new values and leave the document passed in unchanged.
 */
#include "reminders/ReminderChecklist.h"

#include "model/NoteDocument.h"

namespace {

// An empty title becomes no runs at all, not one run with empty text.
QList<TextRun> plainRuns(const QString &title)
{
    if (title.isEmpty())
        return {};
    return {TextRun {title, InlineStyle(), std::nullopt}};
}

void applyFields(Block &block, const ReminderFields &fields)
{
    // An unchanged text keeps its styles and links.
    if (block.plainText() != fields.title)
        block.runs = plainRuns(fields.title);
    block.isChecked = fields.isCompleted;
    block.dueDate = fields.dueDate;
}

Block appendedBlock(const RemoteReminder &reminder, const QHash<QString, QUuid> &appendBlockIDs)
{
    Block block;
    // A task without a chosen block id gets a fresh one.
    block.id = appendBlockIDs.value(reminder.id, QUuid::createUuid());
    block.kind = BlockKind::checklist;
    block.runs = plainRuns(reminder.fields.title);
    block.isChecked = reminder.fields.isCompleted;
    block.dueDate = reminder.fields.dueDate;
    block.reminderID = reminder.id;
    return block;
}

} // namespace

// Empty checklist lines are included too, as items with an empty title.
QList<ChecklistItem> checklistItems(const NoteDocument &document)
{
    QList<ChecklistItem> items;
    for (const Block &block : document.blocks) {
        if (block.kind != BlockKind::checklist)
            continue;
        items.append(
            {block.id, ReminderFields {block.plainText(), block.isChecked, block.dueDate}, block.reminderID});
    }
    return items;
}

NoteDocument applyItemChanges(const ReminderPlan &plan, const QHash<QUuid, QString> &newReminderIDs,
    const QHash<QString, QUuid> &appendBlockIDs, const NoteDocument &document)
{
    const QSet<QUuid> deleted(plan.itemDeletes.cbegin(), plan.itemDeletes.cend());
    NoteDocument result;
    result.blocks.reserve(document.blocks.size() + plan.itemAppends.size());
    qsizetype afterLastChecklist = -1;
    for (Block block : document.blocks) {
        if (block.kind == BlockKind::checklist) {
            if (deleted.contains(block.id))
                continue;
            // The order of these three steps matters. A plan can both relink a block and create a
            // task for it, when the relinked task was already claimed by an earlier item; the
            // created id is written last so that it wins.
            if (const auto fields = plan.itemUpdates.constFind(block.id); fields != plan.itemUpdates.cend())
                applyFields(block, *fields);
            if (const auto relink = plan.itemRelinks.constFind(block.id); relink != plan.itemRelinks.cend())
                block.reminderID = *relink;
            if (const auto created = newReminderIDs.constFind(block.id); created != newReminderIDs.cend())
                block.reminderID = *created;
            // This is an index into the result, not the source, so deleted blocks do not count.
            // For text, checklist, text it is set when the result holds one block, giving 2, the
            // place between the checklist line and the last text. If every checklist block is
            // deleted it stays -1.
            afterLastChecklist = result.blocks.size() + 1;
        }
        result.blocks.append(std::move(block));
    }

    QList<Block> appended;
    appended.reserve(plan.itemAppends.size());
    for (const RemoteReminder &reminder : plan.itemAppends)
        appended.append(appendedBlock(reminder, appendBlockIDs));
    const qsizetype at = afterLastChecklist < 0 ? result.blocks.size() : afterLastChecklist;
    // Opens the whole gap with empty blocks and then fills it, so the blocks behind it shift once
    // and the appended tasks keep the plan's order.
    result.blocks.insert(at, appended.size(), Block());
    std::move(appended.begin(), appended.end(), result.blocks.begin() + at);
    return result;
}

NoteDocument keepingReminderIDs(const QSet<QString> &listed, const NoteDocument &document)
{
    NoteDocument result = document;
    for (Block &block : result.blocks) {
        // Blocks of other kinds keep whatever id they carry.
        if (block.kind == BlockKind::checklist && block.reminderID && !listed.contains(*block.reminderID))
            block.reminderID.reset();
    }
    return result;
}
