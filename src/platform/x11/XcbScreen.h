#pragma once

#include <QByteArray>
#include <optional>
#include <xcb/xcb.h>

// A connection of its own to an X server and the screen that the display name picks, for code
// that must not share Qt's connection.
struct XcbScreen {
    xcb_connection_t *connection = nullptr;
    xcb_screen_t *screen = nullptr;

    // An empty name connects to $DISPLAY; none when no server answers or the screen is not
    // there (nothing is left open then).
    static std::optional<XcbScreen> open(const QByteArray &displayName = {});
};
