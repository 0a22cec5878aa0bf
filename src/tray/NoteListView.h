#pragma once

#include <QListView>

// The popover's list of notes. Assistive technologies see each row as one button that reads
// the row as drawn; pressing it opens the note, and its named action "Delete Note" deletes it.
// What those actions do is the popover's: the view only asks.
class NoteListView : public QListView {
    Q_OBJECT
public:
    explicit NoteListView(QWidget *parent = nullptr);

    // The name of the row's action that deletes its note, as assistive technologies show it.
    static QString deleteNoteAction();

Q_SIGNALS:
    void openRequested(const QModelIndex &index);
    void deleteRequested(const QModelIndex &index);
};
