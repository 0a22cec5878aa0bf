#pragma once

#include "foundation/Timestamp.h"

#include <QString>

// The text of a due-date badge in the user's locale: the short month and the day, and the
// time of day unless the date is at midnight.
QString dueDateLabel(Timestamp date);
