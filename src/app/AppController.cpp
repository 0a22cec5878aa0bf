/*
 * Builds and wires together the parts of the running application: settings, note store, note
 * windows, tray icon, the syncs with the cloud, task lists and the notes application, and their
 * alerts. The constructor creates the parts, start() sets them going, and
 * endOperationsBeforeExit() winds them down. Requests from the tray, menus and windows come in
 * through the small methods below and are passed to the part that does the work. Results that
 * arrive later come back through callbacks holding a QPointer to the controller, so a late answer
 * finds null once the controller is gone.
 */
#include "app/AppController.h"

#include "app/HotkeyController.h"
#include "app/SelectionCapture.h"
#include "foundation/Log.h"
#include "foundation/UuidText.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "notesapp/GnoteBridge.h"
#include "notesapp/NotesAppSync.h"
#include "platform/alerts/MessageBoxAlertPresenter.h"
#include "platform/clock/ContinuousClockTimer.h"
#include "platform/hotkeys/AccessibilityTrust.h"
#include "platform/hotkeys/CopyKeystroke.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/hotkeys/HotkeyPreferences.h"
#include "platform/hotkeys/KeyGrabber.h"
#include "platform/login/XdgAutostartLoginItem.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/services/ServicesProvider.h"
#include "platform/windowing/WindowSystem.h"
#include "privacy/PrivacyCheckModel.h"
#include "reminders/DisabledRemindersGateway.h"
#include "reminders/LazyRemindersGateway.h"
#include "reminders/RemindersGatewayModule.h"
#include "reminders/RemindersSync.h"
#include "settings/GlobalHotkeyShortcuts.h"
#include "settings/SettingsWindowController.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/LaunchGuard.h"
#include "shell/UpdateController.h"
#include "sync/CloudSync.h"
#include "tray/OnboardingWindowController.h"
#include "tray/StatusItemController.h"
#include "windows/NoteWindowManager.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

// The gateway is loaded through a callback handed to LazyRemindersGateway, not here. With any
// other data location the disabled gateway is used and the module is never loaded from here.
std::unique_ptr<RemindersGateway> makeRemindersGateway(bool usesDefaultLocation)
{
    if (usesDefaultLocation)
        return std::make_unique<LazyRemindersGateway>([] { return RemindersGatewayModule::load(); });
    return std::make_unique<DisabledRemindersGateway>();
}

} // namespace

// The initializers read m_settings, not the settings parameter, which has already been moved from.
// This relies on m_settings being declared before m_updates in the class, since members are
// initialized in declaration order.
AppController::AppController(std::unique_ptr<AppSettings> settings, std::unique_ptr<NoteStore> store,
    const QString &dataDirectory, std::unique_ptr<LaunchGuard> launchGuard, Options options)
    : m_settings(std::move(settings))
    , m_store(std::move(store))
    , m_dataDirectory(dataDirectory)
    , m_options(options)
    , m_updates(std::make_unique<UpdateController>(m_settings->defaults()))
    , m_launchGuard(std::move(launchGuard))
{
    // The options hold plain pointers. Whatever the caller left null is filled in here, before the
    // lines below dereference it. Objects passed in by the caller stay the caller's and must
    // outlive their use here.
    if (!m_options.diagnostics)
        m_options.diagnostics = &Diagnostics::shared();
    if (!m_options.alerts) {
        // The m_own members own only the defaults made here and stay null when the caller supplied
        // the object; the rest of the class goes through m_options and need not know which it was.
        m_ownAlerts = std::make_unique<MessageBoxAlertPresenter>();
        m_options.alerts = m_ownAlerts.get();
    }
    if (!m_options.loginItem) {
        m_ownLoginItem = std::make_unique<XdgAutostartLoginItem>();
        m_options.loginItem = m_ownLoginItem.get();
    }
    if (!m_options.windowSystem)
        m_options.windowSystem = &WindowSystem::current();

    m_privacyCheck = std::make_unique<PrivacyCheckModel>(
        *m_settings, PrivacyCheckModel::screenCapturePermissionPreflight());
    // Started before the window manager and the syncs are built, so that diagnostics are already
    // running for anything they have to report.
    m_options.diagnostics->start(m_dataDirectory);
    m_windowManager = std::make_unique<NoteWindowManager>(*m_store, *m_settings);
    connect(m_windowManager.get(), &NoteWindowManager::applicationUnhidden, this,
        &AppController::applicationDidUnhide);
    m_cloudSync = std::make_unique<CloudSync>(*m_store, *m_settings,
        QDir(m_dataDirectory).filePath(QString::fromLatin1(CloudSync::stateFileName)),
        CloudSync::defaultContainerIdentifier());
    m_remindersSync = std::make_unique<RemindersSync>(*m_store, *m_settings,
        makeRemindersGateway(m_options.usesDefaultLocation), *m_options.diagnostics, *m_options.alerts);
    m_notesApp = std::make_unique<NotesAppSync>(*m_store, *m_settings,
        std::make_unique<GnoteBridge>(QDBusConnection::sessionBus(), notesAppEventTimeout, notesAppWatchdog),
        m_options.alerts);
    setUpHotkeysAndCapture();
}

