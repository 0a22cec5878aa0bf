#include "model/NoteStore.h"

#include "foundation/Log.h"
#include "foundation/TextFolding.h"
#include "model/LumivaneSchemaV1.h"
#include "model/NoteStoreFile.h"
#include "model/NoteTable.h"
#include "model/StoreWriter.h"
#include "model/WalCheckpointer.h"

#include <QDir>
#include <QSet>
#include <QStandardPaths>
#include <QStringMatcher>
#include <algorithm>
#include <sqlite3.h>

namespace {

// Failures that concern one row only (a constraint, a value too big); the transaction goes
// on without it.
bool concernsOneRow(int errorCode)
{
    switch (errorCode & 0xFF) {
    case SQLITE_CONSTRAINT:
    case SQLITE_TOOBIG:
    case SQLITE_MISMATCH:
    case SQLITE_RANGE:
        return true;
    default:
        return false;
    }
}

// Above this share of changed records a reload sorts the lists afresh.
constexpr qsizetype rebuildDivisor = 8;

} // namespace

// What one transaction writes: touched by the thread that writes it only.
struct NoteStore::RowWrites {
    struct Row {
        qint64 rowID;
        NoteAttributes attributes;
    };
    QList<qint64> deletions;
    QList<Row> rows;

    // A changed record writes its whole row.
    qint64 bytes() const
    {
        qint64 total = 0;
        for (const Row &row : rows)
            total += row.attributes.documentData.size() + row.attributes.plainText.size();
        return total;
    }
};

// The writes, and the records they are of with the change each was at; the records stay on the
// store's own thread.
struct NoteStore::Batch {
    RowWrites writes;
    NoteList notes;
    QList<quint64> changes;
    // Called once the write is applied.
    std::vector<std::function<void()>> applied;
};

struct NoteStore::WriteResult {
    bool committed = false;
    // What SQLite said about the first failure, for the log.
    QString failure;
    QList<qint64> deleted;
    // Each row's id once written, none for a row that failed alone.
    QList<std::optional<qint64>> rowIDs;
};

std::unique_ptr<NoteStore> NoteStore::open(const std::optional<QString> &path, StoreError *error)
{
    StoreError failure;
    std::unique_ptr<NoteStore> store;
    if (!path || *path == QLatin1String(":memory:")) {
        if (SqliteDatabase database = NoteStoreFile::openInMemory(failure); database.isOpen())
            store.reset(new NoteStore(std::move(database)));
    } else if (NoteStoreFile::prepare(*path, failure)) {
        // Every row is read, from a view that writes nothing, before the first write: a store
        // that cannot be read whole is refused as it is, companions and all.
        std::optional<NoteStoreFile::View> view = NoteStoreFile::openView(*path, failure);
        std::optional<NoteList> records = view ? loadRecords(view->database, failure) : std::nullopt;
        view.reset();
        SqliteDatabase database = records ? NoteStoreFile::open(*path, failure) : SqliteDatabase();
        if (database.isOpen() && NoteStoreFile::probeWrite(database, failure)) {
            store.reset(new NoteStore(std::move(database)));
            store->adopt(std::move(*records));
        }
    }
    if (!store) {
        if (error)
            *error = failure;
        return nullptr;
    }
    store->reload();
    return store;
}

std::optional<QString> NoteStore::defaultStoreURL(StoreError *error)
{
    const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString folder = dataHome + QStringLiteral("/Lumivane");
    if (dataHome.isEmpty() || !QDir().mkpath(folder)) {
        if (error)
            *error = {StoreError::Kind::locationUnavailable, QDir::toNativeSeparators(folder)};
        return std::nullopt;
    }
    return folder + QStringLiteral("/Notes.store");
}

NoteStore::NoteStore(SqliteDatabase database)
    : m_database(std::move(database))
    , m_insert(m_database.prepare(NoteTable::insertSql().constData()))
    , m_update(m_database.prepare(NoteTable::updateSql().constData()))
    , m_delete(m_database.prepare(NoteTable::deleteSql().constData()))
    , m_checkpointer(WalCheckpointer::start(m_database.handle()))
    , m_writer(std::make_unique<StoreWriter>())
{ }

