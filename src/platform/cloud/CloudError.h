#pragma once

#include "platform/cloud/CloudRecord.h"

#include <QString>
#include <memory>
#include <optional>

// The failures of the cloud database. The numbers are the codes the sync controller keys
// its rules on; the cases above 1000 are this build's own.
enum class CloudErrorCode {
    internalError = 1,
    partialFailure = 2,
    networkUnavailable = 3,
    networkFailure = 4,
    serviceUnavailable = 6,
    requestRateLimited = 7,
    notAuthenticated = 9,
    permissionFailure = 10,
    unknownItem = 11,
    serverRecordChanged = 14,
    serverRejectedRequest = 15,
    operationCancelled = 20,
    zoneBusy = 23,
    quotaExceeded = 25,
    zoneNotFound = 26,
    userDeletedZone = 28,
    accountTemporarilyUnavailable = 36,
    // The address is not a WebDAV folder (or not one this account may list).
    notWebDavFolder = 1001,
    // Plain HTTP to another computer: the password would travel in the clear.
    insecureConnection = 1002,
    // The server gives no strong change tags, so compare-and-swap cannot protect edits.
    weakChangeTags = 1003,
    // A record file that is not a record of ours, or larger than any note can be.
    unreadableRecord = 1004,
    // No password was found, or the keyring could not be reached.
    passwordUnavailable = 1005,
    // The folder lists more files than the largest store holds notes.
    listingTooLarge = 1006,
    // Nothing accepts connections at the address and port.
    connectionRefused = 1007,
    // The server writes over any version (it ignores If-Match) and offers no locks either.
    unprotectedWrites = 1008,
};

struct CloudError {
    CloudErrorCode code = CloudErrorCode::internalError;
    // The record as the server holds it, for serverRecordChanged.
    std::shared_ptr<const CloudRecord> serverRecord;

    int numericCode() const { return static_cast<int>(code); }
    // The fixed, translated description of the case.
    QString message() const;
    // Failures that clear up by themselves; retrying later is all there is to do.
    bool isTransient() const;

    friend bool operator==(const CloudError &a, const CloudError &b) { return a.code == b.code; }
};
