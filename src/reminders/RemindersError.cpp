/*
 * Turns an error into text in two forms: message() gives translated sentences for the user, and
 * description() gives fixed case names for the log. Only saveFailed and readFailed carry the
 * reason into either text.
 */
#include "reminders/RemindersError.h"

#include <QCoreApplication>

QString RemindersError::message() const
{
    switch (kind) {
    case Kind::saveFailed:
        return QCoreApplication::translate("RemindersError", "Your task list could not save a change: %1")
            .arg(reason);
    case Kind::listMissing:
        return QCoreApplication::translate("RemindersError",
            "The task list was deleted, so syncing was turned off for its notes. The checklists are still in "
            "your notes.");
    case Kind::readFailed:
        return QCoreApplication::translate("RemindersError", "Your task list could not be read: %1")
            .arg(reason);
    // noAccess leaves the switch for the return below it, so every path yields a text; without a
    // default label, compilers can warn when a new kind is not handled.
    case Kind::noAccess:
        break;
    }
    return QCoreApplication::translate("RemindersError",
        "Lumivane cannot reach your task lists: the desktop's task service (Evolution Data Server) is not "
        "available.");
}

QString RemindersError::description() const
{
    switch (kind) {
    case Kind::saveFailed:
        return QStringLiteral("saveFailed(\"%1\")").arg(reason);
    case Kind::listMissing:
        return QStringLiteral("listMissing");
    case Kind::readFailed:
        return QStringLiteral("readFailed(\"%1\")").arg(reason);
    case Kind::noAccess:
        break;
    }
    return QStringLiteral("noAccess");
}
