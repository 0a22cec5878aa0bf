#pragma once

#include "foundation/Timestamp.h"

#include <QLocale>
#include <QString>

// How a badge names the date: by the locale's short month name, or as digits, which a badge
// falls back to where the name leaves the label too wide ("28.12. 23.45" for "28. jouluk. klo 23.45").
enum class DueDateLabelForm { named, numeric };

// The text of a due-date badge in the user's locale, short enough for the badge: the short month
// and the day at midnight; otherwise with the hours and minutes too, the date given as digits
// where a twelve-hour clock needs the room.
QString dueDateLabel(Timestamp date, DueDateLabelForm form = DueDateLabelForm::named);

// The locale's own short time format cut to hours and minutes: no seconds, no time zone.
QString hoursAndMinutesFormat(const QLocale &locale);
