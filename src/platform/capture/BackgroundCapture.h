#pragma once

#include "platform/capture/ScreenCapture.h"

#include <QObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

// One capture running on a thread of its own, answered on the thread of this object. The
// answer comes once: the work's own, or timedOut when `limit` passes first; the object then
// deletes itself. Destroying it earlier cancels: the work is told to stop and its answer is
// dropped. Nothing waits for the thread, so a capture stuck in the X server cannot hold up the
// application.
class BackgroundCapture : public QObject {
    Q_OBJECT
public:
    // Runs on the capture's thread; it stops early once `cancelled` turns true.
    using Work = std::function<CaptureAnswer(const std::atomic_bool &cancelled)>;

    BackgroundCapture(Work work, std::chrono::milliseconds limit, ScreenCapture::Completion done,
        QObject *parent = nullptr);
    ~BackgroundCapture() override;

private:
    struct State;

    void finish(const CaptureAnswer &answer);

    std::shared_ptr<State> m_state;
    QTimer m_deadline;
    ScreenCapture::Completion m_done;
};
