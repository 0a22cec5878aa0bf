/*
 * Reads an area of the root window over an xcb connection and turns the raw pixels into an opaque
 * QImage. The constructor connects and notes the depth and pixel layout of the root, which later
 * conversions rely on. A capture sends one request, polls for its reply until the deadline passes
 * or a stop is asked for, then checks and copies the pixels. The conversion itself works from its
 * arguments alone, so it also serves pixels that came from elsewhere.
 */
#include "platform/capture/X11Display.h"

#include "platform/x11/XcbScreen.h"

#include <QtEndian>
#include <algorithm>
#include <cstdlib>
#include <poll.h>

namespace {

// How often a wait looks at the cancel flag while the server is silent.
constexpr int cancelPollMs = 25;

} // namespace

X11Display::X11Display(const QByteArray &name)
{
    const std::optional<XcbScreen> display = XcbScreen::open(name);
    if (!display)
        return;
    m_connection = display->connection;
    m_root = display->screen->root;
    m_rootDepth = display->screen->root_depth;
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    m_rootFormat.mostSignificantByteFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        // Depth and storage size are different things: a root of depth 24 is commonly stored in 32
        // bits per pixel, and only this list tells.
        if (formats.data->depth == m_rootDepth) {
            m_rootFormat.bitsPerPixel = formats.data->bits_per_pixel;
            m_rootFormat.scanlinePad = formats.data->scanline_pad;
        }
    }
}

X11Display::~X11Display()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

X11Display::Answer X11Display::getImage(
    const QRect &area, const QDeadlineTimer &deadline, const StopCondition &stopped)
{
    // The protocol carries positions as signed and sizes as unsigned 16-bit numbers, so the area
    // must fit these ranges. The last argument asks for all planes.
    const xcb_get_image_cookie_t cookie = xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
        int16_t(area.x()), int16_t(area.y()), uint16_t(area.width()), uint16_t(area.height()), ~0u);
    bool refused = false;
    auto *reply
        = static_cast<xcb_get_image_reply_t *>(waitForReply(cookie.sequence, deadline, stopped, refused));
    // Without `refused`, a missing reply means a passed deadline, a stop or a lost connection; all
    // three are reported as `timedOut`.
    if (!reply)
        return refused ? CaptureError::refused : CaptureError::timedOut;
    const QImage image
        = imageFromZPixmap(xcb_get_image_data(reply), size_t(xcb_get_image_data_length(reply)), area.size());
    // xcb hands the reply over as malloc memory. The image does not point into it, as the
    // conversion copied the pixels.
    std::free(reply);
    if (image.isNull())
        return CaptureError::noPicture;
    return image;
}

void *X11Display::waitForReply(
    unsigned int sequence, const QDeadlineTimer &deadline, const StopCondition &stopped, bool &refused) const
{
    refused = false;
    // xcb buffers requests, and the polling below does not send them; without the flush the server
    // might never see this one.
    xcb_flush(m_connection);
    const int descriptor = xcb_get_file_descriptor(m_connection);
    while (!stopped() && !xcb_connection_has_error(m_connection)) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        // A nonzero return means the request is settled, by a reply or by an error; zero means
        // that nothing has come yet.
        if (xcb_poll_for_reply(m_connection, sequence, &reply, &error)) {
            if (error) {
                std::free(error);
                refused = true;
            }
            return reply;
        }
        const qint64 remaining = deadline.remainingTime();
        // Tested after the poll, so a reply that is already there is taken even when the deadline
        // has passed. A deadline that never expires gives -1 and goes on.
        if (remaining == 0)
            break;
        pollfd readable {descriptor, POLLIN, 0};
        // Sleeps until data arrives, but 25 ms at most, so that a stop is noticed: with 500 ms
        // left it waits up to 25, with 10 ms left up to 10.
        poll(&readable, 1, remaining < 0 ? cancelPollMs : int(std::min<qint64>(remaining, cancelPollMs)));
    }
    return nullptr;
}

QImage X11Display::imageFromZPixmap(const uint8_t *data, size_t length, QSize size) const
{
    return convertZPixmap(data, length, size, m_rootDepth, m_rootFormat);
}

QImage X11Display::convertZPixmap(
    const uint8_t *data, size_t length, QSize size, int depth, PixmapFormat format)
{
    if (size.isEmpty() || format.scanlinePad <= 0)
        return {};
    const qsizetype bitsPerLine = qsizetype(size.width()) * format.bitsPerPixel;
    // Rounds the line up to whole pads: 101 pixels of 16 bits are 1616 bits, which a pad of 32
    // makes 1632, so 204 bytes. The length check below keeps the copy inside the buffer.
    const qsizetype stride
        = (bitsPerLine + format.scanlinePad - 1) / format.scanlinePad * format.scanlinePad / 8;
    if (qsizetype(length) < stride * size.height())
        return {};

    QImage image;
    if (format.bitsPerPixel == 32 && (depth == 24 || depth == 32))
        image = QImage(size, QImage::Format_RGB32);
    else if (format.bitsPerPixel == 16 && depth == 16)
        image = QImage(size, QImage::Format_RGB16);
    else
        return {};

    const int bytesPerPixel = format.bitsPerPixel / 8;
    // Copied line by line, because the source's stride may differ from the line length of the
    // QImage.
    for (int y = 0; y < size.height(); ++y) {
        const uint8_t *source = data + stride * y;
        uchar *line = image.scanLine(y);
        if (!format.mostSignificantByteFirst) {
            std::copy_n(source, size.width() * bytesPerPixel, line);
            continue;
        }
        // The bytes 00 11 22 33 become the pixel 0x00112233, which the opaque step below turns
        // into 0xff112233.
        for (int x = 0; x < size.width(); ++x) {
            if (bytesPerPixel == 4)
                reinterpret_cast<quint32 *>(line)[x] = qFromBigEndian<quint32>(source + 4 * x);
            else
                reinterpret_cast<quint16 *>(line)[x] = qFromBigEndian<quint16>(source + 2 * x);
        }
    }
    // The pad byte of a 24-bit pixel is undefined; a picture of the screen is opaque.
    if (bytesPerPixel == 4) {
        for (int y = 0; y < size.height(); ++y) {
            auto *pixels = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                pixels[x] |= 0xff000000u;
        }
    }
    return image;
}