NoteStore::~NoteStore()
{
    // The last text typed is in the file before the process ends.
    m_writer.reset();
    // Records outlive the store when someone still holds them; they are no longer part of it.
    for (const auto &note : std::as_const(m_records))
        note->m_place.store = nullptr;
}

std::optional<NoteStore::NoteList> NoteStore::loadRecords(const SqliteDatabase &database, StoreError &error)
{
    NoteList records;
    QSet<QUuid> ids;
    SqliteStatement select = database.prepare(NoteTable::selectAllSql().constData());
    for (;;) {
        switch (select.isValid() ? select.step() : SqliteStatement::StepResult::error) {
        case SqliteStatement::StepResult::row: {
            bool unreadable = false;
            NoteAttributes attributes = NoteTable::read(select, 1, unreadable);
            // Every row is a note the user can reach: one whose id is unreadable, or taken by
            // an older row (a copy, or the same id in other letters), becomes a note of its own.
            if (attributes.id.isNull() || ids.contains(attributes.id)) {
                attributes.takeNewIdentity(!attributes.id.isNull());
                unreadable = true;
            }
            ids.insert(attributes.id);
            auto note = std::make_shared<Note>(attributes);
            note->m_place.rowID = select.integer(0);
            // The record holds sound values where the row does not; the next save writes them.
            note->m_hasUnsavedChanges = unreadable || !(note->m_attributes == attributes);
            records.append(std::move(note));
            continue;
        }
        case SqliteStatement::StepResult::done:
            return records;
        case SqliteStatement::StepResult::error:
            error = {StoreError::Kind::cannotOpen, database.errorMessage()};
            return std::nullopt;
        }
    }
}

void NoteStore::adopt(NoteList records)
{
    m_records.reserve(records.size());
    for (const auto &note : std::as_const(records)) {
        note->m_place.store = this;
        note->m_place.sequence = m_nextSequence++;
        m_records.insert(note.get(), note);
        if (note->m_hasUnsavedChanges) {
            ++note->m_place.changes;
            queueForSave(note);
        }
    }
    m_unplaced = std::move(records);
    for (const auto &note : std::as_const(m_unplaced))
        note->m_place.queuedForPlacing = true;
}

NoteStore::NoteList NoteStore::search(QStringView query) const
{
    const QStringView trimmed = trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return m_notes;
    // Each note's folded text is kept until its text changes; a query only folds itself.
    const QStringMatcher needle(foldedForSearch(trimmed));
    NoteList found;
    for (const auto &note : m_notes) {
        if (needle.indexIn(note->searchText()) >= 0)
            found.append(note);
    }
    return found;
}

void NoteStore::insert(const std::shared_ptr<Note> &note)
{
    if (!note || note->m_place.store)
        return;
    // A record removed and inserted again before a save simply stays.
    if (note->m_place.rowID != 0 && !m_pendingDeletions.removeOne(note->m_place.rowID))
        note->m_place.rowID = 0;
    note->m_place.store = this;
    note->m_place.sequence = m_nextSequence++;
    m_records.insert(note.get(), note);
    note->m_hasUnsavedChanges = true;
    ++note->m_place.changes;
    queueForSave(note);
    queueForPlacing(note);
}

void NoteStore::remove(Note &note)
{
    if (!contains(note))
        return;
    // A row being added is deleted by its id, which only its write gives.
    if (awaitsRowID(note))
        waitForWrites();
    const std::shared_ptr<Note> record = m_records.take(&note);
    note.m_place.store = nullptr;
    if (note.m_place.rowID != 0)
        m_pendingDeletions.append(note.m_place.rowID);
    queueForPlacing(record);
}

void NoteStore::queueForSave(const std::shared_ptr<Note> &note)
{
    if (!std::exchange(note->m_place.queuedForSave, true))
        m_unsaved.append(note);
}

void NoteStore::queueForPlacing(const std::shared_ptr<Note> &note)
{
    if (!std::exchange(note->m_place.queuedForPlacing, true))
        m_unplaced.append(note);
}

void NoteStore::recordChanged(Note &note)
{
    queueForSave(m_records.value(&note));
}

