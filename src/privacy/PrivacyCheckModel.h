#pragma once

#include "privacy/PrivacyCheckResult.h"

#include <QObject>
#include <optional>

class AppSettings;

// The screen-capture privacy check as the popover and the privacy settings see it. The run
// itself is still to come; the model already holds the state the views read. Main thread
// only.
class PrivacyCheckModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool hasPermission READ hasPermission NOTIFY hasPermissionChanged)
public:
    // `hasPermission` is the screen-capture permission as it stands at construction.
    PrivacyCheckModel(AppSettings &settings, bool hasPermission, QObject *parent = nullptr);

    // X11 lets every client read the screen, so the permission is always there.
    static bool screenCapturePermissionPreflight() { return true; }

    bool isRunning() const { return m_isRunning; }
    const std::optional<PrivacyCheckResult> &result() const { return m_result; }
    bool hasPermission() const { return m_hasPermission; }
    AppSettings &settings() const { return m_settings; }

Q_SIGNALS:
    void isRunningChanged();
    void resultChanged();
    void hasPermissionChanged();

private:
    bool m_isRunning = false;
    std::optional<PrivacyCheckResult> m_result;
    bool m_hasPermission = false;
    AppSettings &m_settings;
};
