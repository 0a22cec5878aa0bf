/*
 * Links notes to task lists, moves them between lists and unlinks them, from the note menu or from
 * direct calls. Turning sync on settles access, picks a list, and then either links straight away
 * or first clears what the note remembers of another list. Changing the list of a linked note
 * moves its tasks on the service before the link is altered. Link changes are saved and published
 * through one helper, and all paths but unlinking end in a reconcile run. Answers arrive through
 * callbacks that are dropped if the sync object is gone.
 */
#include "foundation/UuidText.h"
#include "model/NoteDocument.h"
#include "reminders/ReminderChecklist.h"
#include "reminders/ReminderListIcon.h"
#include "reminders/RemindersSync.h"
#include "shell/AppSettings.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

QList<QAction *> RemindersSync::menuItemsForNote(const Note &note, QObject *parent)
{
    auto *toggle = new QAction(tr("Sync Checklist with Task List"), parent);
    toggle->setCheckable(true);
    toggle->setChecked(note.remindersSyncEnabled());
    // While the lists cannot be reached the item says so, and still lets a note be unlinked.
    toggle->setToolTip(m_access == RemindersAccess::denied
            ? errorMessage(RemindersError::noAccess())
            : tr("Checklist items in this note become tasks, and changes made in the task list come back."));
    // The slots find their note through the action's data: a QUuid here, and the pair of note id
    // text and list ID for a list choice. toggleSync() and chooseList() check that exact type, so
    // both sides must change together.
    toggle->setData(QVariant::fromValue(note.id()));
    connect(toggle, &QAction::triggered, this, [this, toggle] { toggleSync(toggle); });
    QList<QAction *> items {toggle};
    if (!note.remindersSyncEnabled() || m_access != RemindersAccess::granted)
        return items;

    auto *listItem = new QAction(tr("Task List"), parent);
    // The submenu lives as long as the item that shows it.
    auto *submenu = new QMenu();
    connect(listItem, &QObject::destroyed, submenu, &QObject::deleteLater);
    for (const ReminderListInfo &list : std::as_const(m_availableLists)) {
        QAction *choice = submenu->addAction(reminderListIcon(list), reminderListMenuTitle(list));
        choice->setCheckable(true);
        choice->setChecked(note.remindersListID() == list.id);
        choice->setData(QStringList {uuidText(note.id()), list.id});
        connect(choice, &QAction::triggered, this, [this, choice] { chooseList(choice); });
    }
    listItem->setMenu(submenu);
    items.append(listItem);
    return items;
}

// Goes by the note's stored switch and not by the check mark, which Qt has already flipped when
// the action is triggered. The note is looked up again by id, as it may have gone while the menu
// was open.
void RemindersSync::toggleSync(const QAction *sender)
{
    const QVariant data = sender->data();
    if (data.metaType() != QMetaType::fromType<QUuid>())
        return;
    const auto note = m_store.note(data.value<QUuid>());
    if (!note)
        return;
    if (note->remindersSyncEnabled()) {
        disableSync(*note);
        return;
    }
    const QPointer<RemindersSync> self(this);
    enableSync(note, std::nullopt, [self](const EnableResult &result) {
        if (!self)
            return;
        switch (result.kind) {
        case EnableResult::Kind::enabled:
            break;
        case EnableResult::Kind::accessDenied:
            self->showRemindersNotAllowedAlert();
            break;
        case EnableResult::Kind::failed:
            self->showAlert(tr("Task list sync could not be turned on"), result.message);
            break;
        }
    });
}

void RemindersSync::chooseList(const QAction *sender)
{
    const QVariant data = sender->data();
    if (data.metaType() != QMetaType::fromType<QStringList>())
        return;
    const QStringList texts = data.toStringList();
    if (texts.size() != 2)
        return;
    const auto id = uuidFromText(texts.at(0));
    const auto note = id ? m_store.note(*id) : nullptr;
    if (note)
        changeList(texts.at(1), note);
}

// Links the note to the given list, else to the list it had before, else to the default from the
// settings. As disableSync() keeps the list ID, a note switched off and on again returns to its
// old list while that list is still writable, with its task ids and baseline kept.
void RemindersSync::enableSync(const std::shared_ptr<Note> &note, const std::optional<QString> &listID,
    std::function<void(EnableResult)> done)
{
    const QPointer<RemindersSync> self(this);
    // The flag handed over by requestAccess() is ignored; access is read again after the refresh.
    // So passing true below for access already decided does not grant anything: a denied gateway
    // still ends in accessDenied.
    auto proceed = [self, note, listID, done = std::move(done)](bool) {
        if (!self)
            return;
        self->refreshAccessAndLists();
        if (self->m_access != RemindersAccess::granted) {
            done({EnableResult::Kind::accessDenied, {}});
            return;
        }
        const std::optional<QString> candidate = listID ? listID
            : note->remindersListID()                   ? note->remindersListID()
                                                        : self->m_settings.remindersDefaultListID();
        self->resolveListID(candidate, [self, note, done](const RemindersResult<QString> &resolved) {
            if (!self)
                return;
            if (!resolved.hasValue())
                self->failEnable(resolved.error(), done);
            else if (note->remindersListID() == resolved.value())
                self->linkAndReconcile(note, resolved.value(), done);
            else
                self->startOnOtherList(note, resolved.value(), done);
        });
    };
    if (m_gateway->access() == RemindersAccess::notDetermined)
        m_gateway->requestAccess(std::move(proceed));
    else
        proceed(true);
}

