/*
 * Runs updates as a state machine: idle, checking, then waiting or downloading, readyToInstall,
 * and back to idle. The timer or the user starts a check, the feed is collected and read, and
 * handleFeed decides whether to show, download or hold what was found. m_found describes the
 * update from there until it is installed, dropped or fails, and m_pendingFile names the finished
 * download. m_userFocused decides whether outcomes reach the driver; it can turn true in
 * mid-session, so code reads it when an outcome arrives. Failures go through fail, which cleans up
 * before endSession returns to idle.
 */
#include "platform/update/AppImageUpdater.h"

#include "foundation/Log.h"
#include "platform/update/UpdateDownload.h"
#include "platform/update/UpdatePreferences.h"
#include "platform/update/UpdateUserDriver.h"
#include "platform/update/UpdaterDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTimeZone>
#include <cstdio>

namespace {

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

} // namespace

AppImageUpdater::AppImageUpdater(Configuration configuration, UpdatePreferences &preferences,
    UpdaterDelegate &delegate, std::unique_ptr<UpdateUserDriver> driver, QObject *parent)
    : SoftwareUpdater(parent)
    , m_configuration(std::move(configuration))
    , m_preferences(preferences)
    , m_delegate(delegate)
    , m_driver(std::move(driver))
{
    // Single shot, because each firing works out the next wait anew. Waits last up to an hour, so
    // a very coarse timer is exact enough.
    m_schedule.setSingleShot(true);
    m_schedule.setTimerType(Qt::VeryCoarseTimer);
    connect(&m_schedule, &QTimer::timeout, this, &AppImageUpdater::scheduleFired);
    // At quit the file is only replaced, without a relaunch. After installNow the state is already
    // idle, so this second call returns at once.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &AppImageUpdater::installPendingUpdate);
}

AppImageUpdater::~AppImageUpdater()
{
    // Disconnected first: abort() emits finished(), which would otherwise enter feedFinished
    // during destruction.
    if (m_feedReply) {
        m_feedReply->disconnect(this);
        m_feedReply->abort();
    }
    // A successful install has cleared the name, so this removes only a download that never went
    // in.
    if (!m_pendingFile.isEmpty())
        QFile::remove(m_pendingFile);
}

bool AppImageUpdater::automaticallyChecksForUpdates() const
{
    return m_preferences.flag(key(UpdatePreferences::automaticChecksKey)).value_or(true);
}

void AppImageUpdater::setAutomaticallyChecksForUpdates(bool value)
{
    m_preferences.setFlag(key(UpdatePreferences::automaticChecksKey), value);
    // Turning checks off stops the timer; turning them on with an overdue date starts it with no
    // delay.
    reschedule();
    Q_EMIT settingsChanged();
}

bool AppImageUpdater::automaticallyDownloadsUpdates() const
{
    // The stored download choice survives while checks are off and counts again once they are back
    // on.
    return automaticallyChecksForUpdates()
        && m_preferences.flag(key(UpdatePreferences::automaticDownloadsKey)).value_or(false);
}

void AppImageUpdater::setAutomaticallyDownloadsUpdates(bool value)
{
    m_preferences.setFlag(key(UpdatePreferences::automaticDownloadsKey), value);
    Q_EMIT settingsChanged();
}

std::optional<QDateTime> AppImageUpdater::lastUpdateCheckDate() const
{
    const auto seconds = m_preferences.number(key(UpdatePreferences::lastCheckKey));
    if (!seconds)
        return std::nullopt;
    // The preference holds seconds with a fraction, as recordCheck writes it: 1700000000.5 becomes
    // 1700000000500 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(*seconds * 1000.0), QTimeZone::utc());
}

void AppImageUpdater::checkForUpdates()
{
    // A request joins whatever session is running instead of starting a second one.
    switch (m_state) {
    case State::idle:
        m_userFocused = true;
        beginCheck();
        return;
    case State::checking:
        // The running check is kept; handleFeed and fail see the flag when it ends and show the
        // outcome.
        m_userFocused = true;
        return;
    case State::downloading:
        // A background download gets its progress display now. If the user was already following
        // it, the display exists and must not be opened twice.
        if (!m_userFocused) {
            m_userFocused = true;
            m_driver->downloadStarted([this] { cancelDownload(); });
        }
        return;
    case State::waiting:
    case State::readyToInstall:
        presentUpdate();
        return;
    }
}

