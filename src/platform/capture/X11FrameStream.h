#pragma once

#include "platform/capture/X11Display.h"

#include <QRect>
#include <chrono>

class FrameGrabber;

// A live capture of an area of the root window: frames at up to 30 a second, through shared
// memory when the server offers it (MIT-SHM), else through plain GetImage requests, handed to
// a FrameGrabber as they come.
class X11FrameStream {
public:
    static constexpr std::chrono::milliseconds frameInterval {33};

    X11FrameStream(X11Display &display, const QRect &area);
    ~X11FrameStream();
    X11FrameStream(const X11FrameStream &) = delete;
    X11FrameStream &operator=(const X11FrameStream &) = delete;

    // Delivers frames to `grabber` until `stopped` turns true.
    void run(FrameGrabber &grabber, const X11Display::StopCondition &stopped);

private:
    bool attachSharedMemory();
    // One frame; a null picture when the server gave none within a frame's time.
    QImage nextFrame(const X11Display::StopCondition &stopped);
    QImage nextSharedFrame(const X11Display::StopCondition &stopped);

    X11Display &m_display;
    QRect m_area;
    int m_segmentID = -1;
    void *m_memory = nullptr;
    uint32_t m_segment = 0;
    bool m_usesSharedMemory = false;
};
