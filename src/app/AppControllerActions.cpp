// The application actions of the service container that reach the notes from anywhere: the
// global hotkeys, the selection capture, the D-Bus entry for text, Recently Deleted and the
// cloud account.

#include "app/AppController.h"
#include "app/HotkeyController.h"
#include "app/MainMenu.h"
#include "app/SelectionCapture.h"
#include "editor/PasteError.h"
#include "foundation/BackgroundTask.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/hotkeys/AccessibilityTrust.h"
#include "platform/hotkeys/GlobalHotkeys.h"
#include "platform/hotkeys/XTestCopyKeystroke.h"
#include "platform/hotkeys/XcbKeyGrabber.h"
#include "platform/pasteboard/ClipboardPasteboard.h"
#include "platform/services/ServicesProvider.h"
#include "settings/GlobalHotkeyShortcuts.h"
#include "shell/AppSettings.h"
#include "shell/DefaultsHotkeyPreferences.h"
#include "sync/CloudSync.h"
#include "tray/StatusItemController.h"
#include "windows/NoteWindowManager.h"
#include "windows/ScreenCoordinates.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// The settings ask what the capture asks before it presses Copy. X11 has no dialog that grants
// it, so asking with a prompt only asks the server again.
class CopyKeystrokeTrust final : public AccessibilityTrust {
public:
    explicit CopyKeystrokeTrust(const CopyKeystroke &keystroke)
        : m_keystroke(keystroke)
    { }

    bool isTrusted(bool) override { return m_keystroke.isTrusted(); }

private:
    const CopyKeystroke &m_keystroke;
};

} // namespace

// Fills the gaps in m_options first and builds on them afterwards. Once it has run, keyGrabber,
// pasteboard and copyKeystroke are non-null, and newNoteFromSelection() uses the last two without
// checking. Further down the order matters too: GlobalHotkeys takes a reference to the
// preferences, and the shortcuts take one to GlobalHotkeys.
void AppController::setUpHotkeysAndCapture()
{
    // A grabber handed in stays with its giver. One built here is owned by m_ownKeyGrabber and
    // m_options only borrows it, so later code reads m_options in both cases. The clipboard and
    // the keystroke follow the same pattern.
    if (!m_options.keyGrabber) {
        m_ownKeyGrabber = std::make_unique<XcbKeyGrabber>();
        m_options.keyGrabber = m_ownKeyGrabber.get();
    }
    if (!m_options.pasteboard) {
        m_ownPasteboard = std::make_unique<ClipboardPasteboard>(*QGuiApplication::clipboard());
        m_options.pasteboard = m_ownPasteboard.get();
    }
    if (!m_options.copyKeystroke) {
        m_ownCopyKeystroke = std::make_unique<XTestCopyKeystroke>();
        m_options.copyKeystroke = m_ownCopyKeystroke.get();
    }
    // The trust keeps a reference to the keystroke, so this comes after the default has been
    // filled in and the trust must not be asked once the keystroke is gone.
    m_accessibilityTrust = std::make_unique<CopyKeystrokeTrust>(*m_options.copyKeystroke);
    m_hotkeyPreferences = std::make_unique<DefaultsHotkeyPreferences>(m_settings->defaults());
    m_globalHotkeys = std::make_unique<GlobalHotkeys>(*m_hotkeyPreferences, *m_options.keyGrabber);
    m_hotkeyShortcuts = std::make_unique<GlobalHotkeyShortcuts>(*m_globalHotkeys);
    m_selectionCapture = std::make_unique<SelectionCapture>(
        *m_options.pasteboard, *m_options.copyKeystroke, SelectionCapture::Timing());
}

// Needs setUpHotkeysAndCapture() to have run, because m_globalHotkeys is dereferenced here.
void AppController::startHotkeysAndServices()
{
    m_hotkeys = std::make_unique<HotkeyController>(*this, *m_globalHotkeys);
    m_hotkeys->registerHotkeys();

    // The guarded pointer turns null when the controller is destroyed, so a late delivery of texts
    // is dropped instead of reaching a dead object.
    const QPointer<AppController> self(this);
    m_servicesProvider = std::make_unique<ServicesProvider>(
        [self](const QStringList &texts, ServicesProvider::Stored stored) {
            if (self)
                self->createNotesFromTexts(texts, std::move(stored));
        });
    // Registered last: by the time a call can come in, the handler is set and m_servicesProvider
    // is assigned, which createNotesFromTexts() reads for the settling time.
    m_servicesProvider->registerOnSessionBus();
}

void AppController::emptyRecentlyDeleted()
{
    // A copy: each purge reloads the store's lists.
    const NoteStore::NoteList trashed = m_store->deletedNotes();
    for (const auto &note : trashed)
        m_store->purge(*note, ChangeOrigin::app);
}

void AppController::refreshCloudAccount(std::function<void()> done)
{
    m_cloudSync->refreshAccount(std::move(done));
}

