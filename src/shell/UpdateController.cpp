/*
 * Creates the updater in configure() and then answers its delegate calls. An update that was not
 * shown raises the waiting flag until it gets attention or the session ends. A downloaded one
 * leaves its install function here, and a timer checks once a minute whether the computer has been
 * idle long enough to run it.
 */
#include "shell/UpdateController.h"

#include "BuildInfo.h"
#include "foundation/Log.h"
#include "platform/alerts/MessageBoxAlertPresenter.h"
#include "platform/online/OnlineModule.h"
#include "platform/process/Relauncher.h"
#include "platform/update/StandardUpdateUserDriver.h"
#include "shell/DefaultsUpdatePreferences.h"

#include <QGuiApplication>
#include <gnu/libc-version.h>

namespace {

// The message boxes of the update component live as long as the process.
AlertPresenter &updateAlerts()
{
    static MessageBoxAlertPresenter alerts;
    return alerts;
}

} // namespace

// The preferences must be declared before the options in the class: members are initialised in
// that order, and the updater factory keeps a reference to them.
UpdateController::UpdateController(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_preferences(std::make_unique<DefaultsUpdatePreferences>(defaults))
    , m_options(standardOptions(*m_preferences))
{ }

UpdateController::UpdateController(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
{ }

// Defined here because the header only forward-declares the types its unique_ptr members own.
// Members go in reverse order, so the updater is destroyed before the preferences it was given.
UpdateController::~UpdateController() = default;

UpdateController::Options UpdateController::standardOptions(UpdatePreferences &preferences)
{
    Options options;
    options.signingKey = QString::fromUtf8(BuildInfo::updateSigningKey);
    // Asked only while an update waits to be installed, once the updater has loaded the module.
    options.idleSeconds = []() -> std::optional<double> {
        OnlineServices *online = OnlineModule::services();
        return online ? online->secondsSinceLastInput() : std::nullopt;
    };
    options.makeUpdater = [&preferences](UpdaterDelegate &delegate) -> std::unique_ptr<SoftwareUpdater> {
        const QString appImage = qEnvironmentVariable("APPIMAGE");
        // A null updater makes configure() report that updates come from the package manager; the
        // same happens below when the online module is not there.
        if (appImage.isEmpty())
            return nullptr;
        OnlineServices *online = OnlineModule::services();
        if (!online)
            return nullptr;
        AppImageUpdaterConfiguration configuration;
        configuration.feedURL = QUrl(QString::fromUtf8(BuildInfo::updateFeedURL));
        configuration.publicKey
            = online->updatePublicKey(QString::fromUtf8(BuildInfo::updateSigningKey)).value_or(QByteArray());
        configuration.appImagePath = appImage;
        configuration.currentVersion = QString::fromUtf8(BuildInfo::shortVersion);
        configuration.currentBuild = QByteArray(BuildInfo::buildNumber).toLongLong();
        configuration.systemVersion = QString::fromLatin1(gnu_get_libc_version());
        configuration.hasImmediateFocus
            = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
        configuration.relaunch = &Relauncher::relaunchAfterExit;
        // Queued, so the quit runs from the event loop after the caller has returned.
        configuration.quit
            = [] { QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection); };
        return online->makeAppImageUpdater(
            configuration, preferences, delegate, std::make_unique<StandardUpdateUserDriver>(updateAlerts()));
    };
    return options;
}

bool UpdateController::hasUpdateKey(const QString &key)
{
    // One character other than a blank or tab is enough: " \t" is no key, while a lone line break
    // counts as one.
    return std::any_of(key.begin(), key.end(), [](QChar c) { return c != u' ' && c != u'\t'; });
}

void UpdateController::configure()
{
    // Once an updater exists further calls do nothing; when none could be made, a later call tries
    // again.
    if (!hasUpdateKey() || m_controller)
        return;
    m_controller = m_options.makeUpdater ? m_options.makeUpdater(*this) : nullptr;
    if (!m_controller) {
        m_updatesComeFromPackageManager = true;
        return;
    }
    setIsConfigured(true);
}

void UpdateController::setIsConfigured(bool value)
{
    // Signals only a real change, so a binding that writes the same value back cannot loop.
    if (m_isConfigured == value)
        return;
    m_isConfigured = value;
    Q_EMIT isConfiguredChanged(value);
}

void UpdateController::setUpdateIsWaiting(bool value)
{
    if (m_updateIsWaiting == value)
        return;
    m_updateIsWaiting = value;
    Q_EMIT updateIsWaitingChanged(value);
}

void UpdateController::driverWillShowUpdate(bool handled)
{
    if (!handled)
        setUpdateIsWaiting(true);
}

void UpdateController::updateReceivedAttention()
{
    setUpdateIsWaiting(false);
}

void UpdateController::updateSessionWillFinish()
{
    setUpdateIsWaiting(false);
}

bool UpdateController::willInstallOnQuit(std::function<void()> installNow)
{
    m_installNow = std::move(installNow);
    startQuietTimer();
    return true;
}

void UpdateController::startQuietTimer()
{
    // A new install function restarts the minute. The old timer is released to deleteLater()
    // because this may be reached from its own signal, where deleting it at once would be unsafe.
    if (m_quietTimer) {
        m_quietTimer->stop();
        m_quietTimer.release()->deleteLater();
    }
    m_quietTimer = std::make_unique<QTimer>();
    m_quietTimer->setInterval(quietInterval);
    const QPointer<UpdateController> self(this);
    connect(m_quietTimer.get(), &QTimer::timeout, this, [self] {
        if (self)
            self->installIfIdle();
    });
    m_quietTimer->start();
}

void UpdateController::installIfIdle()
{
    // An unknown idle time counts as not idle. The check comes once a minute, so 599 idle seconds
    // at one tick means the install waits for the next, at about 659.
    const std::optional<double> idle = m_options.idleSeconds ? m_options.idleSeconds() : std::nullopt;
    if (!idle || *idle < idleSecondsBeforeInstall || !m_installNow)
        return;
    Log::installingUpdateWhileIdle();
    // Runs inside the timer's own signal.
    m_quietTimer->stop();
    // The timer is gone before the install function runs, so no further tick can start the install
    // a second time.
    m_quietTimer.release()->deleteLater();
    m_installNow();
}
