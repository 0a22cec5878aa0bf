/*
 * Carries the process from an empty event loop to running notes and back out again. A launch
 * passes a row of gates (home folder, single instance, move of the application, store path, folder
 * lock, opening of the store), and each one can end it before an AppController exists. After that
 * the controller does the work, and the menu actions here forward to it. A quit sets
 * m_terminating, leaves the event loop, saves what is pending and ends the process without running
 * destructors. Code that runs in both phases therefore has to allow for a null m_controller.
 */
#include "app/AppDelegate.h"

#include "app/AppController.h"
#include "app/AppMover.h"
#include "app/MainMenu.h"
#include "foundation/Log.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/alerts/MessageBoxAlertPresenter.h"
#include "platform/instance/DataDirectoryLock.h"
#include "platform/instance/SingleInstance.h"
#include "platform/process/FileCreationMask.h"
#include "platform/process/ProcessStartTime.h"
#include "platform/session/DisplayPlatform.h"
#include "platform/session/UserFolders.h"
#include "platform/signals/TerminationSignal.h"
#include "platform/update/UpdatePreferences.h"
#include "reminders/RemindersSync.h"
#include "settings/HotkeyShortcuts.h"
#include "shell/AppSettings.h"
#include "shell/AppVersion.h"
#include "shell/EnglishPluralForms.h"
#include "shell/LaunchEnvironment.h"
#include "shell/LaunchGuard.h"
#include "sync/CloudAccountSettings.h"
#include "tray/StatusItemController.h"
#include "windows/NoteWindowManager.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

// Every key that some part of the application keeps in the user defaults.
QStringList preferenceKeys()
{
    // The result is handed to setKnownKeys() at launch, so a preference added elsewhere has to be
    // added here or to one of the two lists this starts from.
    QStringList keys = AppSettings::keys() + HotkeyShortcuts::allNames();
    for (const char *key : {LaunchGuard::counterKey, AppMover::doNotAskKey,
             CloudAccountSettings::serverAddressKey, CloudAccountSettings::userNameKey,
             UpdatePreferences::automaticChecksKey, UpdatePreferences::automaticDownloadsKey,
             UpdatePreferences::lastCheckKey, RemindersSync::accessAllowedKey})
        keys.append(QString::fromLatin1(key));
    return keys;
}

} // namespace

// Without a presenter, message boxes are used. m_alerts is thus never null after construction, and
// the launch code dereferences it without a check.
AppDelegate::AppDelegate(std::unique_ptr<AlertPresenter> alerts, QObject *parent)
    : QObject(parent)
    , m_alerts(alerts ? std::move(alerts) : std::make_unique<MessageBoxAlertPresenter>())
{ }

AppDelegate::~AppDelegate()
{
    // The About box has no parent, so one that is still open has to be deleted here.
    delete m_about;
}

// Has to run before the QApplication is built, because Qt picks its platform at that moment. The
// mask comes first, as it affects only files created after it is set.
void AppDelegate::prepareProcess()
{
    restrictFileCreationMask();
    DisplayPlatform::applyBeforeApplication();
    UserFolders::applyBeforeApplication();
}

// Fixed English text for the log. What the user reads is translated and chosen separately in
// refuseToStart(), so a new failure needs an entry in both.
QString AppDelegate::message(StartFailure failure)
{
    switch (failure) {
    case StartFailure::noHomeFolder:
        return QStringLiteral("No home folder: HOME is unset, not absolute or not a folder");
    case StartFailure::otherCopyNotAnswering:
        return QStringLiteral("Another copy of Lumivane runs in this session but does not answer");
    case StartFailure::otherCopyUsesTheNotes:
        return QStringLiteral("Another copy of Lumivane is using the data folder");
    case StartFailure::dataFolderNotLockable:
        return QStringLiteral("The data folder cannot be locked");
    }
    // The switch has no default, which lets the compiler warn about an enumerator without a case.
    // This return serves values outside the enumeration.
    return {};
}

