#pragma once

#include "reminders/RemindersGateway.h"

#include <memory>

// The task lists of the desktop's shared task service (Evolution Data Server), which the
// desktop's task apps, online accounts and CalDAV servers use. Lists are the registry's
// enabled task lists; tasks are VTODOs. Nothing is started until the lists are first needed:
// access is undecided until then, granted once the service answers and denied when it cannot
// be started. All calls are asynchronous on the main loop; only making a list on a CalDAV
// server runs on a thread, as the WebDAV calls block.
class EdsRemindersGateway final : public RemindersGateway {
public:
    EdsRemindersGateway();
    ~EdsRemindersGateway() override;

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

    class Private;

private:
    std::shared_ptr<Private> d;
};