void AppImageUpdater::start()
{
    removeLeftoverDownloads();
    reschedule();
}

void AppImageUpdater::checkInBackground()
{
    // Leaving early also protects m_userFocused, which belongs to the session under way.
    if (m_state != State::idle)
        return;
    m_userFocused = false;
    beginCheck();
}

void AppImageUpdater::beginCheck()
{
    if (m_configuration.publicKey.size() != 32) {
        fail(UpdateError::signingKeyInvalid);
        return;
    }
    if (!UpdateFeed::isAllowedAddress(m_configuration.feedURL)) {
        fail(UpdateError::insecureAddress);
        return;
    }
    setState(State::checking);
    m_feedBody.clear();
    m_feedTooLarge = false;
    m_feedReply = UpdateDownload::get(m_network, m_configuration.feedURL, feedTimeout);
    connect(m_feedReply, &QNetworkReply::readyRead, this, &AppImageUpdater::readFeedChunk);
    connect(m_feedReply, &QNetworkReply::finished, this, &AppImageUpdater::feedFinished);
}

void AppImageUpdater::readFeedChunk()
{
    if (m_feedTooLarge)
        return;
    m_feedBody += m_feedReply->readAll();
    if (m_feedBody.size() > UpdateFeed::maximumSize) {
        m_feedTooLarge = true;
        m_feedBody.clear();
        // abort() emits finished() before it returns, so feedFinished runs inside this call. The
        // flag must be set by then, or the error would read as an unreachable feed.
        m_feedReply->abort();
    }
}

void AppImageUpdater::feedFinished()
{
    // The member is cleared before anything below can start another check or end the session. The
    // reply is still emitting its signal, so it is deleted later.
    QNetworkReply *reply = m_feedReply;
    m_feedReply = nullptr;
    reply->deleteLater();
    if (!m_feedTooLarge)
        m_feedBody += reply->readAll();
    // Recorded before the outcome is known: a failed check counts too, and the next automatic one
    // waits the full interval.
    recordCheck();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The size is tested again because the last bytes were added after readFeedChunk's own test.
    if (m_feedTooLarge || m_feedBody.size() > UpdateFeed::maximumSize) {
        fail(UpdateError::feedTooLarge);
        return;
    }
    // Without an HTTP answer the status is invalid and converts to 0, which also fails here.
    if (reply->error() != QNetworkReply::NoError || status.toInt() != 200) {
        fail(UpdateError::feedUnreachable);
        return;
    }
    const auto read = UpdateFeed::read(m_feedBody, m_configuration.publicKey, m_configuration.feedURL);
    m_feedBody.clear();
    if (const auto *error = std::get_if<UpdateError>(&read)) {
        fail(*error);
        return;
    }
    handleFeed(std::get<UpdateFeed>(read));
}

void AppImageUpdater::handleFeed(const UpdateFeed &feed)
{
    // Build numbers decide, not version texts. With build 120 running, a feed offering 120 is up
    // to date and 121 goes on.
    if (feed.build <= m_configuration.currentBuild) {
        if (m_userFocused)
            m_driver->showUpToDate(m_configuration.currentVersion);
        endSession();
        return;
    }
    if (!feed.runsOn(m_configuration.systemVersion)) {
        fail(UpdateError::systemTooOld);
        return;
    }
    // The download address comes from the feed's content, so it has to pass the same rule as the
    // feed's own address.
    if (!UpdateFeed::isAllowedAddress(feed.url)) {
        fail(UpdateError::insecureAddress);
        return;
    }
    m_found = feed;
    if (m_userFocused) {
        setState(State::waiting);
        presentUpdate();
        return;
    }
    // Without gentle reminders the delegate is not asked and the update is shown.
    const bool shows = !m_delegate.allowsGentleReminders()
        || m_delegate.shouldDriverShowScheduledUpdate(m_configuration.hasImmediateFocus());
    m_delegate.driverWillShowUpdate(shows);
    if (shows) {
        setState(State::waiting);
        presentUpdate();
    } else if (automaticallyDownloadsUpdates()) {
        beginDownload();
    } else {
        // The update is held in m_found, and checkForUpdates presents it when the user asks.
        setState(State::waiting);
    }
}

