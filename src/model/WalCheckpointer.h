#pragma once

#include "model/SqliteDatabase.h"

#include <QtGlobal>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// Copies the write-ahead log back into the store file after a large commit on a thread of
// its own, through a connection of its own, so the committing thread does not wait for that
// copy (with a large note it takes as long as the commit itself). It takes over from the
// connection's automatic checkpoint at the same log size; until it is gone, the main
// connection must stay open. Without a second connection the automatic checkpoint stays.
class WalCheckpointer {
public:
    // Log pages after a commit that ask for a copy: SQLite's own automatic threshold.
    static constexpr int pagesBeforeCheckpoint = 1000;
    // A commit of this many pages or more (1 MiB) has its copy made on the thread.
    static constexpr int largeCommitPages = 256;
    static constexpr qint64 largeCommitBytes = qint64(largeCommitPages) * 4096;

    static std::unique_ptr<WalCheckpointer> start(sqlite3 *connection);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Around a transaction that writes about `bytes`: a large one goes into the log without
    // waiting for the disk, and the copy that follows it on the thread syncs the log first, so
    // it is on the disk a moment later. Smaller ones are synced within their commit.
    void beginWrite(qint64 bytes);
    void endWrite(bool committed);

    // Returns once every copy asked for so far has been made or tried.
    void waitUntilIdle();

private:
    WalCheckpointer(sqlite3 *connection, SqliteDatabase own);
    static int committed(void *checkpointer, sqlite3 *, const char *, int pages);
    void request();
    void run();

    sqlite3 *m_connection;
    // Log pages after the last commit; touched by the committing thread only.
    int m_pages = 0;
    bool m_writingLarge = false;
    SqliteDatabase m_own;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_requested = false;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
