#pragma once

#include "foundation/Timestamp.h"

#include <QMap>
#include <QString>

// The four ways the privacy check captures the screen.
enum class CaptureMethod { stream, screenshot, systemTool, legacy };

// What one capture showed of the protected probe window.
struct CaptureOutcome {
    enum class Kind { inconclusive, hidden, visible };

    Kind kind = Kind::inconclusive;
    // Why the capture told nothing; empty unless inconclusive.
    QString reason;

    friend bool operator==(const CaptureOutcome &, const CaptureOutcome &) = default;
};

// The result of one run of the privacy check.
struct PrivacyCheckResult {
    QMap<CaptureMethod, CaptureOutcome> outcomes;
    Timestamp date;
    bool protectionWasOn = false;
    QString systemVersion;

    friend bool operator==(const PrivacyCheckResult &, const PrivacyCheckResult &) = default;
};
