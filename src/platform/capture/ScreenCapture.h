#pragma once

#include "platform/capture/CaptureAnswer.h"

#include <QRect>
#include <functional>

// The four ways other programs capture the screen, as the privacy check tries them. An area is
// a rectangle of the root window in device pixels. Each asynchronous call answers exactly once,
// on the main thread, within a bounded time, unless the object is destroyed first: that cancels
// whatever is still under way and drops its answer. Main thread only.
class ScreenCapture {
public:
    using Completion = std::function<void(const CaptureAnswer &answer)>;

    virtual ~ScreenCapture() = default;

    // The first complete frame of a live capture of the screen.
    virtual void captureStream(const QRect &area, Completion done) = 0;
    // One still image of the screen.
    virtual void captureScreenshot(const QRect &area, Completion done) = 0;
    // The desktop's command-line screenshot tool.
    virtual void systemTool(const QRect &area, Completion done) = 0;
    // The call older programs make; answers at once.
    virtual CaptureAnswer captureLegacy(const QRect &area) = 0;
};
