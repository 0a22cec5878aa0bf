#pragma once

#include "foundation/Timestamp.h"

#include <QLocale>
#include <QString>

// The text of a due-date badge in the user's locale, short enough for the badge: the short month
// and the day at midnight; otherwise with the hours and minutes too, the date given as digits
// where a twelve-hour clock needs the room.
QString dueDateLabel(Timestamp date);

// The locale's own short time format cut to hours and minutes: no seconds, no time zone.
QString hoursAndMinutesFormat(const QLocale &locale);