// Defined here because deleting what the unique_ptr members hold needs the complete types, which
// the includes above supply.
AppController::~AppController() = default;

void AppController::start(std::unique_ptr<QSystemTrayIcon> shownIcon)
{
    // Runs before the check for an empty store further down, so that check sees the trash as the
    // purge left it.
    purgeExpiredTrash();
    m_updates->configure();
    m_windowManager->start();

    // m_statusItem is null until this point, which is why the methods that can be called earlier
    // test it before use.
    m_statusItem = std::make_unique<StatusItemController>(*this, *m_options.windowSystem);
    m_statusItem->install(std::move(shownIcon));
    startHotkeysAndServices();

    // On the clock that counts sleep: a day spent asleep is a day of the wait, so a purge
    // due while the computer slept runs at wake.
    m_purgeTimer = new ContinuousClockTimer(this);
    connect(m_purgeTimer, &ContinuousClockTimer::timeout, this, [this] {
        // Restarted from its own handler, so each firing arranges the next. The restart comes
        // before the purge, so the time the purge takes does not delay the next wait.
        m_purgeTimer->start(m_options.purgeInterval);
        purgeExpiredTrash();
    });
    m_purgeTimer->start(m_options.purgeInterval);

    // The trash counts as well: someone who has deleted every note is not given the welcome note
    // again while the deleted ones are still there.
    if (m_store->notes().isEmpty() && m_store->deletedNotes().isEmpty())
        createWelcomeNote();

    const QPointer<AppController> self(this);
    const auto createNote = [self](const NoteDocument &document) {
        return self ? self->createIntegrationNote(document) : std::shared_ptr<Note>();
    };
    // Both syncs get their way of creating notes before startSyncs() can run, so a note they bring
    // in right at the start has somewhere to go.
    m_notesApp->setCreateNote(createNote);
    m_remindersSync->setCreateNote(createNote);

    // In safe mode the syncs are only held back: everything else starts as usual, and
    // resumeSyncing() starts them later.
    if (m_launchGuard->startsInSafeMode()) {
        m_syncingIsPaused = true;
        m_options.diagnostics->record(QStringLiteral("app"),
            QStringLiteral("starting with syncing paused after repeated unexpected quits"));
        Log::startingWithSyncingPaused();
    } else {
        m_syncingIsPaused = false;
        startSyncs();
    }

    m_launchGuard->scheduleReset();

    m_windowManager->setIntegrationMenuProvider([self](const Note &note, QObject *parent) {
        return self ? self->integrationMenuItems(note, parent) : QList<QAction *>();
    });
}

void AppController::startSyncs()
{
    m_cloudSync->start();
    m_remindersSync->start();
    m_notesApp->start();
}

// The order matters: the store finishes its writes before the services provider delivers its
// answers, so no caller is told of a note that is not yet in the file. m_updates is null
// afterwards, so start() must not be called again.
void AppController::endOperationsBeforeExit()
{
    m_privacyCheck->cancel();
    m_updates.reset();
    // A large note may still be on its way into the store file; its caller is answered once it
    // is in.
    m_store->waitForWrites();
    if (m_servicesProvider)
        m_servicesProvider->deliverAnswers();
}

void AppController::resumeSyncing()
{
    // Makes repeated calls harmless: the flag is cleared before the syncs start, so they are
    // started once per pause.
    if (!m_syncingIsPaused)
        return;
    m_syncingIsPaused = false;
    startSyncs();
}

// The id is fixed, so the welcome note can be found again by it in welcomeNote() without storing
// which note it was.
QUuid AppController::welcomeNoteID()
{
    static const QUuid id = QUuid::fromString(QStringLiteral("57454C43-4F4D-4500-8000-4C554D495641"));
    return id;
}

// The last group of a UUID has twelve digits and eleven are written out, so n must be a single
// digit: 3 gives an id ending in 000000000003. Text that does not parse falls back to a random id,
// and the block is then no longer the same from one call to the next.
QUuid AppController::welcomeBlockID(int n)
{
    const auto parsed = uuidFromText(QStringLiteral("57454C43-4F4D-4500-8000-00000000000%1").arg(n));
    return parsed ? *parsed : QUuid::createUuid();
}

