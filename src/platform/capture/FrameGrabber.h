#pragma once

#include <QImage>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

// Hands the first complete frame of a live capture to the one capture waiting for it. Frames
// arrive on the stream's thread; the wait happens on another. Later frames never replace the
// first, and a frame that came before the wait began is returned at once.
class FrameGrabber {
public:
    // Takes one frame of the stream; ignores a null picture and a frame that is not complete.
    void receive(const QImage &frame, bool complete);
    // The first complete frame, waiting at most `timeout`; none when the time ran out or the
    // wait was cancelled.
    std::optional<QImage> firstFrame(std::chrono::milliseconds timeout);
    // Ends a wait under way (and every later one) with no picture.
    void cancel();

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::optional<QImage> m_image;
    bool m_cancelled = false;
};
