#pragma once

#include "platform/update/SoftwareUpdater.h"

// The update component's settings in memory; counts the checks it is asked for. Like the
// real one, it never downloads automatically while automatic checks are off.
class FakeSoftwareUpdater : public SoftwareUpdater {
public:
    bool automaticallyChecksForUpdates() const override { return checks; }
    void setAutomaticallyChecksForUpdates(bool value) override
    {
        checks = value;
        Q_EMIT settingsChanged();
    }
    bool automaticallyDownloadsUpdates() const override { return checks && downloads; }
    void setAutomaticallyDownloadsUpdates(bool value) override
    {
        downloads = value;
        Q_EMIT settingsChanged();
    }
    std::optional<QDateTime> lastUpdateCheckDate() const override { return lastCheck; }
    void checkForUpdates() override { ++userChecks; }

    bool checks = true;
    bool downloads = false;
    std::optional<QDateTime> lastCheck;
    int userChecks = 0;
};
