#pragma once

#include "reminders/ReminderPlan.h"
#include "reminders/RemindersResult.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <functional>
#include <optional>
#include <variant>

// Everything the integration does to the user's task lists goes through here, in plain values.
// The application uses the desktop's task service, or the disabled gateway for notes outside
// the default data directory; tests use a scripted fake.
//
// Requests answer through their completion, always later on the main thread and never
// before the request returns; a gateway that is destroyed answers nothing more.
class RemindersGateway {
public:
    template <typename T> using Completion = std::function<void(RemindersResult<T>)>;
    // The tasks of a list in the list's order, or nothing when the list no longer exists.
    using Fetch = std::optional<QList<RemoteReminder>>;
    using CreatedReminders = QHash<QUuid, CreatedReminder>;
    // What one batch did: the identifiers of the new tasks by block id, and the tasks it was to
    // update that had left the list meanwhile (nothing was written for those).
    struct Applied {
        CreatedReminders created;
        QSet<QString> vanished;
    };
    using Done = std::monostate;

    virtual ~RemindersGateway() = default;

    // Read afresh on every call.
    virtual RemindersAccess access() const = 0;
    // Settles an undecided access; answers whether it is granted.
    virtual void requestAccess(std::function<void(bool granted)> done) = 0;
    // The writable lists, by title in the user's collation (numbers by value).
    virtual QList<ReminderListInfo> availableLists() const = 0;
    // The first writable list titled exactly `title`, or a new one.
    virtual void ensureListNamed(const QString &title, Completion<ReminderListInfo> done) = 0;
    virtual void reminders(const QString &listID, Completion<Fetch> done) = 0;
    // A second look over a fresh connection. A service that shows no task list at all counts
    // as unreachable (noAccess), never as a list whose tasks were all deleted.
    virtual void freshRemindersInList(const QString &listID, Completion<Fetch> done) = 0;
    // One batch: creates, then updates, then deletes; tasks no longer in the list are skipped.
    // When any write fails none of the batch stays.
    virtual void applyChanges(const QList<ReminderPlan::Create> &creates,
        const QHash<QString, ReminderFields> &updates, const QList<QString> &deletes, const QString &listID,
        Completion<Applied> done)
        = 0;
    virtual void moveReminders(const QList<QString> &reminderIDs, const QString &sourceListID,
        const QString &targetListID, Completion<Done> done)
        = 0;

    // Called on the main thread whenever the task lists changed.
    const std::function<void()> &onExternalChange() const { return m_onExternalChange; }
    void setOnExternalChange(std::function<void()> callback) { m_onExternalChange = std::move(callback); }

protected:
    void notifyExternalChange() const
    {
        if (m_onExternalChange)
            m_onExternalChange();
    }

private:
    std::function<void()> m_onExternalChange;
};
