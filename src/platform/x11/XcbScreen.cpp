/*
 * Connects to an X server and walks its list of screens to the one the display name asks for.
 */
#include "platform/x11/XcbScreen.h"

std::optional<XcbScreen> XcbScreen::open(const QByteArray &displayName)
{
    int screenNumber = 0;
    xcb_connection_t *connection
        = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
    // xcb_connect() never returns null: a failed attempt also yields an object, which has to be
    // asked for its error and still be disconnected.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    // Screen 2 on a server with two screens uses up the list and ends here.
    if (!screens.rem) {
        xcb_disconnect(connection);
        return std::nullopt;
    }
    return XcbScreen {connection, screens.data};
}
