/*
 * Answers questions about the outcomes of one run. The summary and both tests read through
 * outcome(), which fills gaps in the map with an inconclusive value, so a method that was not
 * tried counts neither as visible nor as conclusive.
 */
#include "privacy/PrivacyCheckResult.h"

#include <QCoreApplication>
#include <QStringList>

CaptureOutcome PrivacyCheckResult::outcome(CaptureMethod method) const
{
    const auto found = outcomes.constFind(method);
    if (found == outcomes.constEnd())
        return CaptureOutcome::inconclusive(QCoreApplication::translate("PrivacyCheckResult", "Not tested"));
    return *found;
}

QString PrivacyCheckResult::summary() const
{
    QStringList contributions;
    // Inconclusive methods are left out of the sentence: with stream hidden, screenshot
    // inconclusive, systemTool visible and legacy not tried, the list has two entries, for stream
    // and systemTool.
    for (const CaptureMethod method : allCaptureMethods) {
        switch (outcome(method).kind()) {
        case CaptureOutcome::Kind::hidden:
            contributions.append(shortName(method) + QStringLiteral(" \u2713"));
            break;
        case CaptureOutcome::Kind::visible:
            contributions.append(shortName(method) + QStringLiteral(" \u2717"));
            break;
        case CaptureOutcome::Kind::inconclusive:
            break;
        }
    }
    // Empty exactly when hasConclusiveOutcome() is false.
    if (contributions.isEmpty())
        return QCoreApplication::translate(
            "PrivacyCheckResult", "The check could not capture the screen, so it cannot tell.");
    // The list is inserted after translation, so a translation can place %1 where its grammar
    // needs it.
    return QCoreApplication::translate("PrivacyCheckResult", "Hidden from: %1 on this computer")
        .arg(contributions.join(QStringLiteral(", ")));
}

// A single visible outcome is enough, however many others are hidden.
bool PrivacyCheckResult::hasVisibleOutcome() const
{
    for (const CaptureMethod method : allCaptureMethods) {
        if (outcome(method).kind() == CaptureOutcome::Kind::visible)
            return true;
    }
    return false;
}

bool PrivacyCheckResult::hasConclusiveOutcome() const
{
    for (const CaptureMethod method : allCaptureMethods) {
        if (outcome(method).isConclusive())
            return true;
    }
    return false;
}
