#pragma once

#include "reminders/RemindersTypes.h"

#include <QList>
#include <functional>

// The user's reminders as the Reminders integration reaches them. The application uses
// the system's reminders service where one exists and the disabled gateway otherwise; tests
// use a scripted fake.
class RemindersGateway {
public:
    using ChangeCallback = std::function<void()>;
    using AccessCallback = std::function<void(bool granted)>;

    virtual ~RemindersGateway() = default;

    virtual RemindersAccess access() const = 0;
    // Asks the user when access was not decided yet; answers on the main thread.
    virtual void requestAccess(AccessCallback done) = 0;
    virtual QList<ReminderListInfo> lists() const = 0;

    // Called on the main thread whenever the reminders changed outside the application.
    void setChangeCallback(ChangeCallback callback) { m_changeCallback = std::move(callback); }
    bool hasChangeCallback() const { return bool(m_changeCallback); }

protected:
    void notifyChange() const
    {
        if (m_changeCallback)
            m_changeCallback();
    }

private:
    ChangeCallback m_changeCallback;
};
