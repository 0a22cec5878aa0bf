#include "model/WalCheckpointer.h"

#include <sqlite3.h>
#include <utility>

std::unique_ptr<WalCheckpointer> WalCheckpointer::start(sqlite3 *connection)
{
    const char *file = sqlite3_db_filename(connection, "main");
    if (!file || !*file)
        return nullptr; // in memory: there is no log
    SqliteDatabase own = SqliteDatabase::open(QString::fromUtf8(file), SqliteDatabase::Mode::readWrite);
    if (!own.isOpen() || !own.execute("PRAGMA synchronous = FULL"))
        return nullptr;
    return std::unique_ptr<WalCheckpointer>(new WalCheckpointer(connection, std::move(own)));
}

WalCheckpointer::WalCheckpointer(sqlite3 *connection, SqliteDatabase own)
    : m_connection(connection)
    , m_own(std::move(own))
{
    m_thread = std::thread([this] { run(); });
    sqlite3_wal_hook(m_connection, &WalCheckpointer::committed, this);
}

WalCheckpointer::~WalCheckpointer()
{
    // Back to SQLite's own checkpoints; the store's last close copies what is left.
    sqlite3_wal_autocheckpoint(m_connection, pagesBeforeCheckpoint);
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

int WalCheckpointer::committed(void *checkpointer, sqlite3 *connection, const char *database, int pages)
{
    auto *self = static_cast<WalCheckpointer *>(checkpointer);
    const int added = pages >= self->m_pages ? pages - self->m_pages : pages; // or the log started over
    self->m_pages = pages;
    if (pages < pagesBeforeCheckpoint)
        return SQLITE_OK;
    // After small commits the copy is small too and is made here, as SQLite would: the log
    // then starts over at the next commit. Only a large commit's copy goes to the thread.
    if (added < largeCommitPages)
        sqlite3_wal_checkpoint_v2(connection, database, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    else
        self->request();
    return SQLITE_OK;
}

void WalCheckpointer::beginWrite(qint64 bytes)
{
    m_writingLarge = bytes >= largeCommitBytes;
    if (m_writingLarge)
        sqlite3_exec(m_connection, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
}

void WalCheckpointer::endWrite(bool committed)
{
    if (!std::exchange(m_writingLarge, false))
        return;
    sqlite3_exec(m_connection, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (committed)
        request();
}

void WalCheckpointer::request()
{
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_changed.notify_all();
}

void WalCheckpointer::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return (!m_requested && !m_busy) || m_stopping; });
}

void WalCheckpointer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_requested || m_stopping; });
        if (m_stopping)
            return;
        m_requested = false;
        m_busy = true;
        lock.unlock();
        // Passive: it copies what no reader or writer holds and never waits for one; what
        // it leaves is copied after a later commit.
        sqlite3_wal_checkpoint_v2(m_own.handle(), "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
