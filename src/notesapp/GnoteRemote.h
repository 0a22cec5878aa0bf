#pragma once

#include "notesapp/NotesAppNoteSummary.h"
#include "notesapp/NotesAppResult.h"

#include <QDBusConnection>
#include <QList>
#include <QVariantList>
#include <chrono>

class QDBusError;
class QDBusMessage;
class QDBusPendingCall;
struct NoteDocument;

// Gnote's remote control on the session bus, as the bridge's own thread uses it. Every
// operation blocks that thread until Gnote has answered each call it makes, a call times
// out, or the thread is asked to stop; the main thread never waits for Gnote.
class GnoteRemote {
public:
    static constexpr const char *serviceName = "org.gnome.Gnote";
    static constexpr const char *objectPath = "/org/gnome/Gnote/RemoteControl";
    static constexpr const char *interfaceName = "org.gnome.Gnote.RemoteControl";
    // Gnote's folders are notebooks: a note is in one when it carries this tag with the
    // notebook's name after it.
    static constexpr const char *notebookTagPrefix = "system:notebook:";
    // Notebook templates are notes too, but not the user's.
    static constexpr const char *templateTag = "system:template";

    static constexpr int launchPolls = 30;
    static constexpr std::chrono::milliseconds launchPollInterval {150};
    // The pause before a call that came too early is tried again.
    static constexpr std::chrono::milliseconds settleDelay {700};
    static constexpr int maximumTitleAttempts = 100;

    GnoteRemote(const QDBusConnection &connection, std::chrono::milliseconds callTimeout);

    // True when Gnote runs, after starting it by D-Bus activation when it is installed.
    bool ensureRunning();
    // Lets one call of the next operation that finds Gnote not ready try again after a
    // pause: the first call after an activation can come too early.
    void allowOneRetry() { m_mayRetry = true; }

    NotesAppResult<QString> createNote(
        const QString &folderName, const QString &title, const NoteDocument &body);
    NotesAppResult<NotesAppDone> updateNote(
        const QString &noteID, const QString &title, const NoteDocument &body);
    NotesAppResult<QList<NotesAppNoteSummary>> recentNotes(int limit);
    NotesAppResult<QString> noteBody(const QString &noteID);

    static NotesAppError errorFromDbus(const QDBusError &error);

private:
    static QDBusMessage gnoteCall(const char *method, const QVariantList &arguments = {});
    static QDBusMessage busCall(const char *method, const QVariantList &arguments = {});

    // The first value of every reply, in order, or the error of the first call that failed.
    NotesAppResult<QVariantList> ask(const QList<QDBusMessage> &calls);
    template <typename T> NotesAppResult<T> ask(const QDBusMessage &call);
    bool waitForAll(const QList<QDBusPendingCall> &calls);
    // False when the thread was asked to stop meanwhile.
    bool pause(std::chrono::milliseconds delay);
    bool isStopping() const;
    // Gnote owns its name a moment before it serves its remote control, longer on a busy
    // computer: waits until it answers, for at most one call's timeout. False when the
    // thread was asked to stop meanwhile.
    bool waitUntilServing();

    // `title`, or the first of "title (2)", "title (3)", ... that no other note has:
    // Gnote refuses to make a note whose title is taken.
    NotesAppResult<QString> freeTitle(const QString &title, const QString &ownID);
    // Writes title and body, keeping the note's tags, and reads the note back.
    NotesAppResult<NotesAppDone> writeNote(
        const QString &noteID, const QString &title, const NoteDocument &body);

    QDBusConnection m_connection;
    std::chrono::milliseconds m_callTimeout;
    bool m_mayRetry = false;
};
