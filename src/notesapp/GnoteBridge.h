#pragma once

#include "notesapp/NotesAppBridge.h"

#include <QDBusConnection>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class GnoteRemote;
class QThread;

// The bridge to Gnote over its D-Bus remote control. The calls run one after another on a
// thread of their own; each is bounded by a per-call timeout and, once Gnote runs, by a
// watchdog over the whole operation. When the watchdog wins, the caller hears `timedOut`
// at once; the operation runs on to its end and its late answer is dropped.
class GnoteBridge final : public QObject, public NotesAppBridge {
    Q_OBJECT
public:
    static constexpr const char *queueName = "com.lumivane.notesapp";

    // The thread starts with the first call.
    GnoteBridge(const QDBusConnection &connection, int eventTimeoutSeconds, double watchdogSeconds,
        QObject *parent = nullptr);
    // Stops the thread; an operation under way ends at its next call.
    ~GnoteBridge() override;

    int eventTimeoutSeconds() const { return m_eventTimeoutSeconds; }
    double watchdogSeconds() const { return m_watchdogSeconds; }

    void createNote(const QString &folderName, const QString &title, const NoteDocument &body,
        NotesAppCompletion<QString> done) override;
    void updateNote(const QString &noteID, const QString &title, const NoteDocument &body,
        NotesAppCompletion<NotesAppDone> done) override;
    void recentNotes(int limit, NotesAppCompletion<QList<NotesAppNoteSummary>> done) override;
    void noteBody(const QString &noteID, NotesAppCompletion<QString> done) override;

private:
    template <typename T>
    void run(std::function<NotesAppResult<T>(GnoteRemote &remote)> operation, NotesAppCompletion<T> done);
    void enqueue(std::function<void()> job);
    // The thread's whole life: one job after another until the bridge stops.
    void serveJobs();

    QDBusConnection m_connection;
    int m_eventTimeoutSeconds;
    double m_watchdogSeconds;
    std::unique_ptr<GnoteRemote> m_remote;
    std::unique_ptr<QThread> m_thread;
    // The jobs wait here rather than as events of the thread: a job waits for Gnote in an
    // event loop of its own, which must not start the next job.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
};
