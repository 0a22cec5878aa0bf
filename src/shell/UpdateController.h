#pragma once

#include "platform/update/UpdaterDelegate.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class SoftwareUpdater;
class UpdatePreferences;
class UserDefaults;

// Connects the application to its update component: starts it when this build carries an
// update-signing key (and runs from an AppImage, the only form that updates itself),
// answers how a found update is announced, and installs a downloaded update once the
// computer has been left alone for ten minutes. Main thread only.
class UpdateController final : public QObject, public UpdaterDelegate {
    Q_OBJECT
    Q_PROPERTY(bool isConfigured READ isConfigured WRITE setIsConfigured NOTIFY isConfiguredChanged)
    Q_PROPERTY(
        bool updateIsWaiting READ updateIsWaiting WRITE setUpdateIsWaiting NOTIFY updateIsWaitingChanged)

public:
    // Nothing when this copy is not an AppImage: its package manager updates it.
    using UpdaterFactory = std::function<std::unique_ptr<SoftwareUpdater>(UpdaterDelegate &)>;
    using IdleSeconds = std::function<std::optional<double>()>;

    static constexpr double idleSecondsBeforeInstall = 600;
    static constexpr std::chrono::milliseconds quietInterval = std::chrono::minutes(1);

    struct Options {
        QString signingKey;
        UpdaterFactory makeUpdater;
        IdleSeconds idleSeconds;
    };

    // This build's key, the AppImage updater over `defaults`, idle time from X.
    explicit UpdateController(UserDefaults &defaults, QObject *parent = nullptr);
    explicit UpdateController(Options options, QObject *parent = nullptr);
    ~UpdateController() override;

    // Starts the update component once, when the key is present.
    void configure();

    // A key counts once blanks and tabs are trimmed from both ends; line breaks do not trim.
    static bool hasUpdateKey(const QString &key);
    bool hasUpdateKey() const { return hasUpdateKey(m_options.signingKey); }

    bool isConfigured() const { return m_isConfigured; }
    void setIsConfigured(bool value);
    bool updateIsWaiting() const { return m_updateIsWaiting; }
    void setUpdateIsWaiting(bool value);
    // The key is there but this copy did not come as an AppImage.
    bool updatesComeFromPackageManager() const { return m_updatesComeFromPackageManager; }

    // The component, or nothing while updates are not configured.
    SoftwareUpdater *controller() const { return m_controller.get(); }
    QTimer *quietTimer() const { return m_quietTimer.get(); }
    bool hasInstallNow() const { return static_cast<bool>(m_installNow); }

    bool allowsGentleReminders() const override { return true; }
    bool shouldDriverShowScheduledUpdate(bool immediateFocus) override { return immediateFocus; }
    void driverWillShowUpdate(bool handled) override;
    void updateReceivedAttention() override;
    void updateSessionWillFinish() override;
    bool willInstallOnQuit(std::function<void()> installNow) override;

    void startQuietTimer();
    void installIfIdle();

Q_SIGNALS:
    void isConfiguredChanged(bool isConfigured);
    void updateIsWaitingChanged(bool updateIsWaiting);

private:
    static Options standardOptions(UpdatePreferences &preferences);

    std::unique_ptr<UpdatePreferences> m_preferences;
    Options m_options;
    bool m_isConfigured = false;
    bool m_updateIsWaiting = false;
    bool m_updatesComeFromPackageManager = false;
    std::unique_ptr<SoftwareUpdater> m_controller;
    std::function<void()> m_installNow;
    std::unique_ptr<QTimer> m_quietTimer;
};
