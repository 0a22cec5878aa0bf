/*
 * Turns each call into a job for one worker thread and reports its result through a ResumeOnce
 * shared with a watchdog timer. The public methods wrap their arguments in a lambda for run(),
 * which adds the launch check and the watchdog; enqueue() queues the job and serveJobs() runs it.
 * The mutex guards m_jobs and m_stopping, while m_remote is set up before the thread starts.
 */
#include "notesapp/GnoteBridge.h"

#include "model/NoteDocument.h"
#include "notesapp/GnoteRemote.h"
#include "notesapp/ResumeOnce.h"

#include <QThread>
#include <QTimer>

GnoteBridge::GnoteBridge(
    const QDBusConnection &connection, int eventTimeoutSeconds, double watchdogSeconds, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_eventTimeoutSeconds(eventTimeoutSeconds)
    , m_watchdogSeconds(watchdogSeconds)
{ }

GnoteBridge::~GnoteBridge()
{
    if (!m_thread)
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // Ends the wait of an operation under way, and every wait it would start after.
    m_thread->requestInterruption();
    m_thread->quit();
    // Jobs use m_remote, the mutex and `this`, so the thread must have ended before the members
    // are destroyed.
    m_thread->wait();
}

void GnoteBridge::enqueue(std::function<void()> job)
{
    // m_thread is tested without the lock, so calls must come from one thread.
    if (!m_thread) {
        m_remote = std::make_unique<GnoteRemote>(m_connection, std::chrono::seconds(m_eventTimeoutSeconds));
        m_thread.reset(QThread::create([this] { serveJobs(); }));
        m_thread->setObjectName(QString::fromLatin1(queueName));
        m_thread->start();
    }
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void GnoteBridge::serveJobs()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Stopping goes before waiting jobs: those still in the queue are never run.
            if (m_stopping)
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Runs without the lock, so enqueue() does not wait for an operation under way.
        job();
    }
}

template <typename T>
void GnoteBridge::run(
    std::function<NotesAppResult<T>(GnoteRemote &remote)> operation, NotesAppCompletion<T> done)
{
    // Held by both the job and the timer, so it lives until the later of the two has let go.
    auto once = std::make_shared<ResumeOnce<T>>(this, std::move(done));
    const auto watchdog = std::chrono::milliseconds(qRound64(m_watchdogSeconds * 1000));
    // `this` outlives the thread: the destructor waits for it.
    enqueue([this, operation = std::move(operation), once, watchdog] {
        m_remote->allowOneRetry();
        if (!m_remote->ensureRunning()) {
            once->resume(NotesAppError::notesUnavailable());
            return;
        }
        // Started only once Gnote runs: a launch has bounds of its own.
        QMetaObject::invokeMethod(
            this,
            [this, once, watchdog] {
                // The timer is started on the bridge's own thread, because the worker is occupied
                // by the operation. With `this` as its context it cannot fire after the bridge is
                // gone.
                QTimer::singleShot(watchdog, this, [once] { once->resume(NotesAppError::timedOut()); });
            },
            Qt::QueuedConnection);
        once->resume(operation(*m_remote));
    });
}

void GnoteBridge::createNote(const QString &folderName, const QString &title, const NoteDocument &body,
    NotesAppCompletion<QString> done)
{
    // Captured by value: the caller's arguments may be gone when the job runs.
    run<QString>(
        [=](GnoteRemote &remote) { return remote.createNote(folderName, title, body); }, std::move(done));
}

void GnoteBridge::updateNote(const QString &noteID, const QString &title, const NoteDocument &body,
    NotesAppCompletion<NotesAppDone> done)
{
    run<NotesAppDone>(
        [=](GnoteRemote &remote) { return remote.updateNote(noteID, title, body); }, std::move(done));
}

void GnoteBridge::recentNotes(int limit, NotesAppCompletion<QList<NotesAppNoteSummary>> done)
{
    run<QList<NotesAppNoteSummary>>(
        [=](GnoteRemote &remote) { return remote.recentNotes(limit); }, std::move(done));
}

void GnoteBridge::noteBody(const QString &noteID, NotesAppCompletion<QString> done)
{
    run<QString>([=](GnoteRemote &remote) { return remote.noteBody(noteID); }, std::move(done));
}
