#pragma once

#include "privacy/PrivacyCheckResult.h"

#include <QWidget>

// The findings of one run: a row per capture method with its outcome, the summary line, and
// when and on which system the check ran.
class PrivacyCheckResultView : public QWidget {
    Q_OBJECT
public:
    explicit PrivacyCheckResultView(const PrivacyCheckResult &result, QWidget *parent = nullptr);

    // The second line of a method's row: "Notes are hidden", "Notes are visible" or
    // "Could not tell: " with the reason.
    static QString outcomeText(const CaptureOutcome &outcome);
    // A filled circle with a check mark, a cross or a question mark, by the outcome.
    static QPixmap outcomeIcon(CaptureOutcome::Kind kind, const QPalette &palette, qreal devicePixelRatio);
};