void AppImageUpdater::presentUpdate()
{
    m_delegate.updateReceivedAttention();
    // Taken before the driver is called, so the wording and the branch taken afterwards agree.
    const bool downloaded = m_state == State::readyToInstall;
    const UpdateUserDriver::Choice choice = m_driver->showUpdateFound(
        {m_found->version, m_configuration.currentVersion, m_found->releaseNotes, downloaded});
    if (choice == UpdateUserDriver::Choice::install) {
        m_userFocused = true;
        if (downloaded)
            installNow();
        else
            beginDownload();
        return;
    }
    // Putting off a finished download keeps m_found, the file and readyToInstall, which is why
    // endSession is not used here. An update not yet downloaded is forgotten, and a later check
    // finds it again.
    m_userFocused = false;
    // A downloaded update still goes in when the application quits.
    if (!downloaded) {
        m_found.reset();
        setState(State::idle);
    }
    m_delegate.updateSessionWillFinish();
}

void AppImageUpdater::beginDownload()
{
    setState(State::downloading);
    // The download gets its own copy of the feed entry, so resetting m_found does not disturb it.
    // m_found must be set on entry.
    m_download = std::make_unique<UpdateDownload>(
        m_network, *m_found, m_configuration.publicKey, m_configuration.appImagePath);
    connect(m_download.get(), &UpdateDownload::progress, this, [this](qint64 received, qint64 total) {
        // Tested at each signal, so a download begun in the background reports progress once the
        // user asks about it.
        if (m_userFocused)
            m_driver->downloadProgress(received, total);
    });
    connect(m_download.get(), &UpdateDownload::succeeded, this, &AppImageUpdater::downloadSucceeded);
    connect(m_download.get(), &UpdateDownload::failed, this, &AppImageUpdater::fail);
    if (m_userFocused)
        m_driver->downloadStarted([this] { cancelDownload(); });
    m_download->start();
}

void AppImageUpdater::downloadSucceeded()
{
    // The file is taken before the download is dropped, because destroying the download deletes a
    // temporary file it still owns.
    m_pendingFile = m_download->takeFile();
    dropDownload();
    setState(State::readyToInstall);
    if (m_userFocused) {
        installNow();
        return;
    }
    // The delegate may hold the callback longer than this object lives; the guarded pointer then
    // makes it do nothing.
    const QPointer<AppImageUpdater> self(this);
    // Whether or not the application installs it earlier, it goes in at quit.
    m_delegate.willInstallOnQuit([self] {
        if (self)
            self->installNow();
    });
}

// Dropping comes before endSession, which clears the flag that dropDownload needs to close the
// progress display.
void AppImageUpdater::cancelDownload()
{
    dropDownload();
    m_found.reset();
    endSession();
}

void AppImageUpdater::dropDownload()
{
    if (!m_download)
        return;
    if (m_userFocused)
        m_driver->downloadFinished();
    // No late signal may reach the updater. The transfer itself stops when the deferred deletion
    // runs the destructor, which cancels it.
    m_download->disconnect(this);
    // Its signal may still be on the stack.
    m_download.release()->deleteLater();
}

bool AppImageUpdater::installPendingUpdate()
{
    // Quitting calls this in any state, so everything but a finished download is turned away.
    if (m_state != State::readyToInstall || !m_found || m_pendingFile.isEmpty())
        return false;
    // Checked again: the file sat on disk since the download.
    if (const auto problem = UpdateDownload::verify(m_pendingFile, *m_found, m_configuration.publicKey)) {
        fail(*problem);
        return false;
    }
    const QFileInfo target(m_configuration.appImagePath);
    // Links are resolved so that the rename replaces the real file and not a link to it. The
    // result is empty if the AppImage no longer exists.
    const QString targetPath = target.canonicalFilePath();
    // Permissions are set before the rename, so the new AppImage is executable the moment it takes
    // its place. std::rename replaces an existing file in one step, where QFile::rename refuses
    // to, and the running program keeps its old file open.
    if (targetPath.isEmpty()
        || !QFile::setPermissions(m_pendingFile, QFile::permissions(targetPath) | QFileDevice::ExeOwner)
        || std::rename(
               QFile::encodeName(m_pendingFile).constData(), QFile::encodeName(targetPath).constData())
            != 0) {
        fail(UpdateError::installFailed);
        return false;
    }
    // Cleared once the file has moved, since fail and the destructor remove whatever this names.
    m_pendingFile.clear();
    m_found.reset();
    endSession();
    return true;
}

