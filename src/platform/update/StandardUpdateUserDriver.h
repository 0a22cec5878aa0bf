#pragma once

#include "platform/update/UpdateUserDriver.h"

#include <QPointer>
#include <memory>

class AlertPresenter;
class QProgressDialog;

// Message boxes for the found update and the outcomes of a check, a progress dialog with a
// Cancel button for the download.
class StandardUpdateUserDriver final : public UpdateUserDriver {
public:
    // Longer release notes are cut: a message box is no place to read them.
    static constexpr qsizetype releaseNotesLimit = 1500;

    explicit StandardUpdateUserDriver(AlertPresenter &alerts);
    ~StandardUpdateUserDriver() override;

    Choice showUpdateFound(const FoundUpdate &update) override;
    void showUpToDate(const QString &currentVersion) override;
    void showError(UpdateError error) override;
    void downloadStarted(std::function<void()> cancel) override;
    void downloadProgress(qint64 received, qint64 total) override;
    void downloadFinished() override;

private:
    AlertPresenter &m_alerts;
    std::unique_ptr<QProgressDialog> m_progress;
};
