#pragma once

#include "reminders/RemindersGateway.h"
#include "shell/Debouncer.h"

#include <QList>
#include <QObject>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class Note;
class NoteStore;
class QAction;
struct NoteDocument;

// Mirrors a note's checklist into a Reminders list and brings lists in as notes. Only the
// frame is here so far: the gateway, access, the lists and the note-creation callback.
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

        friend bool operator==(const BringInResult &, const BringInResult &) = default;
    };

    using CreateNote = std::function<std::shared_ptr<Note>(const NoteDocument &document)>;

    static constexpr std::chrono::milliseconds reconcileDelay {900};

    RemindersSync(NoteStore &store, AppSettings &settings, std::unique_ptr<RemindersGateway> gateway,
        QObject *parent = nullptr);
    ~RemindersSync() override;

    // Registers the store observer, follows the gateway's changes and refreshes access
    // and lists. Called at most once.
    void start();
    bool isStarted() const { return m_started; }

    RemindersAccess access() const { return m_access; }
    const QList<ReminderListInfo> &lists() const { return m_lists; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    RemindersGateway &gateway() const { return *m_gateway; }

    // How the integration creates notes; answers nothing until set.
    const CreateNote &createNote() const { return m_createNote; }
    void setCreateNote(CreateNote createNote) { m_createNote = std::move(createNote); }

    // The note menu's Reminders items; the actions belong to `parent`.
    QList<QAction *> menuItemsForNote(const Note &note, QObject *parent) const;

    // Asks for access when it was not decided, refreshes, and answers whether it is granted.
    void ensureAccess(std::function<void(bool granted)> done);
    void bringInList(const QString &listID, std::function<void(BringInResult)> done);
    void bringInAllLists(std::function<void(QList<BringInResult>)> done);

private:
    void refresh();

    NoteStore &m_store;
    AppSettings &m_settings;
    std::unique_ptr<RemindersGateway> m_gateway;
    Debouncer m_reconcileDebouncer {reconcileDelay};
    RemindersAccess m_access;
    QList<ReminderListInfo> m_lists;
    std::optional<QString> m_lastError;
    CreateNote m_createNote = [](const NoteDocument &) { return std::shared_ptr<Note>(); };
    bool m_started = false;
};
