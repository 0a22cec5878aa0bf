#include "app/AppDelegate.h"

#include "app/AppController.h"
#include "app/AppMover.h"
#include "app/MainMenu.h"
#include "foundation/Log.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/alerts/MessageBoxAlertPresenter.h"
#include "platform/instance/SingleInstance.h"
#include "platform/process/ProcessStartTime.h"
#include "platform/session/DisplayPlatform.h"
#include "platform/signals/TerminationSignal.h"
#include "shell/AppSettings.h"
#include "shell/AppVersion.h"
#include "shell/LaunchEnvironment.h"
#include "shell/LaunchGuard.h"
#include "windows/NoteWindowManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

AppDelegate::AppDelegate(std::unique_ptr<AlertPresenter> alerts, QObject *parent)
    : QObject(parent)
    , m_alerts(alerts ? std::move(alerts) : std::make_unique<MessageBoxAlertPresenter>())
{ }

AppDelegate::~AppDelegate()
{
    delete m_about;
}

void AppDelegate::prepareProcess()
{
    DisplayPlatform::applyBeforeApplication();
}

int AppDelegate::run(QApplication &application)
{
    QApplication::setApplicationName(QStringLiteral("Lumivane"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumivane"));
    QApplication::setDesktopFileName(QStringLiteral("com.lumivane.app"));
    application.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());

    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    // The session is ending: the process may be killed without another word.
    connect(&application, &QGuiApplication::commitDataRequest, this, &AppDelegate::applicationWillTerminate);

    QTimer::singleShot(0, this, &AppDelegate::applicationDidFinishLaunching);
    return application.exec();
}

bool AppDelegate::isRunningTests()
{
    return qEnvironmentVariableIsSet(testHarnessMarker);
}

void AppDelegate::logLaunchDuration()
{
    if (const auto seconds = secondsSinceProcessStart())
        Log::launchFinished(*seconds);
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (isRunningTests())
        return;

    // A second copy hands over to the first before it touches any file.
    m_instance = std::make_unique<SingleInstance>();
    if (m_instance->claimBusName() == SingleInstance::Claim::anotherIsRunning) {
        QCoreApplication::exit(0);
        return;
    }

    const LaunchEnvironment &environment = LaunchEnvironment::current();
    if (AppMover::moveToApplicationsIfNeeded(
            environment.defaults(), AppMover::Environment::current(*m_alerts))) {
        terminate();
        return;
    }
    auto settings = std::make_unique<AppSettings>(environment.defaults());

    StoreError error;
    const std::optional<QString> storePath = environment.storeURL(&error);
    if (!storePath) {
        storeOpenFailed(error.description());
        return;
    }
    const QString dataDirectory = QFileInfo(*storePath).path();
    if (!m_instance->ownsBusName()
        && m_instance->lockDataDirectory(dataDirectory) == SingleInstance::Claim::anotherIsRunning) {
        QCoreApplication::exit(0);
        return;
    }
    std::unique_ptr<NoteStore> store = NoteStore::open(*storePath, &error);
    if (!store) {
        storeOpenFailed(error.description());
        return;
    }

    buildMainMenu();
    installTerminationHandler();

    auto guard = std::make_unique<LaunchGuard>(environment.defaults(), *m_alerts);
    AppController::Options options;
    options.usesDefaultLocation = environment.usesDefaultLocation();
    m_controller = std::make_unique<AppController>(
        std::move(settings), std::move(store), dataDirectory, std::move(guard), options);
    m_controller->start();
    connect(
        m_instance.get(), &SingleInstance::showRequested, m_controller.get(), &AppController::showPopover);

    logLaunchDuration();

    if (!m_controller->settings().onboardingCompleted())
        m_controller->showOnboarding();

    if (m_controller->syncingIsPaused()) {
        const bool turnOn = m_controller->launchGuard().askTurnSyncingOn();
        // An alert closed by a quit request is no answer.
        if (turnOn && !m_terminating)
            m_controller->resumeSyncing();
    }
}

void AppDelegate::applicationWillTerminate()
{
    m_terminating = true;
    if (!m_controller)
        return;
    m_controller->windowManager().flushPendingSaves();
    m_controller->launchGuard().recordNormalQuit();
}

void AppDelegate::buildMainMenu()
{
    MainMenu::Targets targets;
    targets.showAbout = [this] { showAbout(); };
    targets.showSettings = [this] { showSettings(); };
    targets.hide = [this] { hideApplication(); };
    targets.quit = [this] { terminate(); };
    targets.newNote = [this] { newNote(); };
    m_mainMenu = std::make_unique<MainMenu>(std::move(targets));
}

void AppDelegate::newNote()
{
    if (m_controller)
        m_controller->windowManager().createNote(std::nullopt, NoteDocument(), std::nullopt, true);
}

void AppDelegate::showSettings()
{
    if (m_controller)
        m_controller->showSettings();
}

void AppDelegate::hideApplication()
{
    if (m_controller)
        m_controller->hideApplication();
}

void AppDelegate::showAbout()
{
    // One About window, not modal: the notes stay usable beside it.
    if (!m_about) {
        m_about = new QMessageBox(
            QMessageBox::NoIcon, tr("About Lumivane"), QStringLiteral("Lumivane"), QMessageBox::Ok);
        m_about->setInformativeText(tr("Version %1").arg(appVersionString()));
        m_about->setIconPixmap(QApplication::windowIcon().pixmap(64));
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setModal(false);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

void AppDelegate::installTerminationHandler()
{
    m_terminationSignal = std::make_unique<TerminationSignal>();
    connect(m_terminationSignal.get(), &TerminationSignal::received, this, &AppDelegate::terminate);
    if (const auto failure = m_terminationSignal->install())
        qCWarning(Log::app, "%s", qUtf8Printable(TerminationSignal::message(*failure)));
}

void AppDelegate::terminate()
{
    m_terminating = true;
    // exit() rather than quit(): a window that refuses to close must not keep the process
    // alive against SIGTERM.
    QCoreApplication::exit(0);
}

void AppDelegate::storeOpenFailed(const QString &description)
{
    Log::couldNotOpenStore(description);
    presentStoreOpenFailure(description);
}

void AppDelegate::presentStoreOpenFailure(const QString &description)
{
    Alert alert;
    alert.style = Alert::Style::critical;
    alert.messageText = tr("Lumivane could not open your notes");
    alert.informativeText
        = tr("The notes file could not be opened. Nothing has been deleted. Details: ") + description;
    alert.buttons = {tr("Quit")};
    m_alerts->present(alert);
    terminate();
}
