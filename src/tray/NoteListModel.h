#pragma once

#include "foundation/Timestamp.h"
#include "model/NoteStore.h"

#include <QAbstractListModel>
#include <functional>

// The rows of the popover's note list: one note each, in the order given. A new list changes
// only the rows that differ (rows gone are removed, new ones inserted, moved ones moved), so a
// search keystroke or a store change never rebuilds the list and the view keeps its place.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { SubtitleRole = Qt::UserRole + 1 };

    explicit NoteListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // Display: the title or "Empty note"; SubtitleRole: "Edited ..."; accessible text: the whole
    // row as it is drawn.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    const NoteStore::NoteList &notes() const { return m_notes; }
    std::shared_ptr<Note> note(int row) const;
    // -1 when no row from `from` on shows the note.
    int row(const QUuid &noteID, int from = 0) const;

    void setNotes(const NoteStore::NoteList &notes);
    // Its row is drawn again (title, date, badges), when there is one.
    void noteChanged(const QUuid &noteID);
    void allNotesChanged();

    // The time the "Edited" dates are counted to.
    Timestamp now() const { return m_now(); }
    void setClock(std::function<Timestamp()> now) { m_now = std::move(now); }

private:
    void removeRowsMissingFrom(const NoteStore::NoteList &notes);

    NoteStore::NoteList m_notes;
    std::function<Timestamp()> m_now = &Timestamp::now;
};
