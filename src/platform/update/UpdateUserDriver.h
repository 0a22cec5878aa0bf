#pragma once

#include "platform/update/UpdateError.h"

#include <QString>
#include <functional>

// The update component's own windows: the found update, the up-to-date note, errors and the
// download progress. The application uses message boxes; tests put in a fake.
class UpdateUserDriver {
public:
    enum class Choice { install, later };

    struct FoundUpdate {
        QString version;
        QString currentVersion;
        QString releaseNotes;
        // Already downloaded and verified: installing only replaces the file and relaunches.
        bool downloaded = false;
    };

    virtual ~UpdateUserDriver() = default;

    virtual Choice showUpdateFound(const FoundUpdate &update) = 0;
    virtual void showUpToDate(const QString &currentVersion) = 0;
    virtual void showError(UpdateError error) = 0;
    // `cancel` stops the download; it stays valid until downloadFinished().
    virtual void downloadStarted(std::function<void()> cancel) = 0;
    virtual void downloadProgress(qint64 received, qint64 total) = 0;
    virtual void downloadFinished() = 0;
};