NoteDocument AppController::makeWelcomeDocument()
{
    struct Line {
        BlockKind kind;
        const char *text;
        InlineStyle style;
    };
    // QT_TRANSLATE_NOOP only marks the texts for translation and leaves them in English; tr() in
    // the loop looks them up. Its context must stay "AppController" to match the one tr() uses in
    // this class.
    const Line lines[] = {
        {BlockKind::paragraph, QT_TRANSLATE_NOOP("AppController", "Welcome to Lumivane"),
            InlineStyle::bold()},
        {BlockKind::paragraph,
            QT_TRANSLATE_NOOP(
                "AppController", "This note floats above your other windows. Drag the top edge to move it."),
            InlineStyle()},
        {BlockKind::checklist, QT_TRANSLATE_NOOP("AppController", "Click here and type"), InlineStyle()},
        {BlockKind::checklist, QT_TRANSLATE_NOOP("AppController", "Double-click the top edge to collapse"),
            InlineStyle()},
        {BlockKind::checklist, QT_TRANSLATE_NOOP("AppController", "Use the tray icon for more notes"),
            InlineStyle()},
    };
    NoteDocument document;
    int position = 0;
    for (const Line &line : lines) {
        // Counted from 1, so the five lines get block ids ending in 1 to 5. Reordering the lines
        // therefore gives their ids to other texts.
        ++position;
        Block block;
        block.id = welcomeBlockID(position);
        block.kind = line.kind;
        const QString text = tr(line.text);
        // The title line keeps its run even when a translation leaves it empty.
        if (position == 1 || !text.isEmpty())
            block.runs.append(TextRun {text, line.style, std::nullopt});
        document.blocks.append(block);
    }
    return document;
}

void AppController::createWelcomeNote()
{
    const QUuid id = welcomeNoteID();
    if (id.isNull())
        return;
    // The ids and the creation time are constants, while the colour and opacity follow the current
    // settings and the text follows the language.
    auto note = std::make_shared<Note>(id, makeWelcomeDocument(), m_settings->defaultColor(),
        m_settings->defaultOpacity(), Timestamp(welcomeNoteCreatedAt));
    m_store->create(note, ChangeOrigin::app);
}

// Gives null when the welcome note is in the trash, just as when it does not exist.
std::shared_ptr<Note> AppController::welcomeNote() const
{
    const auto note = m_store->index().value(welcomeNoteID());
    return note && !note->isDeleted() ? note : nullptr;
}

std::shared_ptr<Note> AppController::createIntegrationNote(const NoteDocument &document)
{
    return m_windowManager->createNote(std::nullopt, document, std::nullopt, false);
}

QList<QAction *> AppController::integrationMenuItems(const Note &note, QObject *parent) const
{
    // Every action, the separator included, is created with the given parent, which deletes it;
    // the list only points to them.
    QList<QAction *> items = m_remindersSync->menuItemsForNote(note, parent);
    auto *separator = new QAction(parent);
    separator->setSeparator(true);
    items.append(separator);
    items.append(m_notesApp->menuItemsForNote(note, parent));
    return items;
}

std::optional<QUrl> AppController::diagnosticsLogURL() const
{
    const QUrl url = m_options.diagnostics->logURL();
    return url.isEmpty() ? std::nullopt : std::optional(url);
}

void AppController::purgeExpiredTrash()
{
    // The time comes from the options rather than the system clock directly, so a caller can
    // decide what counts as expired.
    m_store->purgeTrash(m_options.now(), trashRetention);
}

void AppController::bringInRemindersList(const QString &listID)
{
    if (m_statusItem)
        m_statusItem->closePopover();
    const QPointer<AppController> self(this);
    m_remindersSync->bringInList(listID, [self](const RemindersSync::BringInResult &result) {
        // The single result is wrapped in a list so that one list and all lists are presented by
        // the same code.
        if (self)
            self->presentBringInResults({result});
    });
}

void AppController::bringInAllRemindersLists()
{
    if (m_statusItem)
        m_statusItem->closePopover();
    const QPointer<AppController> self(this);
    m_remindersSync->bringInAllLists([self](const QList<RemindersSync::BringInResult> &results) {
        if (!self)
            return;
        if (results.isEmpty())
            self->showInfoAlert(
                tr("Nothing to bring in"), tr("Every task list with open tasks already has a note."));
        else
            self->presentBringInResults(results);
    });
}

// Brings the notes forward in order and stops at the first failure or refusal, so at most one
// alert is shown. With created, failed, created, the first note is raised, the alert appears, and
// the third is not raised; the icon update at the end is skipped too.
void AppController::presentBringInResults(const QList<RemindersSync::BringInResult> &results)
{
    using Kind = RemindersSync::BringInResult::Kind;
    for (const RemindersSync::BringInResult &result : results) {
        switch (result.kind) {
        case Kind::created:
        case Kind::alreadyLinked:
            // The note's window comes back with all the others.
            if (!m_windowManager->notesShown())
                m_windowManager->setNotesHidden(false);
            m_windowManager->orderFrontRegardless(result.noteID);
            break;
        case Kind::failed:
            showInfoAlert(tr("That list could not be brought in"), result.message);
            return;
        case Kind::accessDenied:
            m_remindersSync->showRemindersNotAllowedAlert();
            return;
        }
    }
    if (m_statusItem)
        m_statusItem->updateIcon();
}

