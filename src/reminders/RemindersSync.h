#pragma once

#include "model/NoteStore.h"
#include "reminders/RemindersGateway.h"
#include "shell/Debouncer.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AlertPresenter;
class AppSettings;
class Diagnostics;
class Note;
class QAction;
class RemindersListPass;
struct NoteDocument;

// Keeps the checklist of every linked note in step with its task list, both ways, and brings
// task lists in as notes. Runs are started by store changes, by changes of the task lists and
// by the linking operations; a debouncer coalesces bursts and only one run is under way at a
// time. Publishes access, the writable lists and the last problem for the views.
// Main thread only.
class RemindersSync : public QObject {
    Q_OBJECT
public:
    // The outcome of bringing one list in.
    struct BringInResult {
        enum class Kind { created, alreadyLinked, failed, accessDenied };

        Kind kind = Kind::failed;
        QUuid noteID;
        QString message;

        static BringInResult created(const QUuid &id) { return {Kind::created, id, {}}; }
        static BringInResult alreadyLinked(const QUuid &id) { return {Kind::alreadyLinked, id, {}}; }
        static BringInResult failed(const QString &message) { return {Kind::failed, {}, message}; }
        static BringInResult accessDenied() { return {Kind::accessDenied, {}, {}}; }

        friend bool operator==(const BringInResult &, const BringInResult &) = default;
    };

    // The outcome of linking a note.
    struct EnableResult {
        enum class Kind { enabled, accessDenied, failed };

        Kind kind = Kind::failed;
        QString message;

        friend bool operator==(const EnableResult &, const EnableResult &) = default;
    };

    struct Timing {
        std::chrono::milliseconds reconcileDelay {900};
        // The wait before a second look at tasks that seem to have vanished.
        std::chrono::milliseconds deletionConfirmDelay {1500};
    };

    using CreateNote = std::function<std::shared_ptr<Note>(const NoteDocument &document)>;

    // The title of the list made for links when no usable list is chosen.
    static constexpr const char *defaultListTitle = "Lumivane";
    // Set once access was granted: later starts show it granted from the first moment.
    static constexpr const char *accessAllowedKey = "remindersAccessAllowed";

    RemindersSync(NoteStore &store, AppSettings &settings, std::unique_ptr<RemindersGateway> gateway,
        Diagnostics &diagnostics, AlertPresenter &alerts, QObject *parent = nullptr);
    RemindersSync(NoteStore &store, AppSettings &settings, std::unique_ptr<RemindersGateway> gateway,
        Diagnostics &diagnostics, AlertPresenter &alerts, Timing timing, QObject *parent = nullptr);
    ~RemindersSync() override;

    // Registers the store observer and the change callback and makes the first decisions; access
    // granted before is settled at once, so the lists are there for the views. Called at most
    // once.
    void start();
    bool isStarted() const { return m_started; }

    RemindersAccess access() const { return m_access; }
    const QList<ReminderListInfo> &availableLists() const { return m_availableLists; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    RemindersGateway &gateway() const { return *m_gateway; }
    bool isReconciling() const { return m_isReconciling; }

    // How bring-in creates notes; answers nothing until set.
    const CreateNote &createNote() const { return m_createNote; }
    void setCreateNote(CreateNote createNote) { m_createNote = std::move(createNote); }

    // Settles access when undecided, refreshes, and answers whether it is granted.
    void ensureAccess(std::function<void(bool granted)> done);
    // Copies the gateway's access and writable lists; the views hear of real changes only.
    void refreshAccessAndLists();
    // A run 0.9 s after the last request.
    void requestReconcile();
    // One run over every linked note. When a run is under way it answers at once and asks
    // for one more run after it.
    void reconcileAll(std::function<void()> done = {});
    // The live linked notes, most recently modified first.
    NoteStore::NoteList linkedNotes() const;
    void handleStoreEvent(const StoreEvent &event);

    static QString errorMessage(const RemindersError &error) { return error.message(); }
    void showRemindersNotAllowedAlert();
    void showAlert(const QString &title, const QString &message);

    void bringInList(const QString &listID, std::function<void(BringInResult)> done);
    void bringInAllLists(std::function<void(QList<BringInResult>)> done);

    // The note menu's items: the sync switch and, while the note is linked and the lists can
    // be reached, the list submenu. The actions belong to `parent`.
    QList<QAction *> menuItemsForNote(const Note &note, QObject *parent);
    void toggleSync(const QAction *sender);
    void chooseList(const QAction *sender);

    void enableSync(const std::shared_ptr<Note> &note, const std::optional<QString> &listID,
        std::function<void(EnableResult)> done);
    // The candidate when it names a writable list, else the list titled "Lumivane" (made when
    // missing).
    void resolveListID(
        const std::optional<QString> &candidate, std::function<void(RemindersResult<QString>)> done);
    void disableSync(Note &note);
    void changeList(
        const QString &listID, const std::shared_ptr<Note> &note, std::function<void()> done = {});

Q_SIGNALS:
    void accessChanged();
    void availableListsChanged();
    void lastErrorChanged();
    // After every reconcile run, also one that had nothing to do.
    void reconcileFinished();

private:
    struct Group {
        QString listID;
        NoteStore::NoteList notes;
    };
    struct BringInAll;

    void setLastError(const std::optional<QString> &error);
    bool accessWasAllowed() const;
    // The gateway's access, or granted while a gateway not used yet cannot tell that it was.
    RemindersAccess shownAccess() const;
    void runGroups(QList<Group> groups, std::optional<QString> failure, std::function<void()> done);
    void finishRun(const std::function<void()> &done);
    void bringInNext(const std::shared_ptr<BringInAll> &state);
    void failEnable(const RemindersError &error, const std::function<void(EnableResult)> &done);
    void linkAndReconcile(
        const std::shared_ptr<Note> &note, const QString &listID, std::function<void(EnableResult)> done);
    void startOnOtherList(
        const std::shared_ptr<Note> &note, const QString &listID, std::function<void(EnableResult)> done);
    void linkToList(const std::shared_ptr<Note> &note, const QString &listID);
    void publishLinkChange(Note &note);

    NoteStore &m_store;
    AppSettings &m_settings;
    std::unique_ptr<RemindersGateway> m_gateway;
    Diagnostics &m_diagnostics;
    AlertPresenter &m_alerts;
    Timing m_timing;
    Debouncer m_debouncer;
    RemindersAccess m_access;
    QList<ReminderListInfo> m_availableLists;
    std::optional<QString> m_lastError;
    std::optional<RemindersAccess> m_lastLoggedAccess;
    bool m_isReconciling = false;
    bool m_needsAnotherPass = false;
    bool m_started = false;
    CreateNote m_createNote = [](const NoteDocument &) { return std::shared_ptr<Note>(); };
};
