#pragma once

#include "platform/update/AppImageUpdaterConfiguration.h"
#include "platform/update/SoftwareUpdater.h"
#include "platform/update/UpdateError.h"
#include "platform/update/UpdateFeed.h"
#include "platform/update/UpdatePreferences.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;
class UpdateDownload;
class UpdatePreferences;
class UpdateUserDriver;
class UpdaterDelegate;

// The update component of a program run from an AppImage. It reads the signed feed (every
// 24 hours when automatic checks are on, and whenever the user asks), downloads a newer
// build beside the AppImage, verifies it, and installs it by renaming it over the AppImage
// when the application quits or at once on request. Nothing that is unsigned, wrongly
// signed, incomplete, or not newer than the running build is ever installed. Main thread
// only.
class AppImageUpdater final : public SoftwareUpdater {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds checkInterval = std::chrono::hours(24);
    // The schedule looks at the wall clock at least this often, so a computer that slept
    // through the due time checks soon after it wakes.
    static constexpr std::chrono::milliseconds scheduleGranularity = std::chrono::hours(1);
    static constexpr int feedTimeout = 30000;

    enum class State { idle, checking, waiting, downloading, readyToInstall };

    using Configuration = AppImageUpdaterConfiguration;

    AppImageUpdater(Configuration configuration, UpdatePreferences &preferences, UpdaterDelegate &delegate,
        std::unique_ptr<UpdateUserDriver> driver, QObject *parent = nullptr);
    ~AppImageUpdater() override;

    bool automaticallyChecksForUpdates() const override;
    void setAutomaticallyChecksForUpdates(bool value) override;
    bool automaticallyDownloadsUpdates() const override;
    void setAutomaticallyDownloadsUpdates(bool value) override;
    std::optional<QDateTime> lastUpdateCheckDate() const override;
    void checkForUpdates() override;

    // Removes downloads a crash left behind and starts the schedule.
    void start();
    // What the schedule runs: outcomes are only logged, a found update goes to the delegate.
    void checkInBackground();
    // Replaces the AppImage with the verified download; true when it was replaced. Runs by
    // itself when the application quits.
    bool installPendingUpdate();
    // Installs the verified download, relaunches the AppImage and quits.
    void installNow();

    State state() const { return m_state; }
    static std::chrono::milliseconds delayUntilNextCheck(
        const std::optional<QDateTime> &lastCheck, const QDateTime &now);

Q_SIGNALS:
    void stateChanged(AppImageUpdater::State state);

private:
    void beginCheck();
    void readFeedChunk();
    void feedFinished();
    void handleFeed(const UpdateFeed &feed);
    void presentUpdate();
    void beginDownload();
    void downloadSucceeded();
    void cancelDownload();
    void dropDownload();
    void fail(UpdateError error);
    void endSession();
    void setState(State state);
    void recordCheck();
    void reschedule();
    void scheduleFired();
    void removeLeftoverDownloads() const;

    Configuration m_configuration;
    UpdatePreferences &m_preferences;
    UpdaterDelegate &m_delegate;
    std::unique_ptr<UpdateUserDriver> m_driver;
    QNetworkAccessManager m_network;
    QTimer m_schedule;
    State m_state = State::idle;
    // The user asked for this session's outcome, so it is shown to them.
    bool m_userFocused = false;
    QPointer<QNetworkReply> m_feedReply;
    QByteArray m_feedBody;
    bool m_feedTooLarge = false;
    std::optional<UpdateFeed> m_found;
    std::unique_ptr<UpdateDownload> m_download;
    QString m_pendingFile;
};
