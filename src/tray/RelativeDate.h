#pragma once

#include "foundation/Timestamp.h"

#include <QString>

// When `date` was, seen from `now`, in words: the largest calendar unit of the local time
// between them that is not zero (years, months, weeks, days, hours, minutes, seconds), with
// the named forms where one exists ("yesterday", "last week", "tomorrow"), and "now" when they
// are less than a second apart.
QString relativeDateText(Timestamp date, Timestamp now);
