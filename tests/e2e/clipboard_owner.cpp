// Owns the X clipboard with one target of a given size, served as X clients serve large data: in
// pieces after an announced size. It reports on standard output "ready" once it owns the
// clipboard and "sent <bytes>" after every piece, so a test sees how much a reader fetched.
//
// Usage: clipboard_owner [--selection NAME | --drop WINDOW] TARGET BYTES [ANNOUNCED]
//   NAME: the selection owned, CLIPBOARD unless given (PRIMARY for a middle click); WINDOW: a
//   window to drop the data on, 40 pixels into it, as an XDND drag source does (it reports
//   "finished" once the window says it is done with the drop); TARGET: the X target offered, as
//   "UTF8_STRING" or "text/html"; BYTES of lines of text (of one paragraph of HTML for an HTML
//   target); ANNOUNCED: the size announced, when the owner is to understate it.
#include <QByteArray>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <xcb/xcb.h>

namespace {

constexpr uint32_t pieceSize = 256 * 1024;

xcb_atom_t intern(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, uint16_t(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

QByteArray content(const QByteArray &target, qsizetype bytes)
{
    const bool html = target == "text/html";
    const QByteArray line = QByteArray(79, 'w') + '\n';
    QByteArray text = line.repeated(bytes / line.size() + 1);
    if (html)
        text = "<p>" + text;
    text.truncate(bytes);
    return text;
}

struct Transfer {
    xcb_window_t requestor = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    qsizetype sent = 0;
    bool finished = true;
};

void reportSent(qsizetype bytes)
{
    std::printf("sent %lld\n", static_cast<long long>(bytes));
    std::fflush(stdout);
}

// An XDND message from the drag source to the drop target.
void sendDnd(xcb_connection_t *connection, xcb_window_t to, xcb_atom_t type, std::array<uint32_t, 5> data)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = to;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection, false, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&message));
}

} // namespace

int main(int argc, char **argv)
{
    const char *selectionName = "CLIPBOARD";
    xcb_window_t dropTarget = XCB_WINDOW_NONE;
    const std::string_view option = argc > 2 ? argv[1] : "";
    if (option == "--selection" || option == "--drop") {
        if (option == "--drop")
            dropTarget = xcb_window_t(QByteArray(argv[2]).toUInt());
        selectionName = option == "--drop" ? "XdndSelection" : argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(
            stderr, "usage: clipboard_owner [--selection NAME | --drop WINDOW] TARGET BYTES [ANNOUNCED]\n");
        return 2;
    }
    const QByteArray targetName = argv[1];
    const QByteArray data = content(targetName, QByteArray(argv[2]).toLongLong());
    const uint32_t announced = argc > 3 ? QByteArray(argv[3]).toUInt() : uint32_t(data.size());

    int screenNumber = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = intern(connection, selectionName);
    const xcb_atom_t targets = intern(connection, "TARGETS");
    const xcb_atom_t incremental = intern(connection, "INCR");
    const xcb_atom_t target = intern(connection, targetName.constData());
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    const xcb_atom_t dndStatus = intern(connection, "XdndStatus");
    const xcb_atom_t dndFinished = intern(connection, "XdndFinished");
    const xcb_atom_t dndDrop = intern(connection, "XdndDrop");
    bool dropped = false;
    if (dropTarget != XCB_WINDOW_NONE) {
        // Enters the window with the one type offered and moves over it; the drop follows once
        // the window accepts it.
        xcb_translate_coordinates_reply_t *point = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, dropTarget, screen->root, 40, 40), nullptr);
        if (!point)
            return 1;
        const uint32_t position = uint32_t(point->dst_x) << 16 | uint16_t(point->dst_y);
        std::free(point);
        sendDnd(connection, dropTarget, intern(connection, "XdndEnter"), {window, 5u << 24, target, 0, 0});
        sendDnd(connection, dropTarget, intern(connection, "XdndPosition"),
            {window, 0, position, XCB_CURRENT_TIME, intern(connection, "XdndActionCopy")});
    }
    xcb_flush(connection);
    std::printf("ready\n");
    std::fflush(stdout);

    Transfer transfer;
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const int type = event->response_type & ~0x80;
        if (type == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            xcb_atom_t answered = request->property;
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, target};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                    XCB_ATOM_ATOM, 32, 2, offered);
            } else if (request->target == target && data.size() <= pieceSize) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                    target, 8, uint32_t(data.size()), data.constData());
                reportSent(data.size());
            } else if (request->target == target) {
                const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, &events);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                    incremental, 32, 1, &announced);
                transfer = {request->requestor, request->property, 0, false};
            } else {
                answered = XCB_ATOM_NONE;
            }
            xcb_selection_notify_event_t notify {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = answered;
            xcb_send_event(connection, false, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                reinterpret_cast<const char *>(&notify));
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == dndStatus && (message->data.data32[1] & 1) && !dropped) {
                sendDnd(connection, dropTarget, dndDrop, {window, 0, XCB_CURRENT_TIME, 0, 0});
                dropped = true;
            } else if (message->type == dndFinished) {
                std::printf("finished\n");
                std::fflush(stdout);
            }
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *change = reinterpret_cast<xcb_property_notify_event_t *>(event);
            // The reader deleted the last piece: the next one, and an empty one at the end.
            if (!transfer.finished && change->window == transfer.requestor
                && change->atom == transfer.property && change->state == XCB_PROPERTY_DELETE) {
                const uint32_t length = uint32_t(std::min<qsizetype>(pieceSize, data.size() - transfer.sent));
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property,
                    target, 8, length, data.constData() + transfer.sent);
                transfer.sent += length;
                transfer.finished = length == 0;
                reportSent(transfer.sent);
            }
        }
        std::free(event);
        xcb_flush(connection);
    }
    return 0;
}
