#pragma once

#include "platform/alerts/AlertPresenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class AppController;
class DataDirectoryLock;
class MainMenu;
class QApplication;
class QMessageBox;
class SingleInstance;
class TerminationSignal;

// Carries out the launch once the event loop runs, and the one way out: the Quit button,
// SIGTERM, SIGINT, SIGHUP and the end of the session all end in applicationWillTerminate(),
// which saves what is pending and marks this launch as finished. Main thread only.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // Set by a unit-test host; the launch then builds nothing.
    static constexpr const char *testHarnessMarker = "XCTestConfigurationFilePath";
    // The exit code of a launch that could not start (the store's failure alert quits
    // normally, as its Quit button says).
    static constexpr int cannotStartExitCode = 1;

    // Why a launch stops before it opens the notes. Each is logged and told in an alert.
    enum class StartFailure {
        noHomeFolder,
        otherCopyNotAnswering,
        otherCopyUsesTheNotes,
        dataFolderNotLockable
    };
    static QString message(StartFailure failure);

    explicit AppDelegate(std::unique_ptr<AlertPresenter> alerts = nullptr, QObject *parent = nullptr);
    ~AppDelegate() override;

    // Settles what must be decided before the application object exists.
    static void prepareProcess();
    // Makes the application a tray application, runs the launch from its event loop and
    // returns the loop's exit code: 0 after a quit, cannotStartExitCode when it refused to start.
    int run(QApplication &application);

    void applicationDidFinishLaunching();
    // Saves every pending edit and the store, then marks this launch as finished. Safe to
    // call more than once.
    void applicationWillTerminate();
    // Closing the last window never quits: the tray icon stays.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }

    AppController *controller() const { return m_controller.get(); }
    MainMenu *mainMenu() const { return m_mainMenu.get(); }

    // The main menu's own items; each does nothing until the launch has built the controller,
    // except About.
    void newNote();
    void showSettings();
    void showAbout();
    void hideApplication();

    static bool isRunningTests();
    // Logs the time since the kernel started the process, when it is known.
    static void logLaunchDuration();

private:
    bool lockDataDirectory(const QString &dataDirectory);
    void refuseToStart(StartFailure failure, const QString &details = {});
    void installTerminationHandler();
    void storeOpenFailed(const QString &description);
    void presentStoreOpenFailure(const QString &description);
    void terminate();
    [[noreturn]] void endProcess(int exitCode);
    void buildMainMenu();

    std::unique_ptr<AlertPresenter> m_alerts;
    std::unique_ptr<MainMenu> m_mainMenu;
    QPointer<QMessageBox> m_about;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<DataDirectoryLock> m_dataDirectoryLock;
    std::unique_ptr<TerminationSignal> m_terminationSignal;
    std::unique_ptr<AppController> m_controller;
    bool m_terminating = false;
};
