/*
 * Turns the kind of a store failure into a translated sentence and, where there is a detail, adds
 * it in brackets.
 */
#include "model/StoreError.h"

#include <QCoreApplication>

QString StoreError::message(Kind kind)
{
    // There is no default case, so a compiler can warn when a new kind has no message. The empty
    // string after the switch is for a value outside the enumerators.
    switch (kind) {
    case Kind::locationUnavailable:
        // The context "StoreError" and the English text together are the key of a translation, so
        // changing either one loses the existing translations.
        return QCoreApplication::translate("StoreError", "The folder for the notes could not be created.");
    case Kind::isDirectory:
        return QCoreApplication::translate("StoreError", "The note store is a folder, not a file.");
    case Kind::notARegularFile:
        return QCoreApplication::translate("StoreError", "The note store is not a regular file.");
    case Kind::notADatabase:
        return QCoreApplication::translate("StoreError", "The file is not a database.");
    case Kind::foreignDatabase:
        return QCoreApplication::translate("StoreError", "The database is not a Lumivane note store.");
    case Kind::unsupportedVersion:
        return QCoreApplication::translate(
            "StoreError", "The note store was made by another version of Lumivane.");
    case Kind::newerVersion:
        return QCoreApplication::translate(
            "StoreError", "The note store was made by a newer version of Lumivane.");
    case Kind::readOnly:
        return QCoreApplication::translate("StoreError", "The note store cannot be written to.");
    case Kind::cannotCreate:
        return QCoreApplication::translate("StoreError", "The note store could not be created.");
    case Kind::diskFull:
        return QCoreApplication::translate(
            "StoreError", "There is not enough free space on the disk for the note store.");
    case Kind::cannotOpen:
        return QCoreApplication::translate("StoreError", "The note store could not be opened.");
    case Kind::saveFailed:
        return QCoreApplication::translate(
            "StoreError", "The changes could not be written to the note store.");
    }
    return QString();
}

QString StoreError::description() const
{
    // Both values go into one arg() call, so a "%1" inside the detail stays as it is. With kind
    // `cannotOpen` and detail "disk I/O error" this gives "The note store could not be opened.
    // (disk I/O error)".
    return detail.isEmpty() ? message() : QStringLiteral("%1 (%2)").arg(message(), detail);
}