// Both routes end in the same callback, so a refusal, a missing text and a usable one are treated
// alike wherever the text came from.
void AppController::newNoteFromSelection()
{
    const QPointer<AppController> self(this);
    const auto done = [self](const EditorPasteboard::Text &read) {
        if (self)
            self->createNoteFromCopy(read);
    };
    // The setting is tested first, so the server is not asked about synthetic keys when the user
    // has not allowed the copy. If either test fails, the clipboard is read as it stands and no
    // key is pressed.
    if (m_settings->captureUsesAccessibility() && m_options.copyKeystroke->isTrusted())
        m_selectionCapture->captureSelectionByCopying(done);
    else
        ClipboardContent::fetch<EditorPasteboard::Text>(
            m_options.pasteboard->content(), &EditorPasteboard::plainText, done, this);
}

// A refusal wins over text, and the beep is left for a read that has neither. Text made of white
// space alone passes this point and gets its beep in createNoteFromText().
void AppController::createNoteFromCopy(const EditorPasteboard::Text &read)
{
    if (read.refusal)
        showInfoAlert(message(*read.refusal), informativeText(*read.refusal));
    else if (read.text)
        createNoteFromText(*read.text);
    else
        beep();
}

void AppController::createNoteFromText(const QString &text)
{
    // Only the ends are trimmed: "  milk\n  eggs \n" becomes "milk\n  eggs", with the inner line
    // break and indent kept.
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        beep();
        return;
    }
    m_windowManager->createNote(besidePointer(), NoteDocument::fromPlainText(trimmed), std::nullopt, false);
}

// Works in three stages: wait until the bus has settled, build the documents on another thread,
// then create the notes back on this object's side. The stored callback is moved from stage to
// stage and is handed to the store at the end.
void AppController::createNotesFromTexts(const QStringList &texts, std::function<void()> stored)
{
    using namespace std::chrono_literals;
    const QPointer<AppController> self(this);
    // While a burst of calls still comes off the bus, its texts wait for it.
    if (const auto settling = m_servicesProvider ? m_servicesProvider->settlingTime() : 0ms; settling > 0ms) {
        // The timer calls this same method again, so the settling time is asked for afresh and a
        // burst that is still going on leads to another wait. The lambda is mutable because it
        // moves the callback out of its capture.
        QTimer::singleShot(settling, this, [self, texts, stored = std::move(stored)]() mutable {
            if (self)
                self->createNotesFromTexts(texts, std::move(stored));
        });
        return;
    }
    // Reading a long text into blocks and encoding them costs about what storing it does: the
    // window keeps answering meanwhile.
    BackgroundTask<QList<PreparedDocument>>::start(
        [texts] {
            // Runs away from the main thread, so it works on its captured copy of the texts and
            // touches neither the controller nor the store. Order is kept and blank texts are
            // dropped: "a", " ", "b" give two documents.
            QList<PreparedDocument> contents;
            for (const QString &text : texts) {
                const QString trimmed = text.trimmed();
                if (!trimmed.isEmpty())
                    contents.append(PreparedDocument::of(NoteDocument::fromPlainText(trimmed)));
            }
            return contents;
        },
        [self, stored = std::move(stored)](const QList<PreparedDocument> &contents) {
            if (!self)
                return;
            // One document takes the same call as createNoteFromText(), several go to the window
            // manager in a single call. With none left no note is made, yet afterWrites() below
            // still receives the callback, so the caller gets its answer.
            if (contents.size() == 1)
                self->m_windowManager->createNote(
                    self->besidePointer(), contents.first(), std::nullopt, false);
            else if (!contents.isEmpty())
                self->m_windowManager->createNotes(self->besidePointer(), contents);
            // A long note is written beside the window: its caller is answered once it is in.
            self->m_store->afterWrites(stored);
        },
        this);
}

QPointF AppController::besidePointer() const
{
    const QPointF pointer = mouseLocation();
    // The y axis points up here, so subtracting moves down: a pointer at (100, 500) gives (116,
    // 484).
    return QPointF(pointer.x() + 16, pointer.y() - 16);
}

void AppController::hideApplication()
{
    if (m_statusItem)
        m_statusItem->closePopover();
    m_windowManager->setApplicationHidden(true);
    // The list of top-level widgets also holds windows that are not to be touched, so
    // isListedWindow() decides. Each one hidden here is remembered for applicationDidUnhide().
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (MainMenu::isListedWindow(*window)) {
            // Kept as a guarded pointer, since a window may be deleted while it is hidden.
            m_hiddenWindows.append(window);
            window->hide();
        }
    }
}

void AppController::applicationDidUnhide()
{
    // The list is emptied before the first window is shown, so a call that comes in during show()
    // finds nothing left to do.
    const QList<QPointer<QWidget>> hidden = std::exchange(m_hiddenWindows, {});
    for (const QPointer<QWidget> &window : hidden) {
        if (window)
            window->show();
    }
}

QPointF AppController::mouseLocation() const
{
    // A supplied function must already answer with y up, as its result is passed on unconverted.
    // Only the Qt cursor position, whose y points down, goes through ScreenCoordinates.
    if (m_options.mouseLocation)
        return m_options.mouseLocation();
    return ScreenCoordinates::current().fromQt(QPointF(QCursor::pos()));
}

void AppController::beep() const
{
    if (m_options.beep)
        m_options.beep();
    else
        QApplication::beep();
}
