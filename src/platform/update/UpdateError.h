#pragma once

#include <QString>

// Why an update check, download or installation failed; each case has one fixed message.
enum class UpdateError {
    signingKeyInvalid,
    insecureAddress,
    feedUnreachable,
    feedTooLarge,
    feedSignatureInvalid,
    feedMalformed,
    systemTooOld,
    cannotWriteBesideApplication,
    downloadFailed,
    downloadIncomplete,
    downloadTooLarge,
    checksumMismatch,
    fileSignatureInvalid,
    installFailed,
};

QString message(UpdateError error);