void AppImageUpdater::installNow()
{
    if (!installPendingUpdate())
        return;
    // Relaunching comes before quitting, while this process can still start another. Either
    // function may be unset.
    if (m_configuration.relaunch)
        m_configuration.relaunch(m_configuration.appImagePath);
    if (m_configuration.quit)
        m_configuration.quit();
}

// The order matters: the progress display closes before the error appears, and endSession comes
// last because it clears m_userFocused. Background failures are only logged.
void AppImageUpdater::fail(UpdateError error)
{
    Log::updateFailed(message(error));
    dropDownload();
    if (!m_pendingFile.isEmpty()) {
        QFile::remove(m_pendingFile);
        m_pendingFile.clear();
    }
    m_found.reset();
    if (m_userFocused)
        m_driver->showError(error);
    endSession();
}

void AppImageUpdater::endSession()
{
    m_userFocused = false;
    setState(State::idle);
    m_delegate.updateSessionWillFinish();
}

void AppImageUpdater::setState(State state)
{
    // A failure before the feed request finds the state already idle and emits nothing.
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}

void AppImageUpdater::recordCheck()
{
    m_preferences.setNumber(key(UpdatePreferences::lastCheckKey),
        static_cast<double>(m_configuration.now().toMSecsSinceEpoch()) / 1000.0);
    reschedule();
    Q_EMIT settingsChanged();
}

std::chrono::milliseconds AppImageUpdater::delayUntilNextCheck(
    const std::optional<QDateTime> &lastCheck, const QDateTime &now)
{
    if (!lastCheck)
        return std::chrono::milliseconds(0);
    const qint64 elapsed = lastCheck->msecsTo(now);
    // A last check in the future means the clock was turned back: check now.
    if (elapsed < 0)
        return std::chrono::milliseconds(0);
    // Checked 5 hours ago gives 19 hours; checked 30 hours ago gives minus 6, raised to 0.
    return std::max(std::chrono::milliseconds(0), checkInterval - std::chrono::milliseconds(elapsed));
}

void AppImageUpdater::reschedule()
{
    if (!automaticallyChecksForUpdates()) {
        m_schedule.stop();
        return;
    }
    const auto delay = delayUntilNextCheck(lastUpdateCheckDate(), m_configuration.now());
    // With 19 hours left the timer runs for one hour, then scheduleFired measures again.
    m_schedule.start(std::min(delay, scheduleGranularity));
}

void AppImageUpdater::scheduleFired()
{
    const bool due = delayUntilNextCheck(lastUpdateCheckDate(), m_configuration.now()).count() == 0;
    if (due && m_state == State::idle) {
        // The finished check records its date and schedules the next one.
        checkInBackground();
        return;
    }
    // Due while a session is busy: reschedule would compute a zero delay and fire over and over,
    // so it waits an hour.
    if (due)
        m_schedule.start(scheduleGranularity);
    else
        reschedule();
}

void AppImageUpdater::removeLeftoverDownloads() const
{
    // For App.AppImage the wildcard is .App.AppImage.update-*, and the leading dot requires
    // QDir::Hidden. It would match a download in progress too, so this belongs before the first
    // check.
    const QFileInfo pattern(UpdateDownload::fileNamePattern(m_configuration.appImagePath));
    QDir directory = pattern.dir();
    const QString wildcard = pattern.fileName().replace(QStringLiteral("XXXXXX"), QStringLiteral("*"));
    for (const QString &name : directory.entryList({wildcard}, QDir::Files | QDir::Hidden | QDir::System))
        directory.remove(name);
}
