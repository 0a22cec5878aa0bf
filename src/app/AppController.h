#pragma once

#include "editor/EditorPasteboard.h"
#include "foundation/Timestamp.h"
#include "privacy/PrivacyHost.h"
#include "reminders/RemindersSync.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsTab.h"
#include "tray/TrayHost.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AccessibilityTrust;
class AlertPresenter;
class AppSettings;
class NotesAppSync;
class CloudSync;
class ContinuousClockTimer;
class CopyKeystroke;
class Diagnostics;
class GlobalHotkeys;
class GlobalHotkeyShortcuts;
class HotkeyController;
class HotkeyPreferences;
class KeyGrabber;
class LaunchGuard;
class LoginItem;
class Note;
class NoteStore;
class NoteWindowManager;
class OnboardingWindowController;
class Pasteboard;
class PrivacyCheckModel;
class QAction;
class QWidget;
class SelectionCapture;
class ServicesProvider;
class SettingsWindowController;
class StatusItemController;
class UpdateController;
class WindowSystem;
struct NoteDocument;

// The service container: builds every service in a fixed order, owns them for the life of
// the process, starts them in a fixed order, and carries the application-level actions.
// The services are handed the store and the settings directly. Main thread only.
class AppController final : public QObject, public TrayHost, public SettingsHost, public PrivacyHost {
    Q_OBJECT
public:
    static constexpr double trashRetention = 2592000; // 30 days, in seconds
    static constexpr std::chrono::milliseconds standardPurgeInterval = std::chrono::hours(24);
    static constexpr double welcomeNoteCreatedAt = 1700000000; // 2023-11-14 22:13:20 UTC
    static constexpr int notesAppEventTimeout = 8;
    static constexpr double notesAppWatchdog = 12.0;

    struct Options {
        // Notes outside the default data directory never reach the user's real reminders.
        bool usesDefaultLocation = true;
        std::chrono::milliseconds purgeInterval = standardPurgeInterval;
        // The process-wide diagnostics log when none is given.
        Diagnostics *diagnostics = nullptr;
        // What the purges take as the current time.
        std::function<Timestamp()> now = &Timestamp::now;
        // Message boxes when none is given.
        AlertPresenter *alerts = nullptr;
        // The desktop's key grabs, clipboard and synthetic Copy when none is given.
        KeyGrabber *keyGrabber = nullptr;
        Pasteboard *pasteboard = nullptr;
        CopyKeystroke *copyKeystroke = nullptr;
        // The pointer in global coordinates (y up); the cursor's position when none is given.
        std::function<QPointF()> mouseLocation;
        // The system beep when none is given.
        std::function<void()> beep;
        // The user's autostart entry when none is given.
        LoginItem *loginItem = nullptr;
        // The desktop's window system when none is given.
        WindowSystem *windowSystem = nullptr;
    };

    AppController(std::unique_ptr<AppSettings> settings, std::unique_ptr<NoteStore> store,
        const QString &dataDirectory, std::unique_ptr<LaunchGuard> launchGuard, Options options);
    ~AppController() override;

    // Starts the services; the tray icon, when the launch has already shown it, is taken over.
    void start(std::unique_ptr<QSystemTrayIcon> shownIcon = nullptr);

    AppSettings &settings() const override { return *m_settings; }
    NoteWindowManager &windowManager() const override { return *m_windowManager; }
    UpdateController &updates() const override { return *m_updates; }
    LoginItem &loginItem() const override { return *m_options.loginItem; }
    HotkeyShortcuts &hotkeys() const override;
    AccessibilityTrust &accessibilityTrust() const override { return *m_accessibilityTrust; }
    NoteStore &store() const override { return *m_store; }
    QString dataDirectory() const { return m_dataDirectory; }
    PrivacyCheckModel &privacyCheck() const override { return *m_privacyCheck; }
    PrivacyHost &privacyHost() override { return *this; }
    void applySharingType() override;
    std::optional<QString> toggleNotesShortcutText() const override;
    void observeToggleNotesShortcut(QObject *context, std::function<void()> changed) override;
    void openSettings() override { showSettings(); }
    CloudSync &cloudSync() const override { return *m_cloudSync; }
    std::optional<QUrl> diagnosticsLogURL() const override;
    RemindersSync &remindersSync() const override { return *m_remindersSync; }
    NotesAppSync &notesApp() const override { return *m_notesApp; }
    LaunchGuard &launchGuard() const { return *m_launchGuard; }
    GlobalHotkeys &globalHotkeys() const { return *m_globalHotkeys; }
    StatusItemController *statusItem() const { return m_statusItem.get(); }
    HotkeyController *hotkeyController() const { return m_hotkeys.get(); }
    ServicesProvider *servicesProvider() const { return m_servicesProvider.get(); }
    SettingsWindowController *settingsWindow() const { return m_settingsWindow.get(); }
    OnboardingWindowController *onboardingWindow() const { return m_onboardingWindow.get(); }
    ContinuousClockTimer *purgeTimer() const { return m_purgeTimer; }

    // True while cloud, Reminders and the notes app sync are held back after repeated
    // unexpected quits.
    bool syncingIsPaused() const { return m_syncingIsPaused; }
    // Clears the pause and starts the three syncs (the user turned syncing back on).
    void resumeSyncing();
    // Ends what would outlive the process or leave files behind when it ends without taking its
    // objects down: a privacy check's capture tool, an update being fetched; sees the answers
    // to D-Bus calls and the store's writes out. The last call before the process ends.
    void endOperationsBeforeExit();

