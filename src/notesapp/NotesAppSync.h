#pragma once

#include "notesapp/NotesAppError.h"
#include "notesapp/NotesAppNoteSummary.h"
#include "notesapp/NotesAppResult.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AlertPresenter;
class AppSettings;
class Debouncer;
class Note;
class NoteStore;
class NotesAppBridge;
class NotesAppImportWindowController;
class QAction;
struct NoteDocument;
struct StoreEvent;

// Copies notes into the desktop notes app, one way, keeps a copy updated on request, and
// imports notes from it. A note's copy is named by its `appleNoteID`; with
// `appleNotesKeepUpdated` on, each edit re-sends the note a few seconds after the last
// change. Main thread only.
class NotesAppSync : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(QSet<QUuid> busyNotes READ busyNotes NOTIFY busyNotesChanged)
public:
    using CreateNote = std::function<std::shared_ptr<Note>(const NoteDocument &document)>;

    // The result of one send.
    struct SendOutcome {
        enum class Kind { failed, created, updated };

        Kind kind = Kind::failed;
        std::optional<NotesAppError> error;

        friend bool operator==(const SendOutcome &, const SendOutcome &) = default;
    };

    // How many notes an import made, and the error that stopped it.
    struct ImportOutcome {
        int imported = 0;
        std::optional<NotesAppError> error;

        friend bool operator==(const ImportOutcome &, const ImportOutcome &) = default;
    };

    static constexpr std::chrono::milliseconds standardUpdateDelay {3000};
    static constexpr int importListLimit = 200;

    // Without `alerts`, alerts are message boxes.
    NotesAppSync(NoteStore &store, AppSettings &settings, std::unique_ptr<NotesAppBridge> scripter,
        AlertPresenter *alerts = nullptr, QObject *parent = nullptr);
    ~NotesAppSync() override;

    // Registers the store observer. Called at most once; sends work without it.
    void start();
    bool isStarted() const { return m_started; }

    NotesAppBridge &scripter() const { return *m_scripter; }
    AlertPresenter &alerts() const { return *m_alerts; }

    // The user text of the last problem of a send or an import; cleared by a success.
    const std::optional<QString> &lastError() const { return m_lastError; }
    // The notes being sent right now.
    const QSet<QUuid> &busyNotes() const { return m_busyNotes; }

    // How the import creates notes; answers nothing until set.
    const CreateNote &createNote() const { return m_createNote; }
    void setCreateNote(CreateNote createNote) { m_createNote = std::move(createNote); }

    std::chrono::milliseconds updateDelay() const { return m_updateDelay; }
    void setUpdateDelay(std::chrono::milliseconds delay) { m_updateDelay = delay; }

    // The folder that copies go to: the setting trimmed, "Lumivane" when that is empty.
    QString folderName() const;

    void handleStoreEvent(const StoreEvent &event);
    // Sends the note now: updates its copy, or makes one when it has none (any more).
    void send(const Note &note, std::function<void(SendOutcome)> done = {});
    void setKeepUpdated(bool on, Note &note);
    // Sends the note once its edits have paused for `updateDelay`.
    void scheduleUpdate(const QUuid &noteID);

    // The note menu's two items; the actions belong to `parent` and carry the note's id.
    QList<QAction *> menuItemsForNote(const Note &note, QObject *parent);
    // The items' actions; an action without a known note's id does nothing.
    void sendAction(QAction *sender);
    void toggleKeepUpdated(QAction *sender);
    void presentSendResult(const SendOutcome &outcome, const QUuid &noteID);
    void presentError(const NotesAppError &error);

    // Opens the import window, or starts it over when it is open.
    void showImportWindow();
    NotesAppImportWindowController *importWindow() const { return m_importWindow.get(); }
    void recentNotes(int limit, NotesAppCompletion<QList<NotesAppNoteSummary>> done);
    // Makes a new note from the notes app's note; imports are one-time copies, so importing
    // the same note twice makes two notes.
    void importNote(
        const QString &noteID, const QString &name, NotesAppCompletion<std::shared_ptr<Note>> done);
    // One after another, stopping at the first failure.
    void importNotes(const QList<NotesAppNoteSummary> &notes, std::function<void(ImportOutcome)> done);
    // The document of a note as the notes app gives it; a body that cannot be read or holds
    // no text gives one paragraph with the note's name.
    static NoteDocument documentFromNoteXml(const QString &xml, const QString &name);

Q_SIGNALS:
    void lastErrorChanged();
    void busyNotesChanged();

private:
    void setLastError(const std::optional<QString> &error);
    void setBusy(const QUuid &noteID, bool busy);
    // The note when it is still kept updated, linked to a copy and not in Recently Deleted.
    std::shared_ptr<Note> keptUpdatedNote(const QUuid &noteID) const;
    void sendSucceeded(const QUuid &noteID, const QString &copyID);
    void sendFailed(const NotesAppError &error);
    std::shared_ptr<Note> noteForAction(QAction *sender) const;
    void importNext(
        QList<NotesAppNoteSummary> remaining, int imported, std::function<void(ImportOutcome)> done);

    NoteStore &m_store;
    AppSettings &m_settings;
    std::unique_ptr<NotesAppBridge> m_scripter;
    std::unique_ptr<AlertPresenter> m_ownAlerts;
    AlertPresenter *m_alerts;
    std::optional<QString> m_lastError;
    QSet<QUuid> m_busyNotes;
    QHash<QUuid, std::shared_ptr<Debouncer>> m_pendingUpdates;
    std::unique_ptr<NotesAppImportWindowController> m_importWindow;
    std::chrono::milliseconds m_updateDelay = standardUpdateDelay;
    CreateNote m_createNote = [](const NoteDocument &) { return std::shared_ptr<Note>(); };
    bool m_started = false;
};
