#pragma once

#include "foundation/Timestamp.h"
#include "privacy/CaptureMethod.h"
#include "privacy/CaptureOutcome.h"

#include <QMap>
#include <QString>

// The findings of one run of the privacy check.
struct PrivacyCheckResult {
    // One entry per method the run was asked to try.
    QMap<CaptureMethod, CaptureOutcome> outcomes;
    // When the run finished, after its last capture.
    Timestamp date;
    // Whether the test panel was marked as not shareable during the run.
    bool protectionWasOn = false;
    // The system the run ran on (distribution and kernel), taken when it started.
    QString systemVersion;

    // The stored outcome; inconclusive "Not tested" for a method the run did not try.
    CaptureOutcome outcome(CaptureMethod method) const;
    // "Hidden from: full-screen sharing ✓, screenshots ✗ on this computer", or the sentence
    // that the check could not tell when no method was conclusive.
    QString summary() const;
    bool hasVisibleOutcome() const;
    bool hasConclusiveOutcome() const;

    friend bool operator==(const PrivacyCheckResult &, const PrivacyCheckResult &) = default;
};