    // The welcome note: the same note on every installation.
    static QUuid welcomeNoteID();
    // The id of the n-th block (from 1); a random id when n has more than one digit.
    static QUuid welcomeBlockID(int n);
    static NoteDocument makeWelcomeDocument();
    void createWelcomeNote();
    // The welcome note when it exists and is not in Recently Deleted.
    std::shared_ptr<Note> welcomeNote() const override;

    // How the integrations create notes: no position, next colour, no focus.
    std::shared_ptr<Note> createIntegrationNote(const NoteDocument &document);
    // The integration items of a note's menu: Reminders, a separator, the notes app. The
    // actions belong to `parent`.
    QList<QAction *> integrationMenuItems(const Note &note, QObject *parent) const;
    // Purges the notes that have been in Recently Deleted for 30 days.
    void purgeExpiredTrash();

    // Make notes of task lists; the results are presented when the work is done.
    void bringInRemindersList(const QString &listID) override;
    void bringInAllRemindersLists() override;
    void presentBringInResults(const QList<RemindersSync::BringInResult> &results);
    // Connects to the task lists, and says so when they cannot be reached.
    void connectReminders() override;
    // An alert with one "OK" button, after which the keyboard goes back to where it was.
    void showInfoAlert(const QString &title, const QString &message);
    // After a modal alert: the keyboard goes back to the window of this application that had
    // it when the alert was asked for, else to the window of another application that had it.
    void giveBackKeyboard(const QPointer<QWidget> &cameFrom);
    // Closes the popover when it is shown, then opens the import from the notes app.
    void openNotesAppImport() override;

    // Purges every note in Recently Deleted, most recently trashed first, each saved and
    // announced on its own.
    void emptyRecentlyDeleted() override;

    // What the popover asks of the note windows.
    void showNote(Note &note) override;
    void deleteNote(Note &note) override;
    void setNotesHidden(bool hidden) override;
    void setClickThroughAll(bool on) override;
    // Asks the cloud account again (after the sync switch changed); returns at once.
    void refreshCloudAccount() override;

    void showSettings(std::optional<SettingsTab> tab = std::nullopt);
    void showOnboarding();
    // What a second launch asks for: the notes in view and the popover, so that every note is
    // one click away.
    void showPopover();

    // Asks the cloud account again; `done` runs once it has answered.
    void refreshCloudAccount(std::function<void()> done);
    // A note of the selected text of the application in front (copied for it when the user
    // allows that and synthetic keys can be posted), else of the text on the clipboard, read
    // as a plain paste reads it; a beep when there is none, and the paste's alert when there is
    // too much.
    void newNoteFromSelection();
    // A note of `text` without its surrounding white space, below and right of the pointer,
    // leaving the keyboard where it is; a beep when nothing is left.
    void createNoteFromText(const QString &text);
    // The same for texts handed over together, in one save, one note being as above; the texts
    // are read into notes on another thread, and `stored` runs once the notes are stored.
    void createNotesFromTexts(const QStringList &texts, std::function<void()> stored);
    // Hides every window of the application until the user next reaches it (the tray icon, a
    // hotkey that shows notes, a new note): a hiding that lasts this session only, unlike the
    // notes-hidden switch.
    void hideApplication();
    QPointF mouseLocation() const;
    void beep() const;

private:
    // Where a note of handed-over text goes: below and right of the pointer.
    QPointF besidePointer() const;
    // A note of text read from the clipboard, a beep without text, or why it is not taken.
    void createNoteFromCopy(const EditorPasteboard::Text &read);
    // Brings back the windows that hideApplication() took away.
    void applicationDidUnhide();
    void startSyncs();
    void setUpHotkeysAndCapture();
    void startHotkeysAndServices();

    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<NoteStore> m_store;
    QString m_dataDirectory;
    Options m_options;
    std::unique_ptr<UpdateController> m_updates;
    std::unique_ptr<NoteWindowManager> m_windowManager;
    std::unique_ptr<PrivacyCheckModel> m_privacyCheck;
    std::unique_ptr<CloudSync> m_cloudSync;
    std::unique_ptr<RemindersSync> m_remindersSync;
    std::unique_ptr<NotesAppSync> m_notesApp;
    std::unique_ptr<LaunchGuard> m_launchGuard;
    std::unique_ptr<AlertPresenter> m_ownAlerts;
    std::unique_ptr<LoginItem> m_ownLoginItem;
    std::unique_ptr<AccessibilityTrust> m_accessibilityTrust;
    std::unique_ptr<GlobalHotkeyShortcuts> m_hotkeyShortcuts;
    bool m_syncingIsPaused = false;
    std::unique_ptr<HotkeyPreferences> m_hotkeyPreferences;
    std::unique_ptr<KeyGrabber> m_ownKeyGrabber;
    std::unique_ptr<Pasteboard> m_ownPasteboard;
    std::unique_ptr<CopyKeystroke> m_ownCopyKeystroke;
    std::unique_ptr<GlobalHotkeys> m_globalHotkeys;
    std::unique_ptr<SelectionCapture> m_selectionCapture;
    std::unique_ptr<StatusItemController> m_statusItem;
    std::unique_ptr<HotkeyController> m_hotkeys;
    std::unique_ptr<ServicesProvider> m_servicesProvider;
    std::unique_ptr<SettingsWindowController> m_settingsWindow;
    std::unique_ptr<OnboardingWindowController> m_onboardingWindow;
    ContinuousClockTimer *m_purgeTimer = nullptr;
    QList<QPointer<QWidget>> m_hiddenWindows;
};
