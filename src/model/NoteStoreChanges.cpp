/*
 * Turns each edit or life-cycle step on a note into a change of the in-memory record, followed by
 * one shared ending that writes, re-sorts and announces it. Guards run before the first setter, so
 * a refused call leaves times and list order alone. Creating several notes spells that ending out
 * itself to share one save, while emptying the trash repeats the whole cycle per note.
 */
#include "model/NoteDocument.h"
#include "model/NoteStore.h"

std::shared_ptr<Note> NoteStore::create(const std::shared_ptr<Note> &note, ChangeOrigin origin)
{
    insert(note);
    saveReloadAndPublish(note->id(), StoreEvent::Kind::created, origin);
    return note;
}

void NoteStore::create(const QList<std::shared_ptr<Note>> &notes, ChangeOrigin origin)
{
    for (const auto &note : notes)
        insert(note);
    // One transaction covers all the notes, and the first event already finds every one of them in
    // the lists.
    save();
    reload();
    for (const auto &note : notes)
        publish(note->id(), StoreEvent::Kind::created, origin);
}

void NoteStore::updateDocument(const NoteDocument &document, Note &note, ChangeOrigin origin, Timestamp now)
{
    if (contains(note))
        updateDocument(EncodedDocument::of(document), note, origin, now);
}

void NoteStore::updateDocument(
    const EncodedDocument &document, Note &note, ChangeOrigin origin, Timestamp now)
{
    // Equal encoded bytes count as no edit, so the modification time stays and the note keeps its
    // place.
    if (!contains(note) || document.data == note.documentData())
        return;
    note.setDocumentData(document.data, document.plainText);
    note.setModifiedAt(now);
    saveReloadAndPublish(note.id(), StoreEvent::Kind::content, origin);
}

void NoteStore::setColor(NoteColor color, Note &note, ChangeOrigin origin, Timestamp now)
{
    const QString name = rawValue(color);
    if (!contains(note) || note.colorRaw() == name)
        return;
    note.setColorRaw(name);
    note.setModifiedAt(now);
    saveReloadAndPublish(note.id(), StoreEvent::Kind::content, origin);
}

void NoteStore::trash(Note &note, ChangeOrigin origin, Timestamp now)
{
    if (!contains(note) || note.isDeleted())
        return;
    if (note.isEmpty()) {
        purgeRecord(note, origin);
        return;
    }
    note.setDeletedAt(now);
    note.setModifiedAt(now);
    saveReloadAndPublish(note.id(), StoreEvent::Kind::trashed, origin);
}

void NoteStore::restore(Note &note, ChangeOrigin origin, Timestamp now)
{
    if (!contains(note) || !note.isDeleted())
        return;
    // Without a deletion time the note sorts by its modification time, so setting that to now
    // moves it up the live list.
    note.setDeletedAt(std::nullopt);
    note.setConflictOfNoteID(std::nullopt);
    note.setModifiedAt(now);
    saveReloadAndPublish(note.id(), StoreEvent::Kind::restored, origin);
}

void NoteStore::purge(Note &note, ChangeOrigin origin)
{
    if (contains(note))
        purgeRecord(note, origin);
}

void NoteStore::purgeRecord(Note &note, ChangeOrigin origin)
{
    // Copied first because reload() may release the last reference to the record.
    const QUuid id = note.id();
    remove(note);
    saveReloadAndPublish(id, StoreEvent::Kind::purged, origin);
}

QList<QUuid> NoteStore::purgeTrash(Timestamp now, double olderThan)
{
    NoteList picked;
    QList<QUuid> ids;
    for (const auto &note : std::as_const(m_deletedNotes)) {
        // The limit is inclusive: with 60, a note trashed 60 seconds ago goes and one trashed 59
        // seconds ago stays.
        if (note->deletedAt() && now.secondsSince(*note->deletedAt()) >= olderThan) {
            picked.append(note);
            ids.append(note->id());
        }
    }
    // Each purge saves, reloads and publishes on its own; the picked records are held here,
    // so an observer that purges one of them meanwhile does no harm.
    for (const auto &note : std::as_const(picked))
        purge(*note, ChangeOrigin::app);
    return ids;
}

void NoteStore::saveReloadAndPublish(const QUuid &id, StoreEvent::Kind kind, ChangeOrigin origin)
{
    // The event follows even when the write failed or is still under way, so it promises current
    // lists, not a committed row.
    save();
    reload();
    publish(id, kind, origin);
}
