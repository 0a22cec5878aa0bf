/*
 * Queues writes and runs them in order on one thread. post() adds to m_queue, run() takes from its
 * front, and m_mutex guards the queue and both flags. One condition variable serves the worker and
 * the idle waiters, hence notify_all.
 */
#include "model/StoreWriter.h"

StoreWriter::~StoreWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void StoreWriter::post(std::function<void()> write)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(write));
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
    }
    m_changed.notify_all();
}

bool StoreWriter::isIdle()
{
    const std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy;
}

void StoreWriter::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void StoreWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return !m_queue.empty() || m_stopping; });
        // What was handed over is written before the end.
        if (m_queue.empty())
            return;
        std::function<void()> write = std::move(m_queue.front());
        m_queue.pop_front();
        // Set under the same lock as the pop, so that waitUntilIdle() cannot find an empty queue
        // while this write is still to run.
        m_busy = true;
        lock.unlock();
        write();
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}
