#pragma once

#include "platform/capture/LegacyScreenCapture.h"
#include "platform/capture/ScreenCapture.h"
#include "platform/capture/ScreenshotTool.h"

#include <QObject>
#include <chrono>

// The screen as other X11 programs capture it: a live stream of the root window through
// shared memory, a single GetImage of the root, ImageMagick's `import`, and Xlib's XGetImage.
// X11 lets every client read the whole screen, so no permission is asked for.
class X11ScreenCapture : public QObject, public ScreenCapture {
    Q_OBJECT
public:
    struct Options {
        // Empty connects to $DISPLAY.
        QByteArray displayName;
        // How long the stream waits for its first complete frame.
        std::chrono::milliseconds frameWait {4000};
        // How long one still image may take.
        std::chrono::milliseconds stillImageLimit {10000};
        ScreenshotTool::Options tool;
        QByteArray xlib = LegacyScreenCapture::standardLibrary;
    };

    // The display of $DISPLAY with the standard limits.
    X11ScreenCapture();
    explicit X11ScreenCapture(Options options, QObject *parent = nullptr);
    ~X11ScreenCapture() override;

    void captureStream(const QRect &area, Completion done) override;
    void captureScreenshot(const QRect &area, Completion done) override;
    void systemTool(const QRect &area, Completion done) override;
    CaptureAnswer captureLegacy(const QRect &area) override;

private:
    void startInBackground(std::function<CaptureAnswer(const std::atomic_bool &)> work,
        std::chrono::milliseconds limit, Completion done);

    Options m_options;
    ScreenshotTool m_tool;
};
