/*
 * Brings the notes of one task list into agreement with it, as a chain of callbacks that ends in
 * finish(). run() fetches the tasks, fetched() decides whether a second look is needed,
 * planNotes() picks the tasks to add and the note for them, and then syncNote() and writeNote()
 * call each other until the last note is done. m_appendable and m_target are not reset, so an
 * object serves a single run. The gateway's callbacks hold a QPointer, since the pass may be
 * destroyed while a request is open.
 */
#include "reminders/RemindersListPass.h"

#include "model/NoteDocument.h"
#include "reminders/ReminderBaseline.h"
#include "reminders/ReminderChecklist.h"
#include "shell/Diagnostics.h"

#include <QPointer>
#include <QTimer>

namespace {

QSet<QString> remoteIDs(const QList<RemoteReminder> &remote)
{
    QSet<QString> ids;
    ids.reserve(remote.size());
    for (const RemoteReminder &reminder : remote)
        ids.insert(reminder.id);
    return ids;
}

// %10 is read as one marker, not as %1 and a zero, and each arg() fills the lowest marker left, so
// the calls must keep the order of the numbers.
QString planLine(qsizetype fetched, qsizetype items, qsizetype baseline, const ReminderPlan &plan)
{
    return QStringLiteral(
        "pass: fetched=%1 items=%2 baseline=%3 | to task list: create=%4 update=%5 delete=%6 "
        "| to note: update=%7 relink=%8 remove=%9 add=%10")
        .arg(fetched)
        .arg(items)
        .arg(baseline)
        .arg(plan.creates.size())
        .arg(plan.updates.size())
        .arg(plan.deletes.size())
        .arg(plan.itemUpdates.size())
        .arg(plan.itemRelinks.size())
        .arg(plan.itemDeletes.size())
        .arg(plan.itemAppends.size());
}

// The new baseline, except for items whose task left the list while it was being updated: they
// keep what was agreed before, so the next pass sees the task deleted there and the item's own
// change here (and makes a new task of an edited item) instead of taking the item for unchanged.
QList<ReminderBaselineEntry> agreedBaseline(const QList<ReminderBaselineEntry> &planned,
    const QList<ReminderBaselineEntry> &before, const QSet<QString> &vanished)
{
    if (vanished.isEmpty())
        return planned;
    QList<ReminderBaselineEntry> agreed;
    for (const ReminderBaselineEntry &entry : planned) {
        if (!vanished.contains(entry.reminderID)) {
            agreed.append(entry);
            continue;
        }
        const auto previous
            = std::find_if(before.cbegin(), before.cend(), [&](const ReminderBaselineEntry &old) {
                  return old.blockID == entry.blockID && old.reminderID == entry.reminderID;
              });
        // A pair that had no earlier entry gets none now either, so nothing is recorded as agreed
        // for a task that is gone. For an item agreed as "Milk", edited to "Oat milk" and sent to
        // a vanished task, the "Milk" entry is put back.
        if (previous != before.cend())
            agreed.append(*previous);
    }
    return agreed;
}

} // namespace

