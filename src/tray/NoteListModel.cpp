/*
 * Holds the shown notes as list rows and turns each new list into the remove, move and insert
 * signals that lead to it. setNotes() first drops the rows that are gone, then walks the new list
 * from the top, so the rows above the current one already match. It sends no dataChanged for a
 * kept row; noteChanged() and allNotesChanged() do that.
 */
#include "tray/NoteListModel.h"

#include "tray/NoteRow.h"

#include <QSet>

NoteListModel::NoteListModel(QObject *parent)
    : QAbstractListModel(parent)
{ }

int NoteListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant NoteListModel::data(const QModelIndex &index, int role) const
{
    const std::shared_ptr<Note> shown = note(index.row());
    if (!index.isValid() || !shown)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return NoteRow::displayTitle(*shown);
    case SubtitleRole:
        return NoteRow::subtitle(*shown, now());
    case Qt::AccessibleTextRole:
        return NoteRow::accessibleText(*shown, now());
    default:
        return QVariant();
    }
}

std::shared_ptr<Note> NoteListModel::note(int row) const
{
    return row >= 0 && row < m_notes.size() ? m_notes.at(row) : nullptr;
}

int NoteListModel::row(const QUuid &noteID, int from) const
{
    for (int i = from; i < m_notes.size(); ++i) {
        if (m_notes.at(i)->id() == noteID)
            return i;
    }
    return -1;
}

void NoteListModel::setNotes(const NoteStore::NoteList &notes)
{
    removeRowsMissingFrom(notes);
    QSet<QUuid> shown;
    for (const auto &note : std::as_const(m_notes))
        shown.insert(note->id());
    for (int i = 0; i < notes.size(); ++i) {
        const QUuid &id = notes.at(i)->id();
        if (i < m_notes.size() && m_notes.at(i)->id() == id) {
            // The store may hold a new record under the same id.
            m_notes[i] = notes.at(i);
            continue;
        }
        // Rows above i are settled, so the search starts below it. Going from A, B, C to C, A, B
        // moves row 2 to 0, after which A and B match where they stand.
        if (const int from = shown.contains(id) ? row(id, i + 1) : -1; from >= 0) {
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), i);
            m_notes.move(from, i);
            m_notes[i] = notes.at(i);
            endMoveRows();
            continue;
        }
        // A run of notes new to the list goes in at once.
        int end = i + 1;
        while (end < notes.size() && !shown.contains(notes.at(end)->id()))
            ++end;
        beginInsertRows(QModelIndex(), i, end - 1);
        for (int k = i; k < end; ++k) {
            m_notes.insert(k, notes.at(k));
            shown.insert(notes.at(k)->id());
        }
        endInsertRows();
        // The loop's own ++i then goes on at end, the first row after the run.
        i = end - 1;
    }
}

void NoteListModel::removeRowsMissingFrom(const NoteStore::NoteList &notes)
{
    QSet<QUuid> wanted;
    for (const auto &note : notes)
        wanted.insert(note->id());
    // From the end, one run of neighbouring rows at a time.
    int last = int(m_notes.size()) - 1;
    // Removing from the end keeps the numbers of the rows still to be checked. With rows A, B, C,
    // D and only A and D wanted, first is 1 and last is 2, so one signal covers both.
    while (last >= 0) {
        if (wanted.contains(m_notes.at(last)->id())) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanted.contains(m_notes.at(first - 1)->id()))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_notes.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }
}

void NoteListModel::noteChanged(const QUuid &noteID)
{
    const int changed = row(noteID);
    if (changed >= 0)
        Q_EMIT dataChanged(index(changed), index(changed));
}

void NoteListModel::allNotesChanged()
{
    if (!m_notes.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_notes.size()) - 1));
}
