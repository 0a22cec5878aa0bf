/*
 * Fetches frames of one area of the root window in a loop and hands each result to a grabber. The
 * constructor tries to set up a shared memory segment, and run() asks for frames through it. The
 * first shared attempt that fails without a stop moves the rest of the stream to plain GetImage
 * requests. Both paths and the destructor use the same display connection, so the X11Display must
 * outlive the stream.
 */
#include "platform/capture/X11FrameStream.h"

#include "platform/capture/FrameGrabber.h"

#include <cstdlib>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <thread>
#include <xcb/shm.h>

namespace {

// A frame the server has not sent after this long is given up; the stream asks again.
constexpr int frameTimeoutMs = 1000;

} // namespace

X11FrameStream::X11FrameStream(X11Display &display, const QRect &area)
    : m_display(display)
    , m_area(area)
{
    m_usesSharedMemory = attachSharedMemory();
}

X11FrameStream::~X11FrameStream()
{
    if (m_segment)
        xcb_shm_detach(m_display.connection(), m_segment);
    if (m_memory)
        shmdt(m_memory);
    // xcb only queues the detach request, so it has to be flushed to reach the server.
    xcb_flush(m_display.connection());
}

bool X11FrameStream::attachSharedMemory()
{
    // Four bytes a pixel: 1920 by 1080 needs 8,294,400 bytes. The factors are widened first so
    // that the product is not computed in int.
    const size_t size = size_t(m_area.width()) * size_t(m_area.height()) * 4;
    if (size == 0)
        return false;
    // A request of a missing extension would close the connection.
    const xcb_query_extension_reply_t *extension
        = xcb_get_extension_data(m_display.connection(), &xcb_shm_id);
    if (!extension || !extension->present)
        return false;
    m_segmentID = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (m_segmentID < 0)
        return false;
    m_memory = shmat(m_segmentID, nullptr, 0);
    // Marked for removal at once: the segment goes away with its last user, even after a crash.
    shmctl(m_segmentID, IPC_RMID, nullptr);
    // shmat reports failure as -1, not null; resetting the pointer keeps the destructor from
    // detaching it.
    if (m_memory == reinterpret_cast<void *>(-1)) {
        m_memory = nullptr;
        return false;
    }
    m_segment = xcb_generate_id(m_display.connection());
    // The request is unchecked, so true means only that it was queued. A refusal shows later, when
    // the first shared frame fails.
    xcb_shm_attach(m_display.connection(), m_segment, uint32_t(m_segmentID), 0);
    return true;
}

void X11FrameStream::run(FrameGrabber &grabber, const X11Display::StopCondition &stopped)
{
    while (!stopped()) {
        const auto started = std::chrono::steady_clock::now();
        const QImage frame = nextFrame(stopped);
        grabber.receive(frame, !frame.isNull());
        // Counted from the start of the request: a frame that took 20 ms leaves about 13 ms to
        // wait, one slower than 33 ms leaves none. The short sleeps let a stop be noticed quickly.
        const auto next = started + frameInterval;
        while (!stopped() && std::chrono::steady_clock::now() < next)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

QImage X11FrameStream::nextFrame(const X11Display::StopCondition &stopped)
{
    if (m_usesSharedMemory) {
        QImage frame = nextSharedFrame(stopped);
        // A null frame after a stop says nothing about shared memory, so it does not cause the
        // switch.
        if (!frame.isNull() || stopped())
            return frame;
        // A server on another machine, or one without MIT-SHM, refuses the segment.
        m_usesSharedMemory = false;
    }
    const auto answer = m_display.getImage(m_area, QDeadlineTimer(frameTimeoutMs), stopped);
    return std::holds_alternative<QImage>(answer) ? std::get<QImage>(answer) : QImage();
}

QImage X11FrameStream::nextSharedFrame(const X11Display::StopCondition &stopped)
{
    const xcb_shm_get_image_cookie_t cookie = xcb_shm_get_image(m_display.connection(), m_display.root(),
        int16_t(m_area.x()), int16_t(m_area.y()), uint16_t(m_area.width()), uint16_t(m_area.height()), ~0u,
        XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0);
    bool refused = false;
    auto *reply = static_cast<xcb_shm_get_image_reply_t *>(
        m_display.waitForReply(cookie.sequence, QDeadlineTimer(frameTimeoutMs), stopped, refused));
    if (!reply)
        return {};
    const size_t length = size_t(reply->size);
    std::free(reply);
    // The length is capped at the segment's size, so a larger size in the reply cannot cause a
    // read past the mapping.
    return m_display.imageFromZPixmap(static_cast<const uint8_t *>(m_memory),
        std::min(length, size_t(m_area.width()) * size_t(m_area.height()) * 4), m_area.size());
}
