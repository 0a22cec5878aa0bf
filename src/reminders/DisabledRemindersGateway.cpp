/*
 * Turns down each request without contacting anything. Answers go through zero-length timers, so a
 * caller's callback runs from the event loop after the call has returned, never inside it.
 */
#include "reminders/DisabledRemindersGateway.h"

#include <QTimer>

template <typename T> void DisabledRemindersGateway::refuse(Completion<T> done)
{
    QTimer::singleShot(0, &m_context, [done = std::move(done)] { done(RemindersError::noAccess()); });
}

void DisabledRemindersGateway::requestAccess(std::function<void(bool)> done)
{
    // Access is answered with a plain false, in line with access() reporting denied; the other
    // requests end in a noAccess error through refuse().
    QTimer::singleShot(0, &m_context, [done = std::move(done)] { done(false); });
}

void DisabledRemindersGateway::ensureListNamed(const QString &, Completion<ReminderListInfo> done)
{
    refuse(std::move(done));
}

void DisabledRemindersGateway::reminders(const QString &, Completion<Fetch> done)
{
    refuse(std::move(done));
}

void DisabledRemindersGateway::freshRemindersInList(const QString &, Completion<Fetch> done)
{
    refuse(std::move(done));
}

void DisabledRemindersGateway::applyChanges(const QList<ReminderPlan::Create> &,
    const QHash<QString, ReminderFields> &, const QList<QString> &, const QString &, Completion<Applied> done)
{
    refuse(std::move(done));
}

void DisabledRemindersGateway::moveReminders(
    const QList<QString> &, const QString &, const QString &, Completion<Done> done)
{
    refuse(std::move(done));
}
