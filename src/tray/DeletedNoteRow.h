#pragma once

#include "foundation/Timestamp.h"

#include <QWidget>
#include <functional>
#include <memory>

class ColorDot;
class ElidedLabel;
class Note;
class QLabel;

// One row of Recently Deleted: the note's colour dot and title, "Sync conflict copy" for a
// conflict copy, the days it has left, a Restore button and a button that deletes it for good.
class DeletedNoteRow : public QWidget {
    Q_OBJECT
public:
    DeletedNoteRow(std::shared_ptr<Note> note, std::function<void()> restore, std::function<void()> remove,
        Timestamp now, QWidget *parent = nullptr);

    const std::shared_ptr<Note> &note() const { return m_note; }
    // Shows the note as it is now.
    void refresh(Timestamp now);

private:
    std::shared_ptr<Note> m_note;
    ColorDot *m_dot;
    ElidedLabel *m_title;
    QLabel *m_conflict;
    QLabel *m_daysLeft;
};
