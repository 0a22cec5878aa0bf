/*
 * Loads Xlib at run time, reads an area of the root window with it and converts the result to a
 * QImage. A capture looks up the four functions it needs, connects to the display, replaces the
 * error handler for the request and then undoes these steps. Each call opens its own library
 * handle and connection and keeps neither.
 */
#include "platform/capture/LegacyScreenCapture.h"

#include "platform/capture/X11Display.h"

#include <dlfcn.h>

// Only the types and macros of Xlib are used: the functions come from dlsym.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using OpenDisplay = Display *(*)(const char *);
using CloseDisplay = int (*)(Display *);
using GetImage = XImage *(*)(Display *, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
using ErrorHandler = int (*)(Display *, XErrorEvent *);
using SetErrorHandler = ErrorHandler (*)(ErrorHandler);

// Xlib's own handler ends the process on any error; a refused capture only fails the capture.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

// Owns one dlopen handle; functions obtained through `symbol` must not be called once it is gone.
// A library that did not load gives null for each symbol, so a caller only has to check the
// symbols.
class Library {
public:
    explicit Library(const QByteArray &name)
        : m_handle(dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL))
    { }
    ~Library()
    {
        if (m_handle)
            dlclose(m_handle);
    }
    Library(const Library &) = delete;
    Library &operator=(const Library &) = delete;

    template <typename Function> Function symbol(const char *name) const
    {
        return m_handle ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
    }

private:
    void *m_handle;
};

QImage pictureOf(const XImage &image)
{
    X11Display::PixmapFormat format;
    format.bitsPerPixel = image.bits_per_pixel;
    // With a pad of 8 bits `convertZPixmap` computes the tight line length, which `bytes_per_line`
    // must equal: 100 pixels of 32 bits are 3200 bits, so 400 bytes.
    format.scanlinePad = 8;
    format.mostSignificantByteFirst = image.byte_order == MSBFirst;
    const size_t length = size_t(image.bytes_per_line) * size_t(image.height);
    // Xlib states the line length itself; as a padding of whole bytes it gives the same stride.
    if (image.bytes_per_line != image.width * image.bits_per_pixel / 8)
        return {};
    return X11Display::convertZPixmap(reinterpret_cast<const uint8_t *>(image.data), length,
        QSize(image.width, image.height), image.depth, format);
}

} // namespace

LegacyScreenCapture::LegacyScreenCapture(QByteArray library, QByteArray displayName)
    : m_library(std::move(library))
    , m_displayName(std::move(displayName))
{ }

CaptureAnswer LegacyScreenCapture::capture(const QRect &area) const
{
    const Library xlib(m_library);
    const auto openDisplay = xlib.symbol<OpenDisplay>("XOpenDisplay");
    const auto closeDisplay = xlib.symbol<CloseDisplay>("XCloseDisplay");
    const auto getImage = xlib.symbol<GetImage>("XGetImage");
    const auto setErrorHandler = xlib.symbol<SetErrorHandler>("XSetErrorHandler");
    if (!openDisplay || !closeDisplay || !getImage || !setErrorHandler)
        return CaptureAnswer::failure(CaptureError::notAvailable);

    Display *display = openDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!display)
        return CaptureAnswer::failure(CaptureError::noDisplay);
    // Xlib keeps one handler for the whole process, so the previous one has to come back. That
    // happens only after the display is closed, because closing it can still report errors of
    // earlier requests.
    const ErrorHandler previousHandler = setErrorHandler(&ignoreError);
    XImage *image = getImage(display, DefaultRootWindow(display), area.x(), area.y(), unsigned(area.width()),
        unsigned(area.height()), AllPlanes, ZPixmap);
    QImage picture;
    if (image) {
        picture = pictureOf(*image);
        // This macro calls through a pointer inside the image, so it needs no dlsym but does need
        // the library still loaded. The picture has its own copy of the pixels by now.
        XDestroyImage(image);
    }
    closeDisplay(display);
    setErrorHandler(previousHandler);
    return picture.isNull() ? CaptureAnswer::failure(CaptureError::noPicture)
                            : CaptureAnswer::picture(picture);
}
