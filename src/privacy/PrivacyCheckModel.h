#pragma once

#include "privacy/PrivacyCheckResult.h"
#include "privacy/PrivacyProbeRun.h"

#include <QObject>
#include <QPointer>
#include <optional>

class AppSettings;

// The privacy check as the views see it: starts runs, holds the result of the last run of this
// process, knows whether the application may capture the screen, and remembers in the settings
// on which system version the last conclusive check ran and whether it found notes visible.
// Main thread only.
class PrivacyCheckModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool hasPermission READ hasPermission WRITE setHasPermission NOTIFY hasPermissionChanged)
public:
    // `hasPermission` is the screen-capture permission as it stands at construction.
    PrivacyCheckModel(AppSettings &settings, bool hasPermission,
        PrivacyProbeRun::Environment environment = PrivacyProbeRun::Environment::system(),
        QObject *parent = nullptr);
    ~PrivacyCheckModel() override;

    // X11 lets every client read the screen, so the permission is always there.
    static bool screenCapturePermissionPreflight() { return true; }
    // The distribution and kernel, as the diagnostics log's launch line names them.
    static QString currentSystemVersion();

    bool isRunning() const { return m_isRunning; }
    const std::optional<PrivacyCheckResult> &result() const { return m_result; }
    bool hasPermission() const { return m_hasPermission; }
    void setHasPermission(bool value);
    AppSettings &settings() const { return m_settings; }

    // Starts a run with every method; `protection` marks the test panel as not shareable. Does
    // nothing while a run is under way.
    void run(bool protection);
    // Ends a run under way without a result; what was remembered stays.
    void cancel();
    // Remembers a run that had the protection on and at least one conclusive outcome.
    void recordResult(const PrivacyCheckResult &result);

    // A conclusive check has been recorded on the system running now.
    bool isCheckedOnThisSystem() const;
    // What the warning in the tray's popover stands on: notes are to be hidden from screen
    // sharing, the last check on this system found them visible, and they are on screen.
    bool warnsThatNotesShow() const;

Q_SIGNALS:
    void isRunningChanged();
    void resultChanged();
    void hasPermissionChanged();
    // What these two stand on changed; their value may be the same.
    void isCheckedOnThisSystemChanged();
    void warnsThatNotesShowChanged();

private:
    void setRunning(bool value);
    void finishRun(const PrivacyCheckResult &result);
    void dropRun();
    void watchSettings();

    bool m_isRunning = false;
    std::optional<PrivacyCheckResult> m_result;
    bool m_hasPermission = false;
    AppSettings &m_settings;
    PrivacyProbeRun::Environment m_environment;
    QPointer<PrivacyProbeRun> m_run;
};
