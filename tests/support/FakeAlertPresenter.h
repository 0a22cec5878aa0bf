#pragma once

#include "platform/alerts/AlertPresenter.h"

#include <QList>

// Records every alert and answers with scripted button indices (then the first button) and
// scripted suppression check box states (then unchecked).
class FakeAlertPresenter : public AlertPresenter {
public:
    int present(const Alert &alert) override
    {
        presented.append(alert);
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }

    int present(const Alert &alert, bool &suppressed) override
    {
        suppressed = suppressionAnswers.isEmpty() ? false : suppressionAnswers.takeFirst();
        return present(alert);
    }

    QList<Alert> presented;
    QList<int> answers;
    QList<bool> suppressionAnswers;
};
