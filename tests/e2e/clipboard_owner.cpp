// Owns the X clipboard with one target of a given size, served as X clients serve large data: in
// pieces after an announced size. It reports on standard output "ready" once it owns the
// clipboard and "sent <bytes>" after every piece, so a test sees how much a reader fetched.
//
// Usage: clipboard_owner [--selection NAME] TARGET BYTES [ANNOUNCED]
//   NAME: the selection owned, CLIPBOARD unless given (PRIMARY for a middle click); TARGET: the
//   X target offered, as "UTF8_STRING" or "text/html"; BYTES of lines of text (of one paragraph
//   of HTML for an HTML target); ANNOUNCED: the size announced, when the owner is to understate
//   it.
#include <QByteArray>
#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char **argv)
{
    const char *selectionName = "CLIPBOARD";
    if (argc > 2 && qstrcmp(argv[1], "--selection") == 0) {
        selectionName = argv[2];
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: clipboard_owner [--selection NAME] TARGET BYTES [ANNOUNCED]\n");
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