int AppDelegate::run(QApplication &application)
{
    QApplication::setApplicationName(QStringLiteral("Lumivane"));
    // The display name follows the application name; set on its own, Qt would append it to
    // every window title ("Lumivane Settings — Lumivane").
    QApplication::setDesktopFileName(QStringLiteral("com.lumivane.app"));
    application.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    QCoreApplication::installTranslator(new EnglishPluralForms(&application));

    // This and the connection below can both fire during one session end, so the handler has to
    // bear being called more than once.
    connect(&application, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    // The session is ending: the process may be killed without another word.
    connect(&application, &QGuiApplication::commitDataRequest, this, &AppDelegate::applicationWillTerminate);

    // The zero timer fires once exec() is running. Called directly, the launch could not end
    // itself, because QCoreApplication::exit() has no effect before the event loop has started.
    QTimer::singleShot(0, this, &AppDelegate::applicationDidFinishLaunching);
    const int exitCode = application.exec();
    // A launch that stopped at one of its gates has no controller and returns normally, with its
    // objects taken down in the usual way.
    if (m_controller)
        endProcess(exitCode);
    return exitCode;
}

// Every edit is saved once the event loop is over (applicationWillTerminate). Taken down one by
// one, thousands of note windows would cost a round trip to the X server each, seconds in all;
// the server drops them with the connection when the process ends.
void AppDelegate::endProcess(int exitCode)
{
    // Comes first because it needs the controller working, and _Exit() below runs no destructor
    // that could make up for it.
    m_controller->endOperationsBeforeExit();
    // _Exit() does not promise to write out buffered stdio output, so every open output stream is
    // flushed by hand.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

bool AppDelegate::isRunningTests()
{
    // Only the presence of the variable counts: set to "0" or to nothing, it still marks a test
    // run.
    return qEnvironmentVariableIsSet(testHarnessMarker);
}

void AppDelegate::logLaunchDuration()
{
    if (const auto seconds = secondsSinceProcessStart())
        Log::launchFinished(*seconds);
}

// Each failed gate returns at once, so whatever follows may rely on what came before. The order
// keeps files out of reach until ownership is settled: the bus name is claimed before the
// preferences are handed out, and the folder is locked before the store is opened.
void AppDelegate::applicationDidFinishLaunching()
{
    // Under tests the event loop keeps running with no controller, and the tests build what they
    // need.
    if (isRunningTests())
        return;

    if (!UserFolders::homeFolder(QProcessEnvironment::systemEnvironment())) {
        refuseToStart(StartFailure::noHomeFolder, qEnvironmentVariable("HOME"));
        return;
    }

    // A second copy in this session hands over to the first before it touches any file.
    m_instance = std::make_unique<SingleInstance>();
    // Only a primary claim goes on. When the other copy has shown itself, the user got what was
    // asked for, so this process ends with 0 and no alert. A silent copy is reported as a failure.
    switch (m_instance->claimBusName()) {
    case SingleInstance::Claim::primary:
        break;
    case SingleInstance::Claim::anotherShown:
        qCInfo(Log::app, "Lumivane is already running in this session: asked it to show itself");
        QCoreApplication::exit(0);
        return;
    case SingleInstance::Claim::anotherNotAnswering:
        refuseToStart(StartFailure::otherCopyNotAnswering);
        return;
    }

    const LaunchEnvironment &environment = LaunchEnvironment::current();
    environment.defaults().setKnownKeys(preferenceKeys());
    // A true result means this process is not the one to continue. It ends with no controller
    // built, so applicationWillTerminate() has nothing to save.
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
    // The lock is for the folder that holds the store, not for the file: a store at /data/notes.db
    // gives /data.
    const QString dataDirectory = QFileInfo(*storePath).path();
    // Taken before NoteStore::open(), so that two processes do not work on the same notes. On
    // failure lockDataDirectory() has already told the user and asked for the exit, so returning
    // is enough.
    if (!lockDataDirectory(dataDirectory))
        return;
    // The icon is what the user looks for first: in the tray before the notes are read.
    std::unique_ptr<QSystemTrayIcon> trayIcon = StatusItemController::showIcon(settings->notesHidden());
    // If this fails, the return also destroys the local trayIcon, and the icon shown a moment ago
    // goes away with it.
    std::unique_ptr<NoteStore> store = NoteStore::open(*storePath, &error);
    if (!store) {
        storeOpenFailed(error.description());
        return;
    }

    // Set up before the controller exists, so that a termination signal during the rest of the
    // launch ends through terminate() and the saving that follows it.
    installTerminationHandler();

    auto guard = std::make_unique<LaunchGuard>(environment.defaults(), *m_alerts);
    AppController::Options options;
    options.usesDefaultLocation = environment.usesDefaultLocation();
    // Takes over the settings, the store and the guard. The local pointers are empty from here on,
    // so later steps go through m_controller.
    m_controller = std::make_unique<AppController>(
        std::move(settings), std::move(store), dataDirectory, std::move(guard), options);
    m_controller->start(std::move(trayIcon));
    // The menu's items reach a window as it first becomes active, which the notes just opened
    // are not: the menu waits until they are open.
    buildMainMenu();
    connect(
        m_instance.get(), &SingleInstance::showRequested, m_controller.get(), &AppController::showPopover);

    logLaunchDuration();

    // Onboarding is opened before the syncing question below, which holds this method until it is
    // answered.
    if (!m_controller->settings().onboardingCompleted())
        m_controller->showOnboarding();

    if (m_controller->syncingIsPaused()) {
        // Noted before the question opens, because the alert itself becomes the active window. The
        // guarded pointer copes with that window being closed in the meantime.
        const QPointer<QWidget> cameFrom = QApplication::activeWindow();
        const bool turnOn = m_controller->launchGuard().askTurnSyncingOn();
        // Events are still handled while the question is open, so a quit can arrive then and set
        // m_terminating. The keyboard is not moved about in a process that is ending.
        if (!m_terminating)
            m_controller->giveBackKeyboard(cameFrom);
        // An alert closed by a quit request is no answer.
        if (turnOn && !m_terminating) {
            qCInfo(Log::app, "Syncing turned on from the safe-mode question");
            m_controller->resumeSyncing();
        } else {
            qCInfo(Log::app, "Syncing stays paused for this launch");
        }
    }
}

void AppDelegate::applicationWillTerminate()
{
    // Set here as well as in terminate(), because a quit or a session end can reach this handler
    // without going through that method.
    m_terminating = true;
    if (!m_controller)
        return;
    // The saves come before the normal quit is recorded, so a process that dies while saving does
    // not count as having quit normally. The launch guard needs that difference to notice repeated
    // unexpected quits.
    m_controller->windowManager().flushPendingSaves();
    m_controller->launchGuard().recordNormalQuit();
}

// Reads the status item from the controller, so it needs m_controller to be set. The actions call
// the methods of this class, which check for the controller when they are used.
void AppDelegate::buildMainMenu()
{
    MainMenu::Targets targets;
    targets.showAbout = [this] { showAbout(); };
    targets.showSettings = [this] { showSettings(); };
    targets.hide = [this] { hideApplication(); };
    targets.quit = [this] { terminate(); };
    targets.newNote = [this] { newNote(); };
    m_mainMenu = std::make_unique<MainMenu>(std::move(targets));
    // The lambda holds a plain pointer to the menu. Replacing m_mainMenu later means setting these
    // actions again, or the tray would use a deleted object.
    if (StatusItemController *statusItem = m_controller->statusItem())
        statusItem->setContextActions([menu = m_mainMenu.get()] { return menu->applicationItems(); });
}

void AppDelegate::newNote()
{
    // An empty document with no position given. The last argument is true, where notes made from
    // handed-over text pass false to leave the keyboard where it is.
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
        // Closing the box deletes it, so the next request builds a new one, while a request made
        // with the box open reuses it.
        m_about->setAttribute(Qt::WA_DeleteOnClose);
        m_about->setModal(false);
    }
    m_about->show();
    // A box that is already open may lie beneath other windows, where show() alone changes
    // nothing.
    m_about->raise();
    m_about->activateWindow();
}

bool AppDelegate::lockDataDirectory(const QString &dataDirectory)
{
    // Kept in a member because the lock has to last beyond this call, for as long as the notes are
    // in use.
    m_dataDirectoryLock = std::make_unique<DataDirectoryLock>();
    const auto error = m_dataDirectoryLock->lock(dataDirectory);
    if (!error)
        return true;
    // Holds the reason, the path and the system's error text. It goes to the log for both
    // failures, but the alert shows it only when the folder cannot be locked.
    const QString details
        = QStringLiteral("%1: %2 (%3)")
              .arg(DataDirectoryLock::message(*error), QDir::toNativeSeparators(m_dataDirectoryLock->path()),
                  m_dataDirectoryLock->systemErrorText());
    // A lock held by another process gets its own message, since the user can solve that by
    // quitting the other copy. Other errors count as a folder that cannot be locked.
    refuseToStart(*error == DataDirectoryLock::Error::heldByAnotherProcess
            ? StartFailure::otherCopyUsesTheNotes
            : StartFailure::dataFolderNotLockable,
        details);
    return false;
}

// Logs first, then shows the alert, then asks the event loop to end. The log line is thus written
// even if the alert stays open. The caller must still return, because exit() does not stop the
// code that is running.
void AppDelegate::refuseToStart(StartFailure failure, const QString &details)
{
    qCCritical(Log::app, "Not starting: %s%s", qUtf8Printable(message(failure)),
        qUtf8Printable(details.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(details)));

    Alert alert;
    alert.style = Alert::Style::critical;
    alert.buttons = {tr("Quit")};
    switch (failure) {
    case StartFailure::noHomeFolder:
        alert.messageText = tr("Lumivane cannot start");
        alert.informativeText
            = tr("No home folder was found, so there is no place to keep your notes. Set HOME "
                 "to your home folder, then open Lumivane again.");
        break;
    case StartFailure::otherCopyNotAnswering:
        alert.messageText = tr("Lumivane is already running");
        alert.informativeText = tr(
            "Another copy of Lumivane is running but does not answer. Quit it, then open Lumivane again.");
        break;
    case StartFailure::otherCopyUsesTheNotes:
        alert.messageText = tr("Lumivane is already running");
        alert.informativeText = tr("Another copy of Lumivane, perhaps in another login on this computer, is "
                                   "using your notes. Quit that copy, then open Lumivane again.");
        break;
    case StartFailure::dataFolderNotLockable:
        alert.messageText = tr("Lumivane cannot start");
        alert.informativeText = tr("Lumivane could not make sure that no other copy is using your notes. "
                                   "Details: ")
            + details;
        break;
    }
    m_alerts->present(alert);
    QCoreApplication::exit(cannotStartExitCode);
}

void AppDelegate::installTerminationHandler()
{
    m_terminationSignal = std::make_unique<TerminationSignal>();
    // Connected before the handler is installed, so that no signal arrives without a receiver. If
    // installing fails the launch goes on with only a warning in the log.
    connect(m_terminationSignal.get(), &TerminationSignal::received, this, &AppDelegate::terminate);
    if (const auto failure = m_terminationSignal->install())
        qCWarning(Log::app, "%s", qUtf8Printable(TerminationSignal::message(*failure)));
}

void AppDelegate::terminate()
{
    // exit() only asks the event loop to return. The flag tells code still waiting in an alert,
    // such as the syncing question, that its answer no longer counts.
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
    // Presented before terminate(), so the user can read the reason while the event loop is still
    // there to serve the alert.
    m_alerts->present(alert);
    terminate();
}
