#pragma once

#include "foundation/Timestamp.h"
#include "model/Note.h"
#include "model/SqliteDatabase.h"
#include "model/StoreError.h"
#include "model/StoreEvent.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class StoreWriter;
class WalCheckpointer;
struct EncodedDocument;
struct NoteDocument;
struct NoteSnapshot;

// The one owner of the notes: opens Notes.store, holds every loaded record once, keeps the
// live and trashed lists, saves explicitly, and publishes a StoreEvent for every change.
//
// Every change goes: change the records, save(), reload() when a note appeared, went or may
// have moved, then publish() once per changed note, so observers always see lists that
// already hold the change. Main thread only; one store per file per process.
class NoteStore : public QObject {
    Q_OBJECT

public:
    using NoteList = QList<std::shared_ptr<Note>>;
    using ExternalChangeHook = std::function<void(const QUuid &noteID)>;

    // Opens the store file at `path`, creating it when missing, or an in-memory store when
    // there is no path or the path is ":memory:". Returns null and fills `error` when the store cannot be
    // opened; nothing is then written to the file.
    static std::unique_ptr<NoteStore> open(const std::optional<QString> &path, StoreError *error = nullptr);
    // "Notes.store" in the data folder, which is created when missing.
    static std::optional<QString> defaultStoreURL(StoreError *error = nullptr);

    ~NoteStore() override;

    // Live notes, most recently modified first, and trashed ones, most recently trashed
    // first, as of the last reload.
    const NoteList &notes() const { return m_notes; }
    const NoteList &deletedNotes() const { return m_deletedNotes; }
    // Every note by id; of two records with one id, the first loaded wins.
    const QHash<QUuid, std::shared_ptr<Note>> &index() const { return m_index; }
    std::shared_ptr<Note> note(const QUuid &id) const { return m_index.value(id); }
    // Live notes whose text contains the query, ignoring case and accents, in list order.
    NoteList search(QStringView query) const;

    // The unsaved set of records: insert and remove change it, attribute writes on its
    // records mark them changed; save() writes all of it in one transaction.
    void insert(const std::shared_ptr<Note> &note);
    void remove(Note &note);
    bool hasChanges() const;
    // Writes every pending change at once. A failure is logged and the changes stay pending
    // for the next save; callers carry on either way. Changes that write a megabyte or more, of
    // new notes as of others, and any that follow them while they are written, are written on a
    // thread of their own, in order, and count as saved once they are committed; a change that
    // removes a row, or that needs the id of a row still being added, first waits for those. The
    // store's end waits for them too.
    void save();
    // Returns once every write handed over so far is committed or has failed.
    void waitForWrites();
    // Calls `done` once every write handed over so far is committed or has failed: at once
    // when none is under way, otherwise as those writes are applied (a later turn of the event
    // loop, or a wait for them).
    void afterWrites(std::function<void()> done);
    // A write is waiting or under way on the store's thread.
    bool isWriting() const;
    void reload();
    void publish(const QUuid &noteID, StoreEvent::Kind kind, ChangeOrigin origin);

    // Inserts a new record, saves, reloads and publishes `created`; returns the record.
    std::shared_ptr<Note> create(const std::shared_ptr<Note> &note, ChangeOrigin origin = ChangeOrigin::app);
    // Inserts new records that arrive together in one save, reloads, then publishes `created`
    // for each in order.
    void create(const QList<std::shared_ptr<Note>> &notes, ChangeOrigin origin = ChangeOrigin::app);

    // Changes of one note. Each does nothing (no save, no event) when the note needs no
    // change or is not part of this store.
    void updateDocument(const NoteDocument &document, Note &note, ChangeOrigin origin, Timestamp now);
    void updateDocument(const EncodedDocument &document, Note &note, ChangeOrigin origin, Timestamp now);
    void setColor(NoteColor color, Note &note, ChangeOrigin origin, Timestamp now);
    // A blank note is purged instead, so it never reaches Recently Deleted.
    void trash(Note &note, ChangeOrigin origin, Timestamp now);
    void restore(Note &note, ChangeOrigin origin, Timestamp now);
    void purge(Note &note, ChangeOrigin origin);
    // Purges the notes trashed at least `olderThan` seconds before `now`, each with its own
    // save and event; returns their ids, most recently trashed first.
    QList<QUuid> purgeTrash(Timestamp now, double olderThan);

    // Calls `handler` synchronously for every published event until `context` is destroyed.
    QMetaObject::Connection observe(const QObject *context, std::function<void(const StoreEvent &)> handler);

