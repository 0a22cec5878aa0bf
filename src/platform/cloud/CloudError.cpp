/*
 * Gives each sync error a translated sentence for the user and tells whether it counts as
 * transient. Both answers depend on the error code alone and leave the error unchanged. A new code
 * needs a place in both switches, which treat an unlisted one differently: message() falls back to
 * a general sentence, isTransient() says no.
 */
#include "platform/cloud/CloudError.h"

#include <QCoreApplication>

QString CloudError::message() const
{
    // Texts are looked up under the context "CloudError" at every call, so the sentence follows
    // the translators installed at that moment. A text without a translation comes back as written
    // here.
    const auto tr = [](const char *text) { return QCoreApplication::translate("CloudError", text); };
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // code without a sentence.
    switch (code) {
    case CloudErrorCode::internalError:
        return tr("Something went wrong inside the sync.");
    case CloudErrorCode::partialFailure:
        return tr("Some changes could not be saved on the server.");
    case CloudErrorCode::networkUnavailable:
        return tr("The server cannot be reached.");
    case CloudErrorCode::networkFailure:
        return tr("The connection to the server failed.");
    case CloudErrorCode::serviceUnavailable:
        return tr("The server is not available right now.");
    case CloudErrorCode::requestRateLimited:
        return tr("The server asked to wait before syncing again.");
    case CloudErrorCode::notAuthenticated:
        return tr("The user name or password was refused.");
    case CloudErrorCode::permissionFailure:
        return tr("The server does not allow this account to change the folder.");
    case CloudErrorCode::unknownItem:
        return tr("The note is no longer on the server.");
    case CloudErrorCode::serverRecordChanged:
        return tr("The note was changed on the server.");
    case CloudErrorCode::serverRejectedRequest:
        return tr("The server rejected the request.");
    case CloudErrorCode::operationCancelled:
        return tr("The sync was cancelled.");
    case CloudErrorCode::zoneBusy:
        return tr("The server is busy.");
    case CloudErrorCode::quotaExceeded:
        return tr("The server has no room left for more notes.");
    case CloudErrorCode::zoneNotFound:
        return tr("The notes folder is missing on the server.");
    case CloudErrorCode::userDeletedZone:
        return tr("The notes folder was deleted on the server.");
    case CloudErrorCode::accountTemporarilyUnavailable:
        return tr("The account is not available right now.");
    case CloudErrorCode::notWebDavFolder:
        return tr("The server address does not point to a WebDAV folder.");
    case CloudErrorCode::insecureConnection:
        return tr("The server address must start with https:// unless the server runs on this computer.");
    case CloudErrorCode::weakChangeTags:
        return tr("The server does not report changes reliably, so notes cannot be synced with it safely.");
    case CloudErrorCode::unreadableRecord:
        return tr("A note on the server could not be read.");
    case CloudErrorCode::passwordUnavailable:
        return tr("The password could not be read from the keyring.");
    case CloudErrorCode::listingTooLarge:
        return tr("The notes folder on the server holds more files than Lumivane can sync.");
    case CloudErrorCode::connectionRefused:
        return tr("Nothing answers at that address and port.");
    case CloudErrorCode::unprotectedWrites:
        return tr("The server ignores If-Match and offers no WebDAV locks, so it cannot keep one computer "
                  "from writing over another's edits.");
    }
    // Reached only by a value that has no case above; it gives the same sentence as internalError.
    return tr("Something went wrong inside the sync.");
}

bool CloudError::isTransient() const
{
    // Lists the transient codes by name and leaves the others to the default. For example,
    // zoneBusy gives true, while quotaExceeded and zoneNotFound give false.
    switch (code) {
    case CloudErrorCode::networkUnavailable:
    case CloudErrorCode::networkFailure:
    case CloudErrorCode::connectionRefused:
    case CloudErrorCode::serviceUnavailable:
    case CloudErrorCode::requestRateLimited:
    // A refused login counts as transient, whereas passwordUnavailable, a password that could not
    // be read from the keyring, does not.
    case CloudErrorCode::notAuthenticated:
    case CloudErrorCode::operationCancelled:
    case CloudErrorCode::zoneBusy:
    case CloudErrorCode::accountTemporarilyUnavailable:
        return true;
    // A code added later counts as lasting until it is listed above, and the compiler will not
    // point it out because of this default.
    default:
        return false;
    }
}
