/*
 * Brings task lists in as notes, a single list or all of them in turn. For a single list, access
 * is settled, the list is looked up among the writable ones, and a note with a bold title is made,
 * linked and filled by a reconcile run. The bulk path works through a copied queue in a shared
 * state, one list at a time, and hands unlinked lists with an open task to the single-list path.
 * Callbacks hold a guarded pointer, so the work stops without an answer once the sync object is
 * gone.
 */
#include "model/NoteDocument.h"
#include "reminders/ReminderPlan.h"
#include "reminders/RemindersSync.h"

#include <QPointer>

// The state of one "bring in all lists": the lists still to look at and the results so far.
struct RemindersSync::BringInAll {
    QList<ReminderListInfo> lists;
    QList<BringInResult> results;
    std::function<void(QList<BringInResult>)> done;
};

namespace {

NoteDocument titleDocument(const QString &title)
{
    Block block;
    block.id = QUuid::createUuid();
    block.runs.append(TextRun {title, InlineStyle::bold(), std::nullopt});
    NoteDocument document;
    document.blocks.append(block);
    return document;
}

// Blank titles do not count as open tasks, so a list holding only completed or untitled tasks is
// passed over by bringInNext().
bool hasOpenTask(const QList<RemoteReminder> &reminders)
{
    return std::any_of(reminders.cbegin(), reminders.cend(), [](const RemoteReminder &reminder) {
        return !reminder.fields.isCompleted && !isBlankReminderTitle(reminder.fields.title);
    });
}

} // namespace

void RemindersSync::bringInList(const QString &listID, std::function<void(BringInResult)> done)
{
    const QPointer<RemindersSync> self(this);
    ensureAccess([self, listID, done = std::move(done)](bool granted) {
        if (!self)
            return;
        if (!granted) {
            done(BringInResult::accessDenied());
            return;
        }
        const auto &lists = self->m_availableLists;
        const auto list = std::find_if(
            lists.cbegin(), lists.cend(), [&](const ReminderListInfo &info) { return info.id == listID; });
        if (list == lists.cend()) {
            done(BringInResult::failed(errorMessage(RemindersError::listMissing())));
            return;
        }
        // A note already linked to the list is brought up to date and its id returned, instead of
        // a second note being made. While another run is under way reconcileAll() answers at once,
        // so this answer can come before the note's own run.
        for (const auto &note : self->linkedNotes()) {
            if (note->remindersListID() == listID) {
                self->reconcileAll([done, id = note->id()] { done(BringInResult::alreadyLinked(id)); });
                return;
            }
        }
        const auto note = self->m_createNote(titleDocument(list->title));
        if (!note) {
            done(BringInResult::failed(tr("Lumivane could not make a note for that list.")));
            return;
        }
        // Both link fields are set before the change is published and the run starts, because the
        // run works on linked notes.
        note->setRemindersSyncEnabled(true);
        note->setRemindersListID(listID);
        self->publishLinkChange(*note);
        self->reconcileAll([done, id = note->id()] { done(BringInResult::created(id)); });
    });
}

void RemindersSync::bringInAllLists(std::function<void(QList<BringInResult>)> done)
{
    const QPointer<RemindersSync> self(this);
    ensureAccess([self, done = std::move(done)](bool granted) {
        if (!self)
            return;
        if (!granted) {
            done({BringInResult::accessDenied()});
            return;
        }
        self->bringInNext(std::make_shared<BringInAll>(BringInAll {self->m_availableLists, {}, done}));
    });
}

void RemindersSync::bringInNext(const std::shared_ptr<BringInAll> &state)
{
    if (state->lists.isEmpty()) {
        state->done(state->results);
        return;
    }
    const ReminderListInfo list = state->lists.takeFirst();
    // Looked up again at each step, since the step before may have linked a note. Lists skipped
    // here or below add nothing to the results: of four lists, one linked and one with only
    // completed tasks, two results come back.
    const NoteStore::NoteList linked = linkedNotes();
    if (std::any_of(linked.cbegin(), linked.cend(),
            [&](const auto &note) { return note->remindersListID() == list.id; })) {
        bringInNext(state);
        return;
    }
    const QPointer<RemindersSync> self(this);
    m_gateway->reminders(
        list.id, [self, state, id = list.id](const RemindersResult<RemindersGateway::Fetch> &fetch) {
            if (!self)
                return;
            // A list that cannot be read is skipped; one that is gone has no open tasks.
            if (!fetch.hasValue() || !fetch.value() || !hasOpenTask(*fetch.value())) {
                self->bringInNext(state);
                return;
            }
            self->bringInList(id, [self, state](const BringInResult &result) {
                // A failed result is recorded like a successful one, and the queue goes on.
                state->results.append(result);
                if (self)
                    self->bringInNext(state);
            });
        });
}