    // Called by a sync before it changes a note from outside, so that the note's pending
    // local saves land first. Does nothing until set; the store never calls it.
    const ExternalChangeHook &willApplyExternalChange() const { return m_willApplyExternalChange; }
    void setWillApplyExternalChange(ExternalChangeHook hook) { m_willApplyExternalChange = std::move(hook); }

    // Cloud sync's side of the store.
    bool needsUpload(const Note &note) const;
    NoteList notesNeedingUpload() const;
    void resetCloudState();
    void applySnapshot(
        const NoteSnapshot &snapshot, Note &note, const std::optional<QByteArray> &systemFields);
    std::shared_ptr<Note> insertSnapshot(
        const NoteSnapshot &snapshot, const std::optional<QByteArray> &systemFields, bool markUploaded);

Q_SIGNALS:
    void storeEvent(const StoreEvent &event);
    // Only when the list really changed: other records, or another order.
    void notesChanged();
    void deletedNotesChanged();

private:
    friend class Note;
    struct RowWrites;
    struct Batch;
    struct WriteResult;

    explicit NoteStore(SqliteDatabase database);
    // Reads every row; nullopt when any row cannot be read.
    static std::optional<NoteList> loadRecords(const SqliteDatabase &database, StoreError &error);
    // Makes the loaded records the store's, in their loading order.
    void adopt(NoteList records);

    // What every content and life-cycle operation ends with.
    void saveReloadAndPublish(const QUuid &id, StoreEvent::Kind kind, ChangeOrigin origin);
    bool contains(const Note &note) const { return note.m_place.store == this; }
    // The record's new row is being written: its id is not known yet.
    bool awaitsRowID(const Note &note) const;
    // Removes the record, saves, reloads and publishes `purged`.
    void purgeRecord(Note &note, ChangeOrigin origin);

    // Saving looks at the queued records only, so a save costs what changed.
    void queueForSave(const std::shared_ptr<Note> &note);
    void recordChanged(Note &note);
    // The pending changes not handed over yet, as rows to write; the records are marked as
    // handed over at their current change.
    Batch takeBatch();
    // Writes a batch in one transaction; touches the connection only, on any one thread at a time.
    WriteResult write(const RowWrites &writes);
    // Marks what the write committed as saved, and what it did not as pending again.
    void apply(const Batch &batch, const WriteResult &result);
    // Applies the writes finished on the store's thread, in the order they were handed over.
    void collectWrites();

    // The lists and the index follow the records queued since the last reload; a reload
    // after many changes sorts the lists afresh instead.
    void queueForPlacing(const std::shared_ptr<Note> &note);
    void recordMoved(Note &note);
    void rebuildLists();
    static bool listedBefore(const Note &a, const Note &b);
    NoteList &listOf(Note::StorePlace::List list);
    // Records which list the record belongs in now, and under which time.
    static void settle(Note &note);
    // Takes the record out of its list and, while it is part of the store, puts it where
    // its times sort it now; tells which lists changed.
    void relist(const std::shared_ptr<Note> &note, bool &liveChanged, bool &trashedChanged);
    void indexAdded(const std::shared_ptr<Note> &note);
    void indexRemoved(const Note &note);
    // Indexes the earliest record with `id`, for ids that more than one record holds.
    void reindexSharedID(const QUuid &id);

    SqliteDatabase m_database;
    SqliteStatement m_insert;
    SqliteStatement m_update;
    SqliteStatement m_delete;
    // Declared after the connection: it goes first.
    std::unique_ptr<WalCheckpointer> m_checkpointer;
    // Declared after the connection and the checkpointer: it finishes its writes before they go.
    std::unique_ptr<StoreWriter> m_writer;
    // The batches handed to the writer and not yet applied, in order, and the results of those
    // it finished (guarded by the mutex).
    std::vector<Batch> m_handed;
    std::mutex m_finishedMutex;
    std::vector<WriteResult> m_finished;

    // Every record that is part of the store now.
    QHash<const Note *, std::shared_ptr<Note>> m_records;
    quint64 m_nextSequence = 1;
    // Records with writes pending (new ones included), in the order they were queued.
    NoteList m_unsaved;
    QList<qint64> m_pendingDeletions;
    // Records that came, went, or changed a time they are sorted by since the last reload.
    NoteList m_unplaced;

    NoteList m_notes;
    NoteList m_deletedNotes;
    QHash<QUuid, std::shared_ptr<Note>> m_index;
    // Ids that more than one record holds; rare, and looked up the slow way.
    QSet<QUuid> m_sharedIDs;
    ExternalChangeHook m_willApplyExternalChange = [](const QUuid &) {};
};
