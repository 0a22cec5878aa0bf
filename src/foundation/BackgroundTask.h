#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Work on a thread of its own whose result is handed to `done` on the thread of the task, which
// then deletes itself. Destroying the task earlier (with its parent) drops the result. Nothing
// waits for the thread, so work held up by another process holds up neither the application nor
// its end. The work and its result must share nothing with the task's thread; `done` stays there.
template <typename Result> class BackgroundTask final : public QObject {
public:
    static void start(std::function<Result()> work, std::function<void(Result)> done, QObject *parent)
    {
        new BackgroundTask(std::move(work), std::move(done), parent);
    }

    ~BackgroundTask() override
    {
        const std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->receiver = nullptr;
    }

private:
    struct State {
        std::mutex lock;
        // Null once the task is gone; guarded by `lock`.
        BackgroundTask *receiver = nullptr;
    };

    BackgroundTask(std::function<Result()> work, std::function<void(Result)> done, QObject *parent)
        : QObject(parent)
        , m_state(std::make_shared<State>())
        , m_done(std::move(done))
    {
        m_state->receiver = this;
        std::thread([state = m_state, work = std::move(work)] {
            auto result = std::make_shared<Result>(work());
            const std::lock_guard<std::mutex> guard(state->lock);
            // Holding the lock keeps the receiver alive until the result is posted; Qt drops the
            // posted call if the receiver is destroyed before it runs.
            if (BackgroundTask *receiver = state->receiver)
                QMetaObject::invokeMethod(
                    receiver, [receiver, result] { receiver->finish(std::move(*result)); },
                    Qt::QueuedConnection);
        }).detach();
    }

    void finish(Result result)
    {
        deleteLater();
        // `done` may end the parent, and this task with it.
        const std::function<void(Result)> done = std::exchange(m_done, nullptr);
        done(std::move(result));
    }

    std::shared_ptr<State> m_state;
    std::function<void(Result)> m_done;
};
