#pragma once

#include "platform/capture/CaptureError.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <functional>
#include <variant>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

// A connection of its own to the X server, for one capture on one thread. Every wait for the
// server is bounded by a deadline and gives up as soon as the capture is cancelled, so a
// server that stops answering never holds a capture for longer than its deadline.
class X11Display {
public:
    using Answer = std::variant<QImage, CaptureError>;

    // An empty name connects to $DISPLAY.
    explicit X11Display(const QByteArray &name = {});
    ~X11Display();
    X11Display(const X11Display &) = delete;
    X11Display &operator=(const X11Display &) = delete;

    bool isOpen() const { return m_connection != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }
    xcb_window_t root() const { return m_root; }
    uint8_t rootDepth() const { return m_rootDepth; }

    // True when the capture is to stop waiting.
    using StopCondition = std::function<bool()>;

    // One GetImage of `area` of the root window.
    Answer getImage(const QRect &area, const QDeadlineTimer &deadline, const StopCondition &stopped);

    // The reply to the request `sequence` (to be freed by the caller); null when the deadline
    // passed or `stopped` turned true first, or when the server answered with an error, which
    // sets `refused`.
    void *waitForReply(unsigned int sequence, const QDeadlineTimer &deadline, const StopCondition &stopped,
        bool &refused) const;

    // A Z-format image of the root's depth as a picture; null for a pixel layout it does not
    // know or data shorter than the size needs.
    QImage imageFromZPixmap(const uint8_t *data, size_t length, QSize size) const;

    // The pixel layout of a Z-format image: bits per pixel and scanline padding for `depth`.
    struct PixmapFormat {
        int bitsPerPixel = 0;
        int scanlinePad = 0;
        bool mostSignificantByteFirst = false;
    };
    static QImage convertZPixmap(
        const uint8_t *data, size_t length, QSize size, int depth, PixmapFormat format);

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_rootDepth = 0;
    PixmapFormat m_rootFormat;
};
