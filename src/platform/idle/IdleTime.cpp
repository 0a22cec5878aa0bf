/*
 * Asks the X screen-saver extension how long the user has been idle, over the display connection
 * Qt already has open.
 */
#include "platform/idle/IdleTime.h"

#include <QGuiApplication>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

std::optional<double> secondsSinceLastInput()
{
    // Null when there is no application object or Qt runs on a platform other than X11.
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase))
        return std::nullopt;
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    if (!info)
        return std::nullopt;
    std::optional<double> seconds;
    // The server counts in milliseconds: 1500 becomes 1.5. A failed query leaves the result empty
    // but still reaches XFree.
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info))
        seconds = static_cast<double>(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}
