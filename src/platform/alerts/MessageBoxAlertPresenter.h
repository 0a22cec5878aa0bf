#pragma once

#include "platform/alerts/AlertPresenter.h"

// Shows alerts as application-modal message boxes.
class MessageBoxAlertPresenter : public AlertPresenter {
public:
    int present(const Alert &alert) override;
    int present(const Alert &alert, bool &suppressed) override;
};