void AppController::connectReminders()
{
    if (m_statusItem)
        m_statusItem->closePopover();
    const QPointer<AppController> self(this);
    // Being granted access needs no message, so only a refusal is shown.
    m_remindersSync->ensureAccess([self](bool granted) {
        if (self && !granted)
            self->m_remindersSync->showRemindersNotAllowedAlert();
    });
}

void AppController::showInfoAlert(const QString &title, const QString &message)
{
    // Noted before the alert appears, as the alert can become the active window itself. The
    // QPointer turns null if that window is destroyed in the meantime.
    const QPointer<QWidget> cameFrom = QApplication::activeWindow();
    Alert alert;
    alert.style = Alert::Style::informational;
    alert.messageText = title;
    alert.informativeText = message;
    alert.buttons = {tr("OK")};
    m_options.alerts->present(alert);
    giveBackKeyboard(cameFrom);
}

// Prefers the window the user came from. If it is gone or hidden, or none of the application's
// windows was active, the window system is asked to give the focus back.
void AppController::giveBackKeyboard(const QPointer<QWidget> &cameFrom)
{
    if (cameFrom && cameFrom->isVisible()) {
        cameFrom->activateWindow();
        return;
    }
    m_options.windowSystem->giveBackFocus();
}

void AppController::refreshCloudAccount()
{
    refreshCloudAccount(std::function<void()>());
}

void AppController::openNotesAppImport()
{
    if (m_statusItem)
        m_statusItem->closePopover();
    m_notesApp->showImportWindow();
}

void AppController::showSettings(std::optional<SettingsTab> tab)
{
    if (m_statusItem)
        m_statusItem->closePopover();
    // Built on first use and then kept, so later calls show the same window again.
    if (!m_settingsWindow)
        m_settingsWindow = std::make_unique<SettingsWindowController>(*this);
    m_settingsWindow->show(tab);
}

void AppController::applySharingType()
{
    m_windowManager->applySharingType();
    if (m_statusItem)
        m_statusItem->applySharingType();
}

HotkeyShortcuts &AppController::hotkeys() const
{
    // Dereferenced without a test, here and in the two methods below, so the shortcuts must have
    // been set up before any of them is called.
    return *m_hotkeyShortcuts;
}

std::optional<QString> AppController::toggleNotesShortcutText() const
{
    return m_hotkeyShortcuts->shortcutText(HotkeyShortcuts::toggleNotes);
}

void AppController::observeToggleNotesShortcut(QObject *context, std::function<void()> changed)
{
    // The signal is sent for any shortcut, so the name is compared first. The connection ends when
    // context is destroyed, so whatever the callback captures must live at least as long as
    // context.
    connect(m_hotkeyShortcuts.get(), &HotkeyShortcuts::shortcutChanged, context,
        [changed = std::move(changed)](const QString &name) {
            if (name == HotkeyShortcuts::toggleNotes)
                changed();
        });
}

void AppController::showNote(Note &note)
{
    m_windowManager->showNote(note);
}

void AppController::deleteNote(Note &note)
{
    m_windowManager->deleteNote(note);
}

void AppController::setNotesHidden(bool hidden)
{
    m_windowManager->setNotesHidden(hidden);
}

void AppController::setClickThroughAll(bool on)
{
    m_windowManager->setClickThroughAll(on);
}

void AppController::showOnboarding()
{
    // A minimized window still counts as visible in Qt, so it is restored and raised here instead
    // of being replaced. One that has been closed fails the test, and a new window is built below.
    if (m_onboardingWindow && m_onboardingWindow->window()->isVisible()) {
        QWidget *window = m_onboardingWindow->window();
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        window->activateWindow();
        return;
    }
    m_onboardingWindow = std::make_unique<OnboardingWindowController>(*this);
    QWidget *window = m_onboardingWindow->window();
    window->show();
    window->raise();
    window->activateWindow();
}

void AppController::showPopover()
{
    // Launching the application again is a way to get hidden notes back in view.
    if (m_settings->notesHidden()) {
        // The notes are shown first, so the icon is updated when they are already back.
        m_windowManager->setNotesHidden(false);
        if (m_statusItem)
            m_statusItem->updateIcon();
    }
    if (m_statusItem)
        m_statusItem->showPopover();
}
