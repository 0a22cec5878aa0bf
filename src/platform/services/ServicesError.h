#pragma once

#include <QString>

// Why text handed over for a new note was refused; each case has one fixed message and a
// D-Bus error name.
enum class ServicesError {
    noTextSelected,
    textTooLong,
};

QString message(ServicesError error);
QString dbusErrorName(ServicesError error);