// Both callers reach this before they have changed the note, so a failed attempt leaves its link,
// baseline and task ids as they were. The message goes to the views as the last error and to the
// caller.
void RemindersSync::failEnable(const RemindersError &error, const std::function<void(EnableResult)> &done)
{
    const QString message = errorMessage(error);
    setLastError(message);
    done({EnableResult::Kind::failed, message});
}

void RemindersSync::linkAndReconcile(
    const std::shared_ptr<Note> &note, const QString &listID, std::function<void(EnableResult)> done)
{
    // Set before linkToList(), which saves and publishes, so that the switch and the list ID go
    // out together.
    note->setRemindersSyncEnabled(true);
    linkToList(note, listID);
    refreshAccessAndLists();
    // The run hands back no result, so "enabled" means that the note is linked, not that its tasks
    // were synced without trouble.
    reconcileAll([done = std::move(done)] { done({EnableResult::Kind::enabled, {}}); });
}

// The note's baseline and task ids were agreed with another list (one that was deleted, or
// that it left), so they say nothing about this one: read as they are they would empty the
// checklist ("deleted there") or leave items that never sync again. Items whose tasks are not
// on this list go to it as new tasks.
void RemindersSync::startOnOtherList(
    const std::shared_ptr<Note> &note, const QString &listID, std::function<void(EnableResult)> done)
{
    const QList<ChecklistItem> items = checklistItems(NoteDocument::decode(note->documentData()));
    // With no task ids in the checklist only the baseline is stale, so the list need not be read
    // first.
    if (std::none_of(
            items.cbegin(), items.cend(), [](const ChecklistItem &item) { return item.reminderID; })) {
        note->setRemindersBaselineData(std::nullopt);
        linkAndReconcile(note, listID, std::move(done));
        return;
    }
    const QPointer<RemindersSync> self(this);
    m_gateway->reminders(
        listID, [self, note, listID, done](const RemindersResult<RemindersGateway::Fetch> &fetched) {
            if (!self)
                return;
            if (!fetched.hasValue()) {
                self->failEnable(fetched.error(), done);
                return;
            }
            QSet<QString> listed;
            // A list that is gone counts as empty here, and then no id is kept. With items tied to
            // r1 and r2 and a list holding only r2, the second item keeps its task and the first
            // goes over as a new one.
            for (const RemoteReminder &task : fetched.value().value_or(QList<RemoteReminder>()))
                listed.insert(task.id);
            self->m_store.willApplyExternalChange()(note->id());
            self->m_store.updateDocument(
                keepingReminderIDs(listed, NoteDocument::decode(note->documentData())), *note,
                ChangeOrigin::reminders, Timestamp::now());
            note->setRemindersBaselineData(std::nullopt);
            self->linkAndReconcile(note, listID, done);
        });
}

void RemindersSync::resolveListID(
    const std::optional<QString> &candidate, std::function<void(RemindersResult<QString>)> done)
{
    // Asks the gateway directly rather than the copy in m_availableLists, so the candidate is
    // checked against the lists as they are now.
    const QList<ReminderListInfo> lists = m_gateway->availableLists();
    if (candidate && std::any_of(lists.cbegin(), lists.cend(), [&](const ReminderListInfo &list) {
            return list.id == *candidate;
        })) {
        done(*candidate);
        return;
    }
    m_gateway->ensureListNamed(QString::fromLatin1(defaultListTitle),
        [done = std::move(done)](const RemindersResult<ReminderListInfo> &list) {
            if (list.hasValue())
                done(list.value().id);
            else
                done(list.error());
        });
}

void RemindersSync::disableSync(Note &note)
{
    // Only the switch changes. The list ID, baseline and task ids stay on the note for a later
    // enableSync().
    note.setRemindersSyncEnabled(false);
    publishLinkChange(note);
}

void RemindersSync::changeList(
    const QString &listID, const std::shared_ptr<Note> &note, std::function<void()> done)
{
    if (note->remindersListID() == listID) {
        if (done)
            done();
        return;
    }
    QList<QString> reminderIDs;
    for (const ChecklistItem &item : checklistItems(NoteDocument::decode(note->documentData()))) {
        if (item.reminderID)
            reminderIDs.append(*item.reminderID);
    }
    // Without an old list or any task ids there is nothing to move, so relinking is enough and the
    // run does the rest.
    if (!note->remindersListID() || reminderIDs.isEmpty()) {
        linkToList(note, listID);
        reconcileAll(std::move(done));
        return;
    }
    const QPointer<RemindersSync> self(this);
    // The link changes only after the move has succeeded; after a failure the note stays with its
    // old list, where its tasks are. The baseline is not cleared as in startOnOtherList(), which
    // relies on moved tasks keeping their ids.
    m_gateway->moveReminders(reminderIDs, *note->remindersListID(), listID,
        [self, note, listID, done = std::move(done)](const RemindersResult<RemindersGateway::Done> &moved) {
            if (!self)
                return;
            if (!moved.hasValue()) {
                self->setLastError(errorMessage(moved.error()));
                if (done)
                    done();
                return;
            }
            self->linkToList(note, listID);
            self->reconcileAll(done);
        });
}

void RemindersSync::linkToList(const std::shared_ptr<Note> &note, const QString &listID)
{
    note->setRemindersListID(listID);
    publishLinkChange(*note);
}

void RemindersSync::publishLinkChange(Note &note)
{
    // Saved before publishing, so observers that react to the event find the link already handed
    // to the store.
    m_store.save();
    m_store.publish(note.id(), StoreEvent::Kind::localState, ChangeOrigin::app);
}