void NoteStore::recordMoved(Note &note)
{
    queueForPlacing(m_records.value(&note));
}

bool NoteStore::hasChanges() const
{
    return !m_pendingDeletions.isEmpty()
        || std::any_of(m_unsaved.cbegin(), m_unsaved.cend(), [this](const auto &note) {
               return contains(*note) && note->m_hasUnsavedChanges
                   && note->m_place.handedChanges != note->m_place.changes;
           });
}

void NoteStore::save()
{
    collectWrites();
    if (!hasChanges())
        return;
    // A record changed again while its new row is being written updates that row, whose id
    // only that write gives.
    if (std::any_of(m_unsaved.cbegin(), m_unsaved.cend(), [this](const auto &note) {
            return awaitsRowID(*note) && note->m_place.handedChanges != note->m_place.changes;
        }))
        waitForWrites();
    Batch batch = takeBatch();
    const RowWrites &writes = batch.writes;
    // A deletion waits for the writes before it: a record removed and inserted again before it is
    // committed keeps its row.
    if (writes.deletions.isEmpty() && (isWriting() || writes.bytes() >= WalCheckpointer::largeCommitBytes)) {
        m_writer->post([this, writes] {
            WriteResult result = write(writes);
            {
                const std::lock_guard lock(m_finishedMutex);
                m_finished.push_back(std::move(result));
            }
            QMetaObject::invokeMethod(this, &NoteStore::collectWrites, Qt::QueuedConnection);
        });
        m_handed.push_back(std::move(batch));
        return;
    }
    waitForWrites();
    apply(batch, write(writes));
}

bool NoteStore::isWriting() const
{
    return !m_handed.empty();
}

bool NoteStore::awaitsRowID(const Note &note) const
{
    return note.m_place.rowID == 0 && note.m_place.handedChanges != 0 && isWriting();
}

void NoteStore::afterWrites(std::function<void()> done)
{
    if (isWriting())
        m_handed.back().applied.push_back(std::move(done));
    else
        done();
}

void NoteStore::waitForWrites()
{
    m_writer->waitUntilIdle();
    collectWrites();
}

void NoteStore::collectWrites()
{
    for (;;) {
        WriteResult result;
        {
            const std::lock_guard lock(m_finishedMutex);
            if (m_finished.empty())
                return;
            result = std::move(m_finished.front());
            m_finished.erase(m_finished.begin());
        }
        const Batch batch = std::move(m_handed.front());
        m_handed.erase(m_handed.begin());
        apply(batch, result);
        for (const auto &done : batch.applied)
            done();
    }
}

NoteStore::Batch NoteStore::takeBatch()
{
    Batch batch;
    batch.writes.deletions = m_pendingDeletions;
    for (const auto &note : std::as_const(m_unsaved)) {
        Note::StorePlace &place = note->m_place;
        if (!contains(*note) || !note->m_hasUnsavedChanges || place.handedChanges == place.changes)
            continue;
        place.handedChanges = place.changes;
        batch.writes.rows.append({place.rowID, note->m_attributes});
        batch.notes.append(note);
        batch.changes.append(place.changes);
    }
    return batch;
}

NoteStore::WriteResult NoteStore::write(const RowWrites &writes)
{
    // A row that SQLite refuses on its own stays pending alone: it must not hold back every
    // other note.
    WriteResult result;
    if (m_checkpointer)
        m_checkpointer->beginWrite(writes.bytes());
    const auto failedAlone = [this, &result]() {
        if (result.failure.isEmpty())
            result.failure = m_database.errorMessage();
        return concernsOneRow(m_database.errorCode()) && m_database.isInTransaction();
    };
    bool ok = m_database.execute("BEGIN IMMEDIATE");
    for (qsizetype i = 0; ok && i < writes.deletions.size(); ++i) {
        m_delete.bind(1, writes.deletions[i]);
        const bool done = m_delete.run();
        m_delete.reset();
        if (done)
            result.deleted.append(writes.deletions[i]);
        else
            ok = failedAlone();
    }
    for (qsizetype i = 0; ok && i < writes.rows.size(); ++i) {
        const RowWrites::Row &row = writes.rows[i];
        SqliteStatement &statement = row.rowID == 0 ? m_insert : m_update;
        NoteTable::bind(statement, row.attributes);
        if (row.rowID != 0)
            statement.bind(int(LumivaneSchemaV1::attributes.size()) + 1, row.rowID);
        const bool done = statement.run();
        statement.reset();
        if (done)
            result.rowIDs.append(row.rowID != 0 ? row.rowID : m_database.lastInsertRowId());
        else if ((ok = failedAlone()))
            result.rowIDs.append(std::nullopt);
    }
    if (ok)
        ok = m_database.execute("COMMIT");
    if (!ok) {
        if (result.failure.isEmpty())
            result.failure = m_database.errorMessage();
        if (m_database.isInTransaction())
            m_database.execute("ROLLBACK");
    }
    result.committed = ok;
    if (m_checkpointer)
        m_checkpointer->endWrite(ok);
    return result;
}

