#pragma once

#include "reminders/RemindersGateway.h"

#include <QObject>

// A gateway that never reaches any task list: used when the notes live outside the default
// data directory, so a second set of notes never touches the user's real lists. It answers
// as if the lists were unavailable.
class DisabledRemindersGateway final : public RemindersGateway {
public:
    RemindersAccess access() const override { return RemindersAccess::denied; }
    void requestAccess(std::function<void(bool)> done) override;
    QList<ReminderListInfo> availableLists() const override { return {}; }
    void ensureListNamed(const QString &title, Completion<ReminderListInfo> done) override;
    void reminders(const QString &listID, Completion<Fetch> done) override;
    void freshRemindersInList(const QString &listID, Completion<Fetch> done) override;
    void applyChanges(const QList<ReminderPlan::Create> &creates,
        const QHash<QString, ReminderFields> &updates, const QList<QString> &deletes, const QString &listID,
        Completion<Applied> done) override;
    void moveReminders(const QList<QString> &reminderIDs, const QString &sourceListID,
        const QString &targetListID, Completion<Done> done) override;

private:
    template <typename T> void refuse(Completion<T> done);

    // Answers are posted through this object, so none arrives after the gateway is gone.
    QObject m_context;
};
