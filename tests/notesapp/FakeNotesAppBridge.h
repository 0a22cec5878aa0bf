/*
 * Stands in for the notes app in tests, without any process or bus behind it. A call is first
 * recorded, then its result is settled from the public fields, and the completion goes through
 * answerLater(), which queues it on the event loop or holds it. A test therefore sets errors,
 * notes and bodies before the call they are meant for, and runs the event loop or releases the
 * answers to receive them.
 */
#pragma once

#include "model/NoteDocument.h"
#include "notesapp/NotesAppBridge.h"

#include <QHash>
#include <QList>
#include <QTimer>
#include <functional>

// Records every call and answers it on a later turn of the event loop, as the real bridge
// does; with `holdAnswers` the answers wait until the test releases them.
class FakeNotesAppBridge : public NotesAppBridge {
public:
    // One record serves all operations; fields that an operation does not have stay empty, and
    // `limit` stays 0.
    struct Call {
        QString operation;
        QString folder;
        QString noteID;
        QString title;
        NoteDocument body;
        int limit = 0;
    };

    void createNote(const QString &folderName, const QString &title, const NoteDocument &body,
        NotesAppCompletion<QString> done) override
    {
        calls.append({QStringLiteral("createNote"), folderName, {}, title, body, 0});
        // The counter moves only on success: after a failed call the first note made is still
        // "gnote-1".
        const NotesAppResult<QString> answer
            = createError ? NotesAppResult<QString>(*createError) : QStringLiteral("gnote-%1").arg(++m_made);
        answerLater([done, answer] { done(answer); });
    }

    void updateNote(const QString &noteID, const QString &title, const NoteDocument &body,
        NotesAppCompletion<NotesAppDone> done) override
    {
        calls.append({QStringLiteral("updateNote"), {}, noteID, title, body, 0});
        const NotesAppResult<NotesAppDone> answer
            = updateError ? NotesAppResult<NotesAppDone>(*updateError) : NotesAppDone();
        answerLater([done, answer] { done(answer); });
    }

    void recentNotes(int limit, NotesAppCompletion<QList<NotesAppNoteSummary>> done) override
    {
        calls.append({QStringLiteral("recentNotes"), {}, {}, {}, {}, limit});
        const NotesAppResult<QList<NotesAppNoteSummary>> answer = listError
            ? NotesAppResult<QList<NotesAppNoteSummary>>(*listError)
            : NotesAppResult<QList<NotesAppNoteSummary>>(notes.mid(0, limit));
        answerLater([done, answer] { done(answer); });
    }

    void noteBody(const QString &noteID, NotesAppCompletion<QString> done) override
    {
        calls.append({QStringLiteral("noteBody"), {}, noteID, {}, {}, 0});
        // A configured error wins over a body. An id found in neither is answered with an empty
        // string as a success, not as a missing note.
        const NotesAppResult<QString> answer = bodyErrors.contains(noteID)
            ? NotesAppResult<QString>(bodyErrors.value(noteID))
            : NotesAppResult<QString>(bodies.value(noteID));
        answerLater([done, answer] { done(answer); });
    }

    // Answers every call held so far, in the order they were made.
    void releaseAnswers()
    {
        // The list is emptied before the first answer runs, so a completion may make further
        // calls: with `holdAnswers` still set, these are held for the next release.
        const QList<std::function<void()>> held = std::exchange(m_held, {});
        for (const auto &answer : held)
            answer();
    }

    qsizetype heldAnswers() const { return m_held.size(); }

    QList<Call> calls;
    bool holdAnswers = false;
    std::optional<NotesAppError> createError;
    std::optional<NotesAppError> updateError;
    std::optional<NotesAppError> listError;
    QList<NotesAppNoteSummary> notes;
    QHash<QString, QString> bodies;
    QHash<QString, NotesAppError> bodyErrors;

private:
    void answerLater(std::function<void()> answer)
    {
        // Read when the call is made, so clearing the flag later does not let go of answers
        // already held.
        if (holdAnswers)
            m_held.append(std::move(answer));
        else
            QTimer::singleShot(0, std::move(answer));
    }

    QList<std::function<void()>> m_held;
    int m_made = 0;
};
