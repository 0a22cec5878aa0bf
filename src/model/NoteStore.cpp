#include "model/NoteStore.h"

#include "foundation/Log.h"
#include "foundation/TextFolding.h"
#include "model/LumivaneSchemaV1.h"
#include "model/NoteStoreFile.h"
#include "model/NoteTable.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>

std::unique_ptr<NoteStore> NoteStore::open(const std::optional<QString> &path, StoreError *error)
{
    StoreError failure;
    const bool inMemory = !path || *path == QLatin1String(":memory:");
    SqliteDatabase database
        = inMemory ? NoteStoreFile::openInMemory(failure) : NoteStoreFile::open(*path, failure);
    std::unique_ptr<NoteStore> store;
    if (database.isOpen()) {
        store.reset(new NoteStore(std::move(database)));
        // Every row is read before the first write, so a store that cannot be read whole
        // is refused as it is.
        if (!store->load(failure) || (!inMemory && !NoteStoreFile::probeWrite(store->m_database, failure)))
            store.reset();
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
{ }

NoteStore::~NoteStore()
{
    // Records outlive the store when someone still holds them; they are no longer part of it.
    for (const auto &note : std::as_const(m_records))
        note->m_isInStore = false;
}

bool NoteStore::load(StoreError &error)
{
    SqliteStatement select = m_database.prepare(NoteTable::selectAllSql().constData());
    for (;;) {
        switch (select.isValid() ? select.step() : SqliteStatement::StepResult::error) {
        case SqliteStatement::StepResult::row: {
            auto note = std::make_shared<Note>(NoteTable::read(select, 1));
            note->m_rowID = select.integer(0);
            note->m_isInStore = true;
            m_records.append(std::move(note));
            continue;
        }
        case SqliteStatement::StepResult::done:
            return true;
        case SqliteStatement::StepResult::error:
            error = {StoreError::Kind::cannotOpen, m_database.errorMessage()};
            return false;
        }
    }
}

NoteStore::NoteList NoteStore::search(QStringView query) const
{
    const QStringView trimmed = trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return m_notes;
    const QString needle = foldedForSearch(trimmed);
    NoteList found;
    for (const auto &note : m_notes) {
        if (foldedForSearch(note->plainText()).contains(needle))
            found.append(note);
    }
    return found;
}

void NoteStore::insert(const std::shared_ptr<Note> &note)
{
    if (!note || note->m_isInStore)
        return;
    // A record removed and inserted again before a save simply stays.
    if (note->m_rowID != 0) {
        if (!m_pendingDeletions.removeOne(note->m_rowID))
            note->m_rowID = 0;
        note->m_hasUnsavedChanges = true;
    }
    note->m_isInStore = true;
    m_records.append(note);
    m_indexIsStale = true;
}

void NoteStore::remove(Note &note)
{
    if (!note.m_isInStore)
        return;
    note.m_isInStore = false;
    if (note.m_rowID != 0)
        m_pendingDeletions.append(note.m_rowID);
    m_records.removeIf([&note](const std::shared_ptr<Note> &record) { return record.get() == &note; });
    m_indexIsStale = true;
}

bool NoteStore::hasChanges() const
{
    return !m_pendingDeletions.isEmpty()
        || std::any_of(m_records.cbegin(), m_records.cend(),
            [](const auto &note) { return note->m_rowID == 0 || note->m_hasUnsavedChanges; });
}

void NoteStore::save()
{
    if (!hasChanges())
        return;
    QString failure;
    if (!writePendingChanges(failure))
        Log::savingNotesFailed(StoreError {StoreError::Kind::saveFailed, failure}.description());
}

bool NoteStore::writePendingChanges(QString &failure)
{
    // The records learn their rows and lose their marks only once the commit went through,
    // so a failed save leaves everything pending exactly as before.
    if (!m_database.execute("BEGIN IMMEDIATE")) {
        failure = m_database.errorMessage();
        return false;
    }
    QList<std::pair<Note *, qint64>> insertedRows;
    bool ok = true;
    for (const qint64 rowID : std::as_const(m_pendingDeletions)) {
        m_delete.bind(1, rowID);
        ok = m_delete.run();
        m_delete.reset();
        if (!ok)
            break;
    }
    for (qsizetype i = 0; ok && i < m_records.size(); ++i) {
        Note &note = *m_records[i];
        if (note.m_rowID == 0) {
            NoteTable::bind(m_insert, note.m_attributes);
            ok = m_insert.run();
            m_insert.reset();
            insertedRows.append({&note, m_database.lastInsertRowId()});
        } else if (note.m_hasUnsavedChanges) {
            NoteTable::bind(m_update, note.m_attributes);
            m_update.bind(int(LumivaneSchemaV1::attributes.size()) + 1, note.m_rowID);
            ok = m_update.run();
            m_update.reset();
        }
    }
    if (ok)
        ok = m_database.execute("COMMIT");
    if (!ok) {
        failure = m_database.errorMessage();
        if (m_database.isInTransaction())
            m_database.execute("ROLLBACK");
        return false;
    }
    m_pendingDeletions.clear();
    for (const auto &[note, rowID] : std::as_const(insertedRows))
        note->m_rowID = rowID;
    for (const auto &note : std::as_const(m_records))
        note->m_hasUnsavedChanges = false;
    return true;
}

void NoteStore::reload()
{
    // Ids never change, so the index only needs rebuilding when records came or went.
    if (m_indexIsStale) {
        QHash<QUuid, std::shared_ptr<Note>> index;
        index.reserve(m_records.size());
        for (const auto &note : std::as_const(m_records)) {
            // Of two records with one id, the first loaded keeps the place.
            if (!index.contains(note->id()))
                index.insert(note->id(), note);
        }
        m_index = std::move(index);
        m_indexIsStale = false;
    }
    NoteList live;
    NoteList trashed;
    live.reserve(m_records.size());
    for (const auto &note : std::as_const(m_records))
        (note->isDeleted() ? trashed : live).append(note);
    // Stable: notes with equal times keep their load order.
    std::stable_sort(live.begin(), live.end(),
        [](const auto &a, const auto &b) { return a->modifiedAt() > b->modifiedAt(); });
    std::stable_sort(trashed.begin(), trashed.end(), [](const auto &a, const auto &b) {
        return a->deletedAt().value_or(Timestamp(-qInf())) > b->deletedAt().value_or(Timestamp(-qInf()));
    });
    if (live != m_notes) {
        m_notes = std::move(live);
        Q_EMIT notesChanged();
    }
    if (trashed != m_deletedNotes) {
        m_deletedNotes = std::move(trashed);
        Q_EMIT deletedNotesChanged();
    }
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