void NoteStore::apply(const Batch &batch, const WriteResult &result)
{
    // The records learn their rows and lose their marks only once the commit went through,
    // and only when they did not change since, so a failed save leaves everything pending
    // exactly as before.
    if (!result.failure.isEmpty())
        Log::savingNotesFailed(StoreError {StoreError::Kind::saveFailed, result.failure}.description());
    for (qsizetype i = 0; i < batch.notes.size(); ++i) {
        Note &note = *batch.notes[i];
        const std::optional<qint64> rowID = result.committed ? result.rowIDs.value(i) : std::nullopt;
        if (!rowID) {
            if (note.m_place.handedChanges == batch.changes[i])
                note.m_place.handedChanges = 0;
            continue;
        }
        note.m_place.rowID = *rowID;
        if (note.m_place.changes == batch.changes[i])
            note.m_hasUnsavedChanges = false;
    }
    if (!result.committed)
        return;
    for (const qint64 rowID : result.deleted)
        m_pendingDeletions.removeOne(rowID);
    m_unsaved.removeIf([this](const std::shared_ptr<Note> &note) {
        const bool done = !contains(*note) || !note->m_hasUnsavedChanges;
        if (done)
            note->m_place.queuedForSave = false;
        return done;
    });
}

void NoteStore::reload()
{
    if (m_unplaced.isEmpty())
        return;
    if (m_unplaced.size() > (m_notes.size() + m_deletedNotes.size()) / rebuildDivisor) {
        rebuildLists();
        return;
    }
    bool liveChanged = false;
    bool trashedChanged = false;
    const NoteList unplaced = std::exchange(m_unplaced, {});
    for (const auto &note : unplaced) {
        note->m_place.queuedForPlacing = false;
        const bool wasPlaced = note->m_place.list != Note::StorePlace::List::none;
        relist(note, liveChanged, trashedChanged);
        if (!contains(*note)) {
            if (wasPlaced)
                indexRemoved(*note);
        } else if (!wasPlaced) {
            indexAdded(note);
        } else if (m_sharedIDs.contains(note->id())) {
            // Inserted again, it joined the store anew.
            reindexSharedID(note->id());
        }
    }
    if (liveChanged)
        Q_EMIT notesChanged();
    if (trashedChanged)
        Q_EMIT deletedNotesChanged();
}

void NoteStore::rebuildLists()
{
    for (const auto &note : std::as_const(m_unplaced))
        note->m_place.queuedForPlacing = false;
    m_unplaced.clear();
    for (const auto &note : std::as_const(m_notes))
        note->m_place.list = Note::StorePlace::List::none;
    for (const auto &note : std::as_const(m_deletedNotes))
        note->m_place.list = Note::StorePlace::List::none;

    NoteList records = m_records.values();
    std::sort(records.begin(), records.end(),
        [](const auto &a, const auto &b) { return a->m_place.sequence < b->m_place.sequence; });
    QHash<QUuid, std::shared_ptr<Note>> index;
    index.reserve(records.size());
    m_sharedIDs.clear();
    NoteList live;
    NoteList trashed;
    live.reserve(records.size());
    for (const auto &note : std::as_const(records)) {
        // Of two records with one id, the first loaded keeps the place.
        if (index.contains(note->id()))
            m_sharedIDs.insert(note->id());
        else
            index.insert(note->id(), note);
        settle(*note);
        (note->isDeleted() ? trashed : live).append(note);
    }
    const auto order = [](const auto &a, const auto &b) { return listedBefore(*a, *b); };
    std::sort(live.begin(), live.end(), order);
    std::sort(trashed.begin(), trashed.end(), order);
    m_index = std::move(index);
    if (live != m_notes) {
        m_notes = std::move(live);
        Q_EMIT notesChanged();
    }
    if (trashed != m_deletedNotes) {
        m_deletedNotes = std::move(trashed);
        Q_EMIT deletedNotesChanged();
    }
}

