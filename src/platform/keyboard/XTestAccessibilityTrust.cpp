/*
 * Reports whether the X server offers the XTEST extension, asking over a connection opened and
 * closed within the call. No result is kept, so a later call sees the server as it is then.
 */
#include "platform/keyboard/XTestAccessibilityTrust.h"

#include <cstdlib>
#include <cstring>
#include <utility>
#include <xcb/xcb.h>

XTestAccessibilityTrust::XTestAccessibilityTrust(std::optional<QByteArray> display)
    : m_display(std::move(display))
{ }

// The prompt flag has no effect here.
bool XTestAccessibilityTrust::isTrusted(bool)
{
    xcb_connection_t *connection = xcb_connect(m_display ? m_display->constData() : nullptr, nullptr);
    bool present = false;
    if (!xcb_connection_has_error(connection)) {
        static constexpr char name[] = "XTEST";
        xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
            connection, xcb_query_extension(connection, uint16_t(std::strlen(name)), name), nullptr);
        // The reply is null when the query fails, which counts as absent; free accepts null as
        // well.
        present = reply && reply->present;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return present;
}
