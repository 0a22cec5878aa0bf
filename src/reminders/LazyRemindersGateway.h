#pragma once

#include "reminders/RemindersGateway.h"

#include <functional>
#include <memory>

// A gateway made only when the integration first asks anything of it: the desktop's task
// service and the libraries behind it are loaded when the user's task lists are needed, not
// while the notes open. Until then it answers as the service's gateway does before its first
// request: access undecided, no lists. A factory that makes nothing leaves a gateway that
// answers as if the lists were unavailable.
class LazyRemindersGateway final : public RemindersGateway {
public:
    using Factory = std::function<std::unique_ptr<RemindersGateway>()>;

    explicit LazyRemindersGateway(Factory factory);
    ~LazyRemindersGateway() override;

    RemindersAccess access() const override;
    void requestAccess(std::function<void(bool)> done) override;
    QList<ReminderListInfo> availableLists() const override;
    void ensureListNamed(const QString &title, Completion<ReminderListInfo> done) override;
    void reminders(const QString &listID, Completion<Fetch> done) override;
    void freshRemindersInList(const QString &listID, Completion<Fetch> done) override;
    void applyChanges(const QList<ReminderPlan::Create> &creates,
        const QHash<QString, ReminderFields> &updates, const QList<QString> &deletes, const QString &listID,
        Completion<Applied> done) override;
    void moveReminders(const QList<QString> &reminderIDs, const QString &sourceListID,
        const QString &targetListID, Completion<Done> done) override;

private:
    RemindersGateway &gateway();

    Factory m_factory;
    std::unique_ptr<RemindersGateway> m_gateway;
};