bool NoteStore::listedBefore(const Note &a, const Note &b)
{
    const Note::StorePlace &x = a.m_place;
    const Note::StorePlace &y = b.m_place;
    return x.listedTime != y.listedTime ? x.listedTime > y.listedTime : x.listedSequence < y.listedSequence;
}

NoteStore::NoteList &NoteStore::listOf(Note::StorePlace::List list)
{
    return list == Note::StorePlace::List::live ? m_notes : m_deletedNotes;
}

void NoteStore::settle(Note &note)
{
    Note::StorePlace &where = note.m_place;
    where.list = note.isDeleted() ? Note::StorePlace::List::trashed : Note::StorePlace::List::live;
    where.listedTime = note.isDeleted() ? *note.deletedAt() : note.modifiedAt();
    where.listedSequence = where.sequence;
}

void NoteStore::relist(const std::shared_ptr<Note> &note, bool &liveChanged, bool &trashedChanged)
{
    using List = Note::StorePlace::List;
    const auto before = [](const std::shared_ptr<Note> &listed, const Note *wanted) {
        return listedBefore(*listed, *wanted);
    };
    Note::StorePlace &where = note->m_place;
    const List oldList = where.list;
    qsizetype oldPosition = -1;
    if (oldList != List::none) {
        NoteList &list = listOf(oldList);
        auto it = std::lower_bound(list.begin(), list.end(), note.get(), before);
        if (it == list.end() || *it != note)
            it = std::find(list.begin(), list.end(), note);
        oldPosition = it - list.begin();
        list.erase(it);
        where.list = List::none;
    }
    qsizetype newPosition = -1;
    if (contains(*note)) {
        settle(*note);
        NoteList &list = listOf(where.list);
        newPosition = std::lower_bound(list.begin(), list.end(), note.get(), before) - list.begin();
        list.insert(newPosition, note);
    }
    // Put back where it was, the list is as before.
    if (oldList == where.list && oldPosition == newPosition)
        return;
    for (const List changed : {oldList, where.list}) {
        if (changed != List::none)
            (changed == List::live ? liveChanged : trashedChanged) = true;
    }
}

void NoteStore::indexAdded(const std::shared_ptr<Note> &note)
{
    if (!m_index.contains(note->id())) {
        m_index.insert(note->id(), note);
        return;
    }
    m_sharedIDs.insert(note->id());
    reindexSharedID(note->id());
}

void NoteStore::indexRemoved(const Note &note)
{
    if (m_sharedIDs.contains(note.id()))
        reindexSharedID(note.id());
    else if (m_index.value(note.id()).get() == &note)
        m_index.remove(note.id());
}

void NoteStore::reindexSharedID(const QUuid &id)
{
    std::shared_ptr<Note> first;
    int count = 0;
    for (const auto &note : std::as_const(m_records)) {
        if (note->id() != id)
            continue;
        ++count;
        if (!first || note->m_place.sequence < first->m_place.sequence)
            first = note;
    }
    if (first)
        m_index.insert(id, first);
    else
        m_index.remove(id);
    if (count < 2)
        m_sharedIDs.remove(id);
}

void NoteStore::publish(const QUuid &noteID, StoreEvent::Kind kind, ChangeOrigin origin)
{
    Q_EMIT storeEvent(StoreEvent {noteID, kind, origin});
}

QMetaObject::Connection NoteStore::observe(
    const QObject *context, std::function<void(const StoreEvent &)> handler)
{
    return connect(this, &NoteStore::storeEvent, context, std::move(handler), Qt::DirectConnection);
}
