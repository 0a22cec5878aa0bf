#include "platform/capture/BackgroundCapture.h"

#include <mutex>
#include <thread>

struct BackgroundCapture::State {
    std::mutex lock;
    // Null once the object is gone; guarded by `lock`.
    BackgroundCapture *receiver = nullptr;
    std::atomic_bool cancelled = false;
};

BackgroundCapture::BackgroundCapture(
    Work work, std::chrono::milliseconds limit, ScreenCapture::Completion done, QObject *parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
    , m_done(std::move(done))
{
    m_state->receiver = this;
    m_deadline.setSingleShot(true);
    connect(&m_deadline, &QTimer::timeout, this,
        [this] { finish(CaptureAnswer::failure(CaptureError::timedOut)); });
    m_deadline.start(limit);

    std::thread([state = m_state, work = std::move(work)] {
        const CaptureAnswer answer = work(state->cancelled);
        const std::lock_guard<std::mutex> guard(state->lock);
        // Holding the lock keeps the receiver alive until the answer is posted; Qt drops the
        // posted call if the receiver is destroyed before it runs.
        if (BackgroundCapture *receiver = state->receiver)
            QMetaObject::invokeMethod(
                receiver, [receiver, answer] { receiver->finish(answer); }, Qt::QueuedConnection);
    }).detach();
}

BackgroundCapture::~BackgroundCapture()
{
    m_state->cancelled = true;
    const std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->receiver = nullptr;
}

void BackgroundCapture::finish(const CaptureAnswer &answer)
{
    m_deadline.stop();
    m_state->cancelled = true;
    if (!m_done)
        return;
    deleteLater();
    // The answer may end the owner of this object, so nothing touches it afterwards.
    const ScreenCapture::Completion done = std::exchange(m_done, nullptr);
    done(answer);
}
