/*
 * Passes one picture between threads under a mutex: the first usable frame is stored and wakes the
 * waiting side, as does a cancel.
 */
#include "platform/capture/FrameGrabber.h"

void FrameGrabber::receive(const QImage &frame, bool complete)
{
    if (!complete || frame.isNull())
        return;
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        if (m_image)
            return;
        m_image = frame;
    }
    m_arrived.notify_all();
}

std::optional<QImage> FrameGrabber::firstFrame(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_arrived.wait_for(guard, timeout, [this] { return m_image.has_value() || m_cancelled; });
    // Tested before the picture, so a cancel wins over a frame that has already arrived.
    if (m_cancelled)
        return std::nullopt;
    return m_image;
}

void FrameGrabber::cancel()
{
    {
        const std::lock_guard<std::mutex> guard(m_lock);
        m_cancelled = true;
    }
    m_arrived.notify_all();
}
