#pragma once

#include "notesapp/NotesAppNoteSummary.h"
#include "notesapp/NotesAppResult.h"

#include <QList>
#include <QString>

struct NoteDocument;

// How the rest of the application talks to the desktop notes app. Every operation returns
// at once and later calls its completion exactly once, on the main thread, with the value or
// one NotesAppError. Calls are served one after another in the order they were made.
class NotesAppBridge {
public:
    virtual ~NotesAppBridge() = default;

    // Makes a note titled `title` holding `body` in the folder `folderName`; gives its id.
    virtual void createNote(const QString &folderName, const QString &title, const NoteDocument &body,
        NotesAppCompletion<QString> done)
        = 0;
    // Replaces the title and the whole body of the note `noteID`; its folder stays.
    virtual void updateNote(const QString &noteID, const QString &title, const NoteDocument &body,
        NotesAppCompletion<NotesAppDone> done)
        = 0;
    // At most `limit` of the user's notes, most recently changed first.
    virtual void recentNotes(int limit, NotesAppCompletion<QList<NotesAppNoteSummary>> done) = 0;
    // The note's body in the notes app's own format.
    virtual void noteBody(const QString &noteID, NotesAppCompletion<QString> done) = 0;
};
