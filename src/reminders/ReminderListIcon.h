#pragma once

#include "reminders/RemindersTypes.h"

#include <QIcon>

// A small round swatch of a list's own colour for menus; no icon when the list has none.
QIcon reminderListIcon(const ReminderListInfo &list);
// The list's title as a menu item shows it: the user's own text, never a keyboard mnemonic.
QString reminderListMenuTitle(const ReminderListInfo &list);
