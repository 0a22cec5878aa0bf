#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs writes on a thread of its own, one after the other in the order they were handed over,
// so that a large one keeps no other thread waiting. The thread starts with the first write;
// destroying the writer finishes every write handed over first.
class StoreWriter {
public:
    StoreWriter() = default;
    ~StoreWriter();
    StoreWriter(const StoreWriter &) = delete;
    StoreWriter &operator=(const StoreWriter &) = delete;

    void post(std::function<void()> write);
    // No write is waiting or under way.
    bool isIdle();
    // Returns once every write handed over so far is done.
    void waitUntilIdle();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_queue;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
