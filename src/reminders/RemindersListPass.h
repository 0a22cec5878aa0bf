#pragma once

#include "model/NoteStore.h"
#include "reminders/RemindersGateway.h"

#include <QObject>
#include <QSet>
#include <chrono>
#include <functional>
#include <optional>

class Diagnostics;

// One pass over the notes linked to one task list: fetch the list, confirm vanished tasks
// with a second look, plan every note, write the list's side, then the note's side, then
// the note's new baseline. A list deleted elsewhere unlinks its notes and keeps their
// checklists. Notes are read anew after every wait, so edits made meanwhile stay.
class RemindersListPass final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<RemindersError> &error)>;

    RemindersListPass(NoteStore &store, RemindersGateway &gateway, Diagnostics &diagnostics,
        std::chrono::milliseconds deletionConfirmDelay, QObject *parent = nullptr);

    // Answers once, with the error that ended the pass early.
    void run(const QString &listID, const NoteStore::NoteList &notes, Done done);

private:
    void fetched(const RemindersResult<RemindersGateway::Fetch> &result);
    void listLooksGone();
    void confirmMissing(const QSet<QString> &missing);
    void planNotes();
    void syncNote(qsizetype index);
    void writeNote(qsizetype index, const ReminderPlan &plan, const RemindersGateway::Applied &applied);
    void unlinkNotes();
    void finish(const std::optional<RemindersError> &error = std::nullopt);
    void record(const QString &line) const;

    NoteStore &m_store;
    RemindersGateway &m_gateway;
    Diagnostics &m_diagnostics;
    std::chrono::milliseconds m_deletionConfirmDelay;
    QString m_listID;
    NoteStore::NoteList m_notes;
    Done m_done;

    QList<RemoteReminder> m_remote;
    QList<RemoteReminder> m_appendable;
    std::shared_ptr<Note> m_target;
};
