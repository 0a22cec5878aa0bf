#pragma once

#include "platform/capture/CaptureAnswer.h"

#include <QByteArray>
#include <QRect>

// The way older X programs read the screen: Xlib's XGetImage on the root window. Xlib is
// looked up when a capture is made, so a system without it only loses this one method.
class LegacyScreenCapture {
public:
    static constexpr const char *standardLibrary = "libX11.so.6";

    // `displayName` empty keeps $DISPLAY.
    explicit LegacyScreenCapture(QByteArray library = standardLibrary, QByteArray displayName = {});

    CaptureAnswer capture(const QRect &area) const;

private:
    QByteArray m_library;
    QByteArray m_displayName;
};
