/*
 * Offers four ways to capture the screen. The stream and the still image are packed as jobs for
 * startInBackground(), and each job opens its own display connection and closes it when done. The
 * system tool is handed to m_tool together with the completion, while the legacy capture returns
 * its answer straight to the caller.
 */
#include "platform/capture/X11ScreenCapture.h"

#include "platform/capture/BackgroundCapture.h"
#include "platform/capture/FrameGrabber.h"
#include "platform/capture/X11Display.h"
#include "platform/capture/X11FrameStream.h"

#include <thread>

namespace {

// Setting up the stream and stopping it come on top of the wait for its first frame.
constexpr std::chrono::milliseconds streamOverhead {3000};

// Runs the stream on a second thread while the calling thread waits for the first frame, the only
// one used. No frame within `frameWait`, or a cancel, gives noPicture.
CaptureAnswer streamCapture(const QByteArray &displayName, const QRect &area,
    std::chrono::milliseconds frameWait, const std::atomic_bool &cancelled)
{
    X11Display display(displayName);
    if (!display.isOpen())
        return CaptureAnswer::failure(CaptureError::noDisplay);
    X11FrameStream stream(display, area);
    FrameGrabber grabber;
    std::atomic_bool stop = false;
    std::thread frames([&] {
        // Two flags end the stream: `stop` once the wait below is over, `cancelled` from outside.
        stream.run(grabber, [&] { return stop || cancelled; });
        // Whatever ended the stream also ends a wait that is still under way.
        grabber.cancel();
    });
    const std::optional<QImage> frame = grabber.firstFrame(frameWait);
    // Must come before the join: without it the loop would run on until cancelled and the join
    // would wait for it. The join in turn must come before the return, because the thread uses the
    // locals by reference.
    stop = true;
    frames.join();
    return frame ? CaptureAnswer::picture(*frame) : CaptureAnswer::failure(CaptureError::noPicture);
}

CaptureAnswer stillImage(const QByteArray &displayName, const QRect &area, std::chrono::milliseconds limit,
    const std::atomic_bool &cancelled)
{
    X11Display display(displayName);
    if (!display.isOpen())
        return CaptureAnswer::failure(CaptureError::noDisplay);
    const auto answer = display.getImage(area, QDeadlineTimer(limit), [&] { return cancelled.load(); });
    if (const auto *image = std::get_if<QImage>(&answer))
        return CaptureAnswer::picture(*image);
    // The answer holds either a picture or an error, so this get cannot meet a picture.
    return CaptureAnswer::failure(std::get<CaptureError>(answer));
}

} // namespace

X11ScreenCapture::X11ScreenCapture()
    : X11ScreenCapture(Options())
{ }

X11ScreenCapture::X11ScreenCapture(Options options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_tool([this] {
        // m_options is declared before m_tool and is therefore already initialised here; swapping
        // the two members would break this. A display name set for the tool itself wins over the
        // general one.
        ScreenshotTool::Options tool = m_options.tool;
        if (tool.displayName.isEmpty())
            tool.displayName = m_options.displayName;
        return tool;
    }())
{ }

X11ScreenCapture::~X11ScreenCapture() = default;

void X11ScreenCapture::captureStream(const QRect &area, Completion done)
{
    // The job gets copies, so it does not reach back into this object while it runs.
    const QByteArray displayName = m_options.displayName;
    const auto frameWait = m_options.frameWait;
    startInBackground(
        [displayName, area, frameWait](const std::atomic_bool &cancelled) {
            return streamCapture(displayName, area, frameWait, cancelled);
        },
        frameWait + streamOverhead, std::move(done));
}

void X11ScreenCapture::captureScreenshot(const QRect &area, Completion done)
{
    const QByteArray displayName = m_options.displayName;
    // The same limit bounds both the wait for the server's reply and the background job around it.
    const auto limit = m_options.stillImageLimit;
    startInBackground(
        [displayName, area, limit](
            const std::atomic_bool &cancelled) { return stillImage(displayName, area, limit, cancelled); },
        limit, std::move(done));
}

void X11ScreenCapture::systemTool(const QRect &area, Completion done)
{
    m_tool.capture(area, std::move(done));
}

CaptureAnswer X11ScreenCapture::captureLegacy(const QRect &area)
{
    return LegacyScreenCapture(m_options.xlib, m_options.displayName).capture(area);
}

void X11ScreenCapture::startInBackground(std::function<CaptureAnswer(const std::atomic_bool &)> work,
    std::chrono::milliseconds limit, Completion done)
{
    // A child: destroying this object cancels the captures still under way.
    new BackgroundCapture(std::move(work), limit, std::move(done), this);
}