RemindersListPass::RemindersListPass(NoteStore &store, RemindersGateway &gateway, Diagnostics &diagnostics,
    std::chrono::milliseconds deletionConfirmDelay, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_gateway(gateway)
    , m_diagnostics(diagnostics)
    , m_deletionConfirmDelay(deletionConfirmDelay)
{ }

void RemindersListPass::run(const QString &listID, const NoteStore::NoteList &notes, Done done)
{
    m_listID = listID;
    m_notes = notes;
    m_done = std::move(done);
    const QPointer<RemindersListPass> self(this);
    m_gateway.reminders(m_listID, [self](const RemindersResult<RemindersGateway::Fetch> &result) {
        if (self)
            self->fetched(result);
    });
}

void RemindersListPass::fetched(const RemindersResult<RemindersGateway::Fetch> &result)
{
    if (!result.hasValue()) {
        finish(result.error());
        return;
    }
    // An empty optional means the list itself is gone; a list without tasks is a valid answer and
    // goes on below, where every task known to the baselines then counts as missing.
    if (!result.value()) {
        listLooksGone();
        return;
    }
    m_remote = *result.value();

    const QSet<QString> present = remoteIDs(m_remote);
    QSet<QString> missing;
    for (const auto &note : std::as_const(m_notes)) {
        for (const ReminderBaselineEntry &entry : baselineEntries(*note)) {
            if (!present.contains(entry.reminderID))
                missing.insert(entry.reminderID);
        }
    }
    if (missing.isEmpty())
        planNotes();
    else
        confirmMissing(missing);
}

void RemindersListPass::listLooksGone()
{
    // One look is not enough to unlink notes: a list may be briefly absent while its account
    // reconnects.
    const QPointer<RemindersListPass> self(this);
    // This look follows at once, without the delay of confirmMissing(). If it fails, the notes
    // stay linked; if the list is back, the pass ends without an error and without planning
    // anything.
    m_gateway.freshRemindersInList(m_listID, [self](const RemindersResult<RemindersGateway::Fetch> &result) {
        if (!self)
            return;
        if (!result.hasValue())
            self->finish(result.error());
        else if (!result.value())
            self->unlinkNotes();
        else
            self->finish();
    });
}

void RemindersListPass::confirmMissing(const QSet<QString> &missing)
{
    // Tasks missing from one fetch are never taken for deleted: a sync of the list's account
    // may be half done. Look again after a moment over a fresh connection.
    const QPointer<RemindersListPass> self(this);
    // The timer has this object as its context, so it does not fire after the pass is destroyed
    // and self needs no test here; the gateway's answer comes later still and does need one.
    QTimer::singleShot(m_deletionConfirmDelay, this, [self, missing] {
        self->m_gateway.freshRemindersInList(
            self->m_listID, [self, missing](const RemindersResult<RemindersGateway::Fetch> &result) {
                if (!self)
                    return;
                if (!result.hasValue()) {
                    self->record(
                        QStringLiteral("known reminders missing (%1) but the second look failed: nothing "
                                       "removed from notes")
                            .arg(missing.size()));
                    self->finish(result.error());
                    return;
                }
                if (!result.value()) {
                    self->unlinkNotes();
                    return;
                }
                // The second snapshot replaces the first as a whole, and the plans are made from
                // it. If 3 ids were missing and 2 have come back, the log shows 3 and 1, and those
                // 2 pair with their items as usual.
                self->m_remote = *result.value();
                const QSet<QString> present = remoteIDs(self->m_remote);
                const auto stillMissing = std::count_if(missing.cbegin(), missing.cend(),
                    [&](const QString &id) { return !present.contains(id); });
                self->record(QStringLiteral("known reminders missing: first look %1, second look %2")
                                 .arg(missing.size())
                                 .arg(stillMissing));
                self->planNotes();
            });
    });
}

void RemindersListPass::planNotes()
{
    QSet<QString> claimed;
    for (const auto &note : std::as_const(m_notes)) {
        for (const ChecklistItem &item : checklistItems(NoteDocument::decode(note->documentData()))) {
            if (item.reminderID)
                claimed.insert(*item.reminderID);
        }
        // An item removed from a note leaves its id only in the baseline. Without these ids its
        // task would look new and be put back into a note instead of being matched with the
        // removal.
        for (const ReminderBaselineEntry &entry : baselineEntries(*note))
            claimed.insert(entry.reminderID);
    }
    for (const RemoteReminder &reminder : std::as_const(m_remote)) {
        if (!claimed.contains(reminder.id) && !reminder.fields.isCompleted)
            m_appendable.append(reminder);
    }
    // New tasks go to the note edited last; on a tie, to the first of the group.
    for (const auto &note : std::as_const(m_notes)) {
        if (!m_target || note->modifiedAt() > m_target->modifiedAt())
            m_target = note;
    }
    syncNote(0);
}

void RemindersListPass::syncNote(qsizetype index)
{
    if (index >= m_notes.size()) {
        finish();
        return;
    }
    const auto &note = m_notes.at(index);
    m_store.willApplyExternalChange()(note->id());
    const QList<ChecklistItem> items = checklistItems(NoteDocument::decode(note->documentData()));
    const QList<ReminderBaselineEntry> baseline = baselineEntries(*note);
    // Only m_target is handed the new tasks; given to every note, each task would enter the group
    // several times.
    const ReminderPlan plan = makePlan(items, m_remote, baseline, note->modifiedAt(),
        note == m_target ? m_appendable : QList<RemoteReminder>());
    if (plan.changesReminders() || plan.changesNote())
        record(planLine(m_remote.size(), items.size(), baseline.size(), plan));

    // Even with nothing to send, writeNote() has to run: it stores the baseline and moves on to
    // the next note.
    if (!plan.changesReminders()) {
        writeNote(index, plan, {});
        return;
    }
    const QPointer<RemindersListPass> self(this);
    m_gateway.applyChanges(plan.creates, plan.updates, plan.deletes, m_listID,
        [self, index, plan](const RemindersResult<RemindersGateway::Applied> &result) {
            if (!self)
                return;
            if (!result.hasValue())
                self->finish(result.error());
            else
                self->writeNote(index, plan, result.value());
        });
}

void RemindersListPass::writeNote(
    qsizetype index, const ReminderPlan &plan, const RemindersGateway::Applied &applied)
{
    const RemindersGateway::CreatedReminders &created = applied.created;
    // The note may have been purged or unlinked while its tasks were written.
    const auto note = m_store.note(m_notes.at(index)->id());
    if (!note || !note->remindersSyncEnabled()) {
        syncNote(index + 1);
        return;
    }

    QHash<QString, QUuid> appendBlockIDs;
    // The block ids are chosen here because the document and the baseline below must name the same
    // new item by the same id.
    for (const RemoteReminder &reminder : plan.itemAppends)
        appendBlockIDs.insert(reminder.id, QUuid::createUuid());

    // Created tasks alone also call for a document write, since their ids must reach the items;
    // changesNote() does not count creates.
    if (plan.changesNote() || !created.isEmpty()) {
        QHash<QUuid, QString> newIDs;
        for (auto it = created.cbegin(); it != created.cend(); ++it)
            newIDs.insert(it.key(), it->id);
        m_store.willApplyExternalChange()(note->id());
        const NoteDocument document
            = applyItemChanges(plan, newIDs, appendBlockIDs, NoteDocument::decode(note->documentData()));
        m_store.updateDocument(document, *note, ChangeOrigin::reminders, Timestamp::now());
    }

    // The plan's baseline covers only items already paired with a task, so entries for created
    // tasks and appended items are added below, with the fields that were sent or fetched.
    QList<ReminderBaselineEntry> baseline
        = agreedBaseline(plan.baseline, baselineEntries(*note), applied.vanished);
    for (const ReminderPlan::Create &create : plan.creates) {
        if (const auto it = created.constFind(create.blockID); it != created.cend())
            baseline.append({create.blockID, it->id, it->localID, create.fields});
    }
    for (const RemoteReminder &reminder : plan.itemAppends) {
        if (const auto it = appendBlockIDs.constFind(reminder.id); it != appendBlockIDs.cend())
            baseline.append({*it, reminder.id, reminder.localID, reminder.fields});
    }
    // Stored last, after both sides hold the changes: a pass that fails earlier leaves this note's
    // old baseline in place for the next comparison.
    const std::optional<QByteArray> encoded = encodeBaseline(baseline);
    if (encoded != note->remindersBaselineData()) {
        note->setRemindersBaselineData(encoded);
        m_store.save();
    }
    syncNote(index + 1);
}

void RemindersListPass::unlinkNotes()
{
    record(
        QStringLiteral("list missing; sync turned off for %1 note(s), checklists kept").arg(m_notes.size()));
    for (const auto &note : std::as_const(m_notes)) {
        note->setRemindersSyncEnabled(false);
        note->setRemindersListID(std::nullopt);
        note->setRemindersBaselineData(std::nullopt);
        m_store.save();
        // RemindersSync ignores events of the localState kind, so unlinking asks for no further
        // pass.
        m_store.publish(note->id(), StoreEvent::Kind::localState, ChangeOrigin::app);
    }
    finish(RemindersError::listMissing());
}

void RemindersListPass::finish(const std::optional<RemindersError> &error)
{
    // m_done is emptied before the call, so a second finish() does nothing, and the callback may
    // already schedule the pass for deletion.
    if (m_done)
        std::exchange(m_done, nullptr)(error);
}

void RemindersListPass::record(const QString &line) const
{
    m_diagnostics.record(QStringLiteral("reminders"), line);
}
