/*
 * Plays a reminders service from lists held in memory. An asynchronous request adds a line to
 * calls, does its work at once and posts its answer through a zero timer, so the caller hears
 * nothing until the event loop runs. Tests steer it through public fields: a scripted error
 * answers its request for as long as it is set, and the hooks run test code in the middle of a
 * request. The timers hang on a member object, so destroying the fake drops the answers still
 * pending.
 */
#pragma once

#include "reminders/RemindersGateway.h"

#include <QObject>
#include <QTimer>

// Task lists in memory with scripted failures. Every answer is posted, as a real service's
// would be; `calls` records the requests in order.
class FakeRemindersGateway final : public RemindersGateway {
public:
    struct List {
        ReminderListInfo info;
        QList<RemoteReminder> reminders;
        // A list that is not writable is left out of availableLists and not matched by
        // ensureListNamed, yet fetches and changes by id still reach it.
        bool writable = true;
    };

    RemindersAccess access() const override { return accessState; }
    void requestAccess(std::function<void(bool)> done) override
    {
        calls.append(QStringLiteral("requestAccess"));
        // Only an undecided state takes the scripted answer; a state already granted or denied
        // stays as it is. The change is visible through access at once, before done is called.
        if (accessState == RemindersAccess::notDetermined)
            accessState = answerToRequest;
        post([this, done] { done(accessState == RemindersAccess::granted); });
    }
    QList<ReminderListInfo> availableLists() const override
    {
        QList<ReminderListInfo> infos;
        if (accessState != RemindersAccess::granted)
            return infos;
        for (const List &list : lists) {
            if (list.writable)
                infos.append(list.info);
        }
        return infos;
    }
    void ensureListNamed(const QString &title, Completion<ReminderListInfo> done) override
    {
        calls.append(QStringLiteral("ensureListNamed ") + title);
        if (failEnsure) {
            post([done, error = *failEnsure] { done(error); });
            return;
        }
        for (const List &list : std::as_const(lists)) {
            if (list.info.title == title && list.writable) {
                post([done, info = list.info] { done(info); });
                return;
            }
        }
        // A title held only by a read-only list also ends up here and gets a second, writable
        // list. The id comes from the count: with two lists present the new one is list-3.
        lists.append({{QStringLiteral("list-%1").arg(lists.size() + 1), title, {}}, {}, true});
        post([done, info = lists.last().info] { done(info); });
    }
    void reminders(const QString &listID, Completion<Fetch> done) override
    {
        calls.append(QStringLiteral("reminders ") + listID);
        answerFetch(listID, failFetch, done);
    }
    void freshRemindersInList(const QString &listID, Completion<Fetch> done) override
    {
        calls.append(QStringLiteral("fresh ") + listID);
        // The hook is emptied before it runs, so it fires once and may set a new one for the next
        // call. It runs before the lists are read, so its changes show in this answer.
        if (beforeSecondLook)
            std::exchange(beforeSecondLook, nullptr)();
        answerFetch(listID, failSecondLook, done);
    }
    void applyChanges(const QList<ReminderPlan::Create> &creates,
        const QHash<QString, ReminderFields> &updates, const QList<QString> &deletes, const QString &listID,
        Completion<Applied> done) override
    {
        calls.append(QStringLiteral("apply %1 create=%2 update=%3 delete=%4")
                         .arg(listID)
                         .arg(creates.size())
                         .arg(updates.size())
                         .arg(deletes.size()));
        // This hook stays set and runs on each apply. It comes before the lookup, so it can remove
        // the list or set failApply and make this very request fail.
        if (beforeApply)
            beforeApply();
        List *list = find(listID);
        if (!list || failApply) {
            // A missing list wins over the scripted error. If the list exists, failApply must be
            // set to get here, so reading it is valid.
            post([done, error = list ? *failApply : RemindersError::listMissing()] { done(error); });
            return;
        }
        Applied applied;
        // Starts with each updated id as vanished and strikes out those found below. Updating r1
        // and r2 when only r1 is in the list leaves r2.
        applied.vanished = QSet<QString>(updates.keyBegin(), updates.keyEnd());
        for (const ReminderPlan::Create &create : creates) {
            // The counter is a member, so generated ids stay distinct across calls and lists.
            const QString id = QStringLiteral("new-%1").arg(++m_nextID);
            list->reminders.append({id, id + QStringLiteral("-local"), create.fields, Timestamp::now()});
            applied.created.insert(create.blockID, {id, id + QStringLiteral("-local")});
        }
        for (RemoteReminder &reminder : list->reminders) {
            if (const auto fields = updates.constFind(reminder.id); fields != updates.cend()) {
                reminder.fields = *fields;
                applied.vanished.remove(reminder.id);
            }
        }
        // An id to delete that is not in the list is passed over and not reported as vanished.
        list->reminders.removeIf([&](const RemoteReminder &r) { return deletes.contains(r.id); });
        post([done, applied] { done(applied); });
    }
    void moveReminders(const QList<QString> &ids, const QString &source, const QString &target,
        Completion<Done> done) override
    {
        calls.append(
            QStringLiteral("move %1 %2 -> %3").arg(ids.join(QLatin1Char(','))).arg(source).arg(target));
        List *from = find(source);
        List *to = find(target);
        if (!from || !to || failMove) {
            // Here the scripted error wins over a missing list, the other way round from
            // applyChanges.
            post([done, error = failMove.value_or(RemindersError::listMissing())] { done(error); });
            return;
        }
        // Goes backwards because takeAt shifts later entries down, and a forward walk would skip
        // the one after each move. Moved reminders arrive reversed: a, b is appended as b, a.
        for (qsizetype i = from->reminders.size() - 1; i >= 0; --i) {
            if (ids.contains(from->reminders.at(i).id))
                to->reminders.append(from->reminders.takeAt(i));
        }
        post([done] { done(Done()); });
    }

    // The pointer leads into lists, so it holds only until a list is added or removed; null means
    // that no list has this id.
    List *find(const QString &id)
    {
        const auto it
            = std::find_if(lists.begin(), lists.end(), [&](const List &l) { return l.info.id == id; });
        return it == lists.end() ? nullptr : &*it;
    }
    // What another app would do: change the lists and tell.
    void changeOutside(const std::function<void()> &change)
    {
        change();
        notifyExternalChange();
    }

    RemindersAccess accessState = RemindersAccess::granted;
    RemindersAccess answerToRequest = RemindersAccess::granted;
    QList<List> lists;
    std::optional<RemindersError> failFetch;
    std::optional<RemindersError> failSecondLook;
    std::optional<RemindersError> failApply;
    std::optional<RemindersError> failEnsure;
    std::optional<RemindersError> failMove;
    std::function<void()> beforeSecondLook;
    std::function<void()> beforeApply;
    QStringList calls;

private:
    void answerFetch(
        const QString &listID, const std::optional<RemindersError> &failure, const Completion<Fetch> &done)
    {
        if (failure) {
            post([done, error = *failure] { done(error); });
            return;
        }
        const List *list = find(listID);
        // The reminders are copied when the request is made, so later changes do not reach an
        // answer on its way. An unknown list gives a default-constructed Fetch, not an error.
        post([done, fetch = list ? Fetch(list->reminders) : Fetch()] { done(fetch); });
    }
    void post(std::function<void()> answer) { QTimer::singleShot(0, &m_context, std::move(answer)); }

    QObject m_context;
    int m_nextID = 0;
};
