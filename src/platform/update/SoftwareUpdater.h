#pragma once

#include <QDateTime>
#include <QObject>
#include <optional>

// The software-update component as the application sees it: its two automatic choices, the
// date of the last check, and the check the user asks for. Main thread only.
class SoftwareUpdater : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool value) = 0;
    // Never true while automatic checks are off.
    virtual bool automaticallyDownloadsUpdates() const = 0;
    virtual void setAutomaticallyDownloadsUpdates(bool value) = 0;
    // Nothing before the first check.
    virtual std::optional<QDateTime> lastUpdateCheckDate() const = 0;
    // A check the user asked for: its outcome is shown, and an update found earlier is
    // presented again.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    // One of the two choices or the last check date changed.
    void settingsChanged();
};
