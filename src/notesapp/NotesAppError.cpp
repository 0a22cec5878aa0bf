/*
 * Turns the kind of a failed exchange into the translated sentence the user reads; scriptFailed
 * alone adds its detail, which goes in as it is.
 */
#include "notesapp/NotesAppError.h"

#include <QCoreApplication>

QString NotesAppError::message() const
{
    switch (kind) {
    case Kind::scriptFailed:
        return QCoreApplication::translate("NotesAppError", "Gnote reported a problem: ") + detail;
    case Kind::notPermitted:
        return QCoreApplication::translate("NotesAppError",
            "Lumivane is not allowed to control Gnote. Allow it to talk to org.gnome.Gnote on the "
            "session bus, for example in the sandbox permissions of Lumivane.");
    case Kind::timedOut:
        return QCoreApplication::translate("NotesAppError",
            "Gnote did not respond in time. Check that Gnote opens normally, then try again.");
    case Kind::notesUnavailable:
        return QCoreApplication::translate("NotesAppError", "Gnote could not be reached.");
    case Kind::noteMissing:
        return QCoreApplication::translate("NotesAppError", "That note is no longer in Gnote.");
    }
    // With no default case, a compiler that warns about switches can point out a kind without a
    // text. A value outside the enum gives an empty string.
    return QString();
}
