#pragma once

#include <QString>

// One Reminders list as the views show it.
struct ReminderListInfo {
    QString id;
    QString title;

    friend bool operator==(const ReminderListInfo &, const ReminderListInfo &) = default;
};

// Whether the application may read and write the user's reminders.
enum class RemindersAccess { notDetermined, granted, denied };
