/*
 * Maps a failure code to a readable sentence in two steps: the switch picks an English literal,
 * and one translate() call at the end looks up its translation. QT_TRANSLATE_NOOP leaves the
 * literal as it is and only marks it for the translation tools, so the lookup happens at each
 * call, in whichever language is installed then. The context string has to be the same in the
 * macros and in that call.
 */
#include "platform/update/UpdateError.h"

#include <QCoreApplication>

QString message(UpdateError error)
{
    const char *text = "";
    // There is no default label, so a compiler that checks switches over enumerations can report
    // an enumerator added without a message.
    switch (error) {
    case UpdateError::signingKeyInvalid:
        text = QT_TRANSLATE_NOOP("UpdateError", "This build's update-signing key is not valid.");
        break;
    case UpdateError::insecureAddress:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update address is not a secure (HTTPS) address.");
        break;
    case UpdateError::feedUnreachable:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update information could not be downloaded.");
        break;
    case UpdateError::feedTooLarge:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update information is larger than any update feed.");
        break;
    case UpdateError::feedSignatureInvalid:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update information is not signed with Lumivane's key.");
        break;
    case UpdateError::feedMalformed:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update information could not be read.");
        break;
    case UpdateError::systemTooOld:
        text = QT_TRANSLATE_NOOP("UpdateError", "The new version needs a newer system than this one.");
        break;
    case UpdateError::cannotWriteBesideApplication:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update could not be saved beside Lumivane.");
        break;
    case UpdateError::downloadFailed:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update could not be downloaded.");
        break;
    case UpdateError::downloadIncomplete:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update download ended before it was complete.");
        break;
    case UpdateError::downloadTooLarge:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update download is larger than announced.");
        break;
    case UpdateError::checksumMismatch:
        text = QT_TRANSLATE_NOOP("UpdateError", "The downloaded update is damaged.");
        break;
    case UpdateError::fileSignatureInvalid:
        text = QT_TRANSLATE_NOOP("UpdateError", "The downloaded update is not signed with Lumivane's key.");
        break;
    case UpdateError::installFailed:
        text = QT_TRANSLATE_NOOP("UpdateError", "The update could not be installed.");
        break;
    }
    // Without a matching translation this returns the English source text, so rewording a literal
    // above also loses its translations until they are updated.
    return QCoreApplication::translate("UpdateError", text);
}
