/*
 * Turns a login item error into a translated sentence for the user.
 */
#include "platform/login/LoginItemError.h"

#include <QCoreApplication>

QString message(LoginItemError error)
{
    // There is no default case, so a compiler can warn when a new error has no text. The translate
    // calls repeat their context as a literal because Qt's extraction tool reads it from the
    // source.
    switch (error) {
    case LoginItemError::noProgramPath:
        return QCoreApplication::translate(
            "LoginItemError", "The location of Lumivane's program cannot be written into a start entry.");
    case LoginItemError::cannotCreateFolder:
        return QCoreApplication::translate(
            "LoginItemError", "The folder of the programs that start at login could not be created.");
    case LoginItemError::cannotWrite:
        return QCoreApplication::translate(
            "LoginItemError", "The entry that starts Lumivane at login could not be written.");
    case LoginItemError::cannotRemove:
        return QCoreApplication::translate(
            "LoginItemError", "The entry that starts Lumivane at login could not be removed.");
    }
    // Reached only by a value outside the enumeration.
    return {};
}
