/*
 * Sends notes one way into the desktop notes app, keeps chosen copies up to date, and imports
 * notes as new ones. Once start has run, store events about content lead to scheduleUpdate, which
 * waits for a pause in editing and then calls send; the menu action calls send directly. The busy
 * set marks notes with a send under way, and the last error holds the text of the latest failure
 * until a later success clears it. The bridge answers through callbacks, so those check a QPointer
 * before they use this object.
 */
#include "notesapp/NotesAppSync.h"

#include "foundation/Log.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "notesapp/GnoteNoteXml.h"
#include "notesapp/NotesAppBridge.h"
#include "notesapp/NotesAppImportWindowController.h"
#include "platform/alerts/MessageBoxAlertPresenter.h"
#include "shell/AppSettings.h"
#include "shell/Debouncer.h"

#include <QAction>
#include <QPointer>

// A presenter that is passed in stays with the caller; without one, an own message box presenter
// is made. m_alerts reads m_ownAlerts, so m_ownAlerts has to be declared first in the class.
NotesAppSync::NotesAppSync(NoteStore &store, AppSettings &settings, std::unique_ptr<NotesAppBridge> scripter,
    AlertPresenter *alerts, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_settings(settings)
    , m_scripter(std::move(scripter))
    , m_ownAlerts(alerts ? nullptr : std::make_unique<MessageBoxAlertPresenter>())
    , m_alerts(alerts ? alerts : m_ownAlerts.get())
{ }

NotesAppSync::~NotesAppSync() = default;

void NotesAppSync::start()
{
    // A second call would register a second observer, and store events would then be handled
    // twice.
    if (m_started)
        return;
    m_started = true;
    m_store.observe(this, [this](const StoreEvent &event) { handleStoreEvent(event); });
}

QString NotesAppSync::folderName() const
{
    // Blanks around the setting are dropped, so "  Work " gives "Work", and a setting of blanks
    // alone falls back to the default name.
    const QString folder = m_settings.appleNotesFolder().trimmed();
    return folder.isEmpty() ? QStringLiteral("Lumivane") : folder;
}

void NotesAppSync::setLastError(const std::optional<QString> &error)
{
    if (m_lastError == error)
        return;
    m_lastError = error;
    Q_EMIT lastErrorChanged();
}

void NotesAppSync::setBusy(const QUuid &noteID, bool busy)
{
    // True when the note is already in the wanted state, so the signal goes out on real changes
    // alone.
    if (m_busyNotes.contains(noteID) == busy)
        return;
    if (busy)
        m_busyNotes.insert(noteID);
    else
        m_busyNotes.remove(noteID);
    Q_EMIT busyNotesChanged();
}

void NotesAppSync::handleStoreEvent(const StoreEvent &event)
{
    switch (event.kind) {
    case StoreEvent::Kind::trashed:
    case StoreEvent::Kind::purged:
        // take also removes the entry and gives null when no update is waiting. A note that has
        // left the store's normal use must not be sent by a timer started earlier.
        if (const auto debouncer = m_pendingUpdates.take(event.noteID))
            debouncer->cancel();
        break;
    case StoreEvent::Kind::content:
        if (keptUpdatedNote(event.noteID))
            scheduleUpdate(event.noteID);
        break;
    // localState has to stay without effect here: sendSucceeded publishes it after a send, and
    // reacting to it would send the note again without end.
    case StoreEvent::Kind::created:
    case StoreEvent::Kind::localState:
    case StoreEvent::Kind::restored:
        break;
    }
}

std::shared_ptr<Note> NotesAppSync::keptUpdatedNote(const QUuid &noteID) const
{
    const std::shared_ptr<Note> note = m_store.note(noteID);
    // Automatic updates need an existing copy, so the first copy comes from an explicit send, and
    // deleted notes are left out.
    if (note && note->appleNotesKeepUpdated() && note->appleNoteID() && !note->isDeleted())
        return note;
    return nullptr;
}

void NotesAppSync::scheduleUpdate(const QUuid &noteID)
{
    // The lookup adds an empty entry for a new note, filled below. Having one debouncer per note
    // lets edits to one note postpone its own update and not those of others.
    std::shared_ptr<Debouncer> &debouncer = m_pendingUpdates[noteID];
    if (!debouncer)
        debouncer = std::make_shared<Debouncer>(m_updateDelay);
    const QPointer<NotesAppSync> self(this);
    debouncer->schedule([self, noteID] {
        if (!self)
            return;
        // Looked up again because the note may have been deleted, or the option turned off, during
        // the delay.
        const std::shared_ptr<Note> note = self->keptUpdatedNote(noteID);
        if (!note)
            return;
        // One send of a note at a time, so two sends never both make a new copy; the one
        // under way is followed by this one.
        if (self->m_busyNotes.contains(noteID)) {
            self->scheduleUpdate(noteID);
            return;
        }
        // The content is read now and not when the update was scheduled, so edits made during the
        // delay go out together.
        self->send(*note);
    });
}

// Creates a copy if the note has none, otherwise updates the known one. Errors are recorded in
// either case; done is optional and lets the caller react to the outcome.
void NotesAppSync::send(const Note &note, std::function<void(SendOutcome)> done)
{
    const QUuid noteID = note.id();
    // Runs before the document is read, so that changes the hook makes to the note are part of
    // what is sent.
    m_store.willApplyExternalChange()(noteID);
    // Document, title and folder are taken as local values for the callbacks, which run after this
    // method may have returned and must not rely on the note reference.
    const NoteDocument document = NoteDocument::decode(note.documentData());
    const QString title = note.title().isEmpty() ? tr("Untitled note") : note.title();
    const QString folder = folderName();
    setBusy(noteID, true);

    const QPointer<NotesAppSync> self(this);
    auto finish = [self, noteID, done = std::move(done)](const SendOutcome &outcome) {
        if (!self)
            return;
        // The note is released before done runs, because done may open an alert and automatic
        // updates would be put off for as long as it stays open.
        self->setBusy(noteID, false);
        if (done)
            done(outcome);
    };
    // Uses self unchecked, so it may be called only where this object is known to exist: directly
    // below, or after the check in the update callback.
    const auto createCopy = [self, noteID, folder, title, document, finish] {
        self->m_scripter->createNote(
            folder, title, document, [self, noteID, finish](NotesAppResult<QString> result) {
                if (!self)
                    return;
                if (!result.isSuccess()) {
                    self->sendFailed(result.error());
                    finish({SendOutcome::Kind::failed, result.error()});
                    return;
                }
                self->sendSucceeded(noteID, result.value());
                finish({SendOutcome::Kind::created, std::nullopt});
            });
    };

    if (!note.appleNoteID()) {
        createCopy();
        return;
    }
    const QString copyID = *note.appleNoteID();
    m_scripter->updateNote(copyID, title, document,
        [self, noteID, copyID, createCopy, finish](NotesAppResult<NotesAppDone> result) {
            if (!self)
                return;
            if (result.isSuccess()) {
                self->sendSucceeded(noteID, copyID);
                finish({SendOutcome::Kind::updated, std::nullopt});
            } else if (result.error().kind == NotesAppError::Kind::noteMissing) {
                // The copy was deleted in the notes app: a new one takes its place.
                createCopy();
            } else {
                self->sendFailed(result.error());
                finish({SendOutcome::Kind::failed, result.error()});
            }
        });
}

void NotesAppSync::sendSucceeded(const QUuid &noteID, const QString &copyID)
{
    setLastError(std::nullopt);
    // Fetched again by id, since the note may have been removed during the exchange. In that case
    // the error is still cleared, but there is nothing to store the id in.
    const std::shared_ptr<Note> note = m_store.note(noteID);
    if (!note)
        return;
    // Storing the id is what makes the next send an update instead of another new copy.
    note->setAppleNoteID(copyID);
    note->setAppleNotesLastSentAt(Timestamp::now());
    m_store.save();
    m_store.publish(noteID, StoreEvent::Kind::localState, ChangeOrigin::app);
}

void NotesAppSync::sendFailed(const NotesAppError &error)
{
    setLastError(error.message());
    Log::sendingToAppleNotesFailed();
}

void NotesAppSync::setKeepUpdated(bool on, Note &note)
{
    note.setAppleNotesKeepUpdated(on);
    m_store.save();
    m_store.publish(note.id(), StoreEvent::Kind::localState, ChangeOrigin::app);
    // Sends once without waiting for an edit, so that changes made since the last send reach the
    // copy.
    if (on)
        scheduleUpdate(note.id());
}

// The texts and states reflect the note at the time of the call, so the actions should be made
// anew for each menu. The parent owns them.
QList<QAction *> NotesAppSync::menuItemsForNote(const Note &note, QObject *parent)
{
    const QVariant noteID = QVariant::fromValue(note.id());

    auto *sendItem
        = new QAction(note.appleNoteID() ? tr("Update Copy in Gnote") : tr("Send to Gnote"), parent);
    // The action carries the id instead of the note, which may be gone by the time the action is
    // triggered.
    sendItem->setData(noteID);
    sendItem->setEnabled(!m_busyNotes.contains(note.id()));
    sendItem->setToolTip(
        tr("Puts a copy of this note in Gnote. Changes made in Gnote do not come back to Lumivane."));
    connect(sendItem, &QAction::triggered, this, [this, sendItem] { sendAction(sendItem); });

    auto *keepItem = new QAction(tr("Keep Gnote Copy Updated"), parent);
    keepItem->setData(noteID);
    keepItem->setCheckable(true);
    keepItem->setChecked(note.appleNotesKeepUpdated());
    keepItem->setEnabled(note.appleNoteID().has_value());
    keepItem->setToolTip(
        tr("Each edit here overwrites the copy in Gnote. Edits made in Gnote are replaced."));
    connect(keepItem, &QAction::triggered, this, [this, keepItem] { toggleKeepUpdated(keepItem); });

    return {sendItem, keepItem};
}

std::shared_ptr<Note> NotesAppSync::noteForAction(QAction *sender) const
{
    // Checks the stored type first, so an action without a note id gives null instead of a lookup
    // with a null id.
    if (!sender || sender->data().metaType() != QMetaType::fromType<QUuid>())
        return nullptr;
    return m_store.note(sender->data().value<QUuid>());
}

void NotesAppSync::sendAction(QAction *sender)
{
    const std::shared_ptr<Note> note = noteForAction(sender);
    if (!note)
        return;
    const QPointer<NotesAppSync> self(this);
    // Passing done is what makes this send report to the user; automatic updates pass none and
    // leave their failures in the last error.
    send(*note, [self, noteID = note->id()](const SendOutcome &outcome) {
        if (self)
            self->presentSendResult(outcome, noteID);
    });
}

void NotesAppSync::toggleKeepUpdated(QAction *sender)
{
    // Flips the value stored in the note, not the check mark of the action, so the note decides
    // even if the menu is out of date.
    if (const std::shared_ptr<Note> note = noteForAction(sender))
        setKeepUpdated(!note->appleNotesKeepUpdated(), *note);
}

void NotesAppSync::presentSendResult(const SendOutcome &outcome, const QUuid &noteID)
{
    switch (outcome.kind) {
    // An update of an existing copy stays silent; a new copy is announced and a failure is
    // explained.
    case SendOutcome::Kind::updated:
        return;
    case SendOutcome::Kind::failed:
        if (outcome.error)
            presentError(*outcome.error);
        return;
    case SendOutcome::Kind::created:
        break;
    }
    Alert alert;
    alert.style = Alert::Style::informational;
    alert.messageText = tr("Sent to Gnote");
    alert.informativeText
        = tr("A copy is now in the \u201c%1\u201d notebook in Gnote. This is one-way: changes you "
             "make in Gnote will not come back to Lumivane.")
              .arg(folderName());
    alert.buttons = {tr("OK"), tr("Keep the Copy Updated")};
    // Dismissing the alert must not turn keeping the copy updated on.
    alert.cancelButton = 0;
    // The answer is a button index: 0 is OK, 1 is the offer to keep the copy updated.
    if (m_alerts->present(alert) != 1)
        return;
    // The note may have been removed while the alert was open.
    if (const std::shared_ptr<Note> note = m_store.note(noteID))
        setKeepUpdated(true, *note);
}

void NotesAppSync::presentError(const NotesAppError &error)
{
    Alert alert;
    alert.messageText = tr("Gnote could not be reached");
    alert.informativeText = error.message();
    alert.buttons = {tr("OK")};
    m_alerts->present(alert);
}

void NotesAppSync::showImportWindow()
{
    if (!m_importWindow)
        m_importWindow = std::make_unique<NotesAppImportWindowController>(*this);
    m_importWindow->show();
}

void NotesAppSync::recentNotes(int limit, NotesAppCompletion<QList<NotesAppNoteSummary>> done)
{
    const QPointer<NotesAppSync> self(this);
    m_scripter->recentNotes(limit, [self, done](const NotesAppResult<QList<NotesAppNoteSummary>> &result) {
        if (!self)
            return;
        // Success leaves the last error alone, as loading a list says nothing about an earlier
        // failed send.
        if (!result.isSuccess())
            self->setLastError(result.error().message());
        done(result);
    });
}

// Fetches the body, turns it into a document and creates a note from it. done gets the new note or
// the error, and is not called once this object is gone.
void NotesAppSync::importNote(
    const QString &noteID, const QString &name, NotesAppCompletion<std::shared_ptr<Note>> done)
{
    const QPointer<NotesAppSync> self(this);
    m_scripter->noteBody(noteID, [self, name, done](const NotesAppResult<QString> &body) {
        if (!self)
            return;
        if (!body.isSuccess()) {
            self->setLastError(body.error().message());
            done(body.error());
            return;
        }
        const NoteDocument document = documentFromNoteXml(body.value(), name);
        const std::shared_ptr<Note> note = self->m_createNote(document);
        // The creating function may give null, which is passed on as an error with its own text so
        // that an import run stops here too.
        if (!note) {
            done(NotesAppError::scriptFailed(tr("A new note could not be created.")));
            return;
        }
        self->setLastError(std::nullopt);
        done(note);
    });
}

void NotesAppSync::importNotes(
    const QList<NotesAppNoteSummary> &notes, std::function<void(ImportOutcome)> done)
{
    importNext(notes, 0, std::move(done));
}

// Imports one note, then calls itself from the completion with the rest, so the notes are made in
// list order and never two at a time. The first failure ends the run and keeps what was made: if
// the second of three notes fails, the outcome is 1 imported and the error.
void NotesAppSync::importNext(
    QList<NotesAppNoteSummary> remaining, int imported, std::function<void(ImportOutcome)> done)
{
    // Also reached at once for an empty list, which counts as a success with 0 imported.
    if (remaining.isEmpty()) {
        done({imported, std::nullopt});
        return;
    }
    const NotesAppNoteSummary next = remaining.takeFirst();
    const QPointer<NotesAppSync> self(this);
    importNote(next.id, next.name,
        [self, remaining, imported, done](const NotesAppResult<std::shared_ptr<Note>> &result) {
            if (!self)
                return;
            if (!result.isSuccess()) {
                done({imported, result.error()});
                return;
            }
            self->importNext(remaining, imported + 1, done);
        });
}

NoteDocument NotesAppSync::documentFromNoteXml(const QString &xml, const QString &name)
{
    // XML that cannot be read and a body without content are treated alike: the note is still
    // imported, as one block holding its name.
    const std::optional<GnoteNoteXml::Content> content = GnoteNoteXml::read(xml);
    if (content && !content->body.isEmpty())
        return content->body;
    Block block;
    block.id = QUuid::createUuid();
    // Without a name the block stays without runs, so the document has one empty block rather than
    // none.
    if (!name.isEmpty())
        block.runs.append(TextRun {name, {}, std::nullopt});
    NoteDocument document;
    document.blocks.append(block);
    return document;
}
