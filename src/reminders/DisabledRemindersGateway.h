#pragma once

#include "reminders/RemindersGateway.h"

// A gateway that never reaches any reminders: used when the notes live outside the default
// data directory, so a second set of notes never touches the user's real lists.
class DisabledRemindersGateway final : public RemindersGateway {
public:
    RemindersAccess access() const override { return RemindersAccess::denied; }
    void requestAccess(AccessCallback done) override
    {
        if (done)
            done(false);
    }
    QList<ReminderListInfo> lists() const override { return {}; }
};
