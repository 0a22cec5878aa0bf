#pragma once

#include "platform/alerts/AlertPresenter.h"

#include <QList>

// Records every alert and answers with scripted button indices (then the first button).
class FakeAlertPresenter : public AlertPresenter {
public:
    int present(const Alert &alert) override
    {
        presented.append(alert);
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }

    QList<Alert> presented;
    QList<int> answers;
};
