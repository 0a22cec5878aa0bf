#pragma once

#include "reminders/RemindersGateway.h"

// Stands for the system's reminders service. No service is connected yet: access stays
// undecided, asking for it is refused, and there are no lists.
class SystemRemindersGateway final : public RemindersGateway {
public:
    RemindersAccess access() const override { return m_access; }
    void requestAccess(AccessCallback done) override
    {
        m_access = RemindersAccess::denied;
        if (done)
            done(false);
    }
    QList<ReminderListInfo> lists() const override { return {}; }

private:
    RemindersAccess m_access = RemindersAccess::notDetermined;
};
