/*
 * Forwards reminder calls to an inner gateway that is built on first use. Requests go through
 * gateway(), which builds it when needed, while the const queries only look at what exists and
 * never cause a build. Once built, the same inner gateway serves until this object is destroyed.
 */
#include "reminders/LazyRemindersGateway.h"

#include "reminders/DisabledRemindersGateway.h"

LazyRemindersGateway::LazyRemindersGateway(Factory factory)
    : m_factory(std::move(factory))
{ }

LazyRemindersGateway::~LazyRemindersGateway() = default;

RemindersGateway &LazyRemindersGateway::gateway()
{
    if (!m_gateway) {
        // Calling an empty std::function throws, so a missing factory is treated like one that
        // returned nothing.
        m_gateway = m_factory ? m_factory() : nullptr;
        // The factory runs at most once; clearing it releases whatever it captured.
        m_factory = nullptr;
        if (!m_gateway)
            m_gateway = std::make_unique<DisabledRemindersGateway>();
        // Passes the inner gateway's change notices on as this object's own, whichever kind of
        // gateway was made.
        m_gateway->setOnExternalChange([this] { notifyExternalChange(); });
    }
    return *m_gateway;
}

RemindersAccess LazyRemindersGateway::access() const
{
    return m_gateway ? m_gateway->access() : RemindersAccess::notDetermined;
}

void LazyRemindersGateway::requestAccess(std::function<void(bool)> done)
{
    gateway().requestAccess(std::move(done));
}

QList<ReminderListInfo> LazyRemindersGateway::availableLists() const
{
    return m_gateway ? m_gateway->availableLists() : QList<ReminderListInfo>();
}

void LazyRemindersGateway::ensureListNamed(const QString &title, Completion<ReminderListInfo> done)
{
    gateway().ensureListNamed(title, std::move(done));
}

void LazyRemindersGateway::reminders(const QString &listID, Completion<Fetch> done)
{
    gateway().reminders(listID, std::move(done));
}

void LazyRemindersGateway::freshRemindersInList(const QString &listID, Completion<Fetch> done)
{
    gateway().freshRemindersInList(listID, std::move(done));
}

void LazyRemindersGateway::applyChanges(const QList<ReminderPlan::Create> &creates,
    const QHash<QString, ReminderFields> &updates, const QList<QString> &deletes, const QString &listID,
    Completion<Applied> done)
{
    gateway().applyChanges(creates, updates, deletes, listID, std::move(done));
}

void LazyRemindersGateway::moveReminders(const QList<QString> &reminderIDs, const QString &sourceListID,
    const QString &targetListID, Completion<Done> done)
{
    gateway().moveReminders(reminderIDs, sourceListID, targetListID, std::move(done));
}
