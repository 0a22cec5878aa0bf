/*
 * Reads another application's selection over an X connection of its own, without Qt. A read looks
 * up the format among the owner's targets, asks the owner to convert the selection into a property
 * on a short-lived window, and fetches that property whole or in pieces. Each wait for the owner
 * goes through waitFor(), which has a deadline. The target list is itself fetched by such a
 * conversion, once per object.
 */
#include "platform/pasteboard/XcbClipboardContent.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace {

// As long as an owner may take to answer one request before it counts as gone.
constexpr std::chrono::milliseconds answerTimeout {3000};
// Room for the list of targets: a few dozen atoms from any real owner.
constexpr qsizetype maximumTargetsSize = 64 * 1024;

template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, void (*)(void *)>;

// xcb allocates replies with malloc, so they are released with free and not delete. A null reply
// is fine here and is tested by the callers.
template <typename Reply> ReplyPointer<Reply> owned(Reply *reply)
{
    return ReplyPointer<Reply>(reply, std::free);
}

int responseType(const xcb_generic_event_t &event)
{
    // The top bit marks an event sent by another client, as selection answers are. A
    // SelectionNotify then arrives as 159 (128 + 31), and clearing the bit gives the 31 to compare
    // with.
    return event.response_type & ~0x80;
}

// A window for each read, so that nothing a given-up transfer still sends reaches the next.
struct ReadWindow {
    ReadWindow(xcb_connection_t *connection, xcb_window_t root)
        : connection(connection)
        , id(xcb_generate_id(connection))
    {
        // Selected as the window is created, so that no property change of an incremental transfer
        // can be missed.
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, id, root, 0, 0, 1, 1, 0,
            XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }
    ~ReadWindow()
    {
        xcb_destroy_window(connection, id);
        // Nothing else may be sent on this connection for a while, so the request is pushed out
        // now.
        xcb_flush(connection);
    }
    ReadWindow(const ReadWindow &) = delete;
    ReadWindow &operator=(const ReadWindow &) = delete;

    xcb_connection_t *const connection;
    const xcb_window_t id;
};

} // namespace

std::unique_ptr<XcbClipboardContent> XcbClipboardContent::open(
    const QByteArray &displayName, const QByteArray &selection)
{
    const std::optional<XcbScreen> screen = XcbScreen::open(displayName);
    if (!screen)
        return nullptr;
    return std::unique_ptr<XcbClipboardContent>(new XcbClipboardContent(*screen, selection));
}

// atom() uses m_screen, so m_screen must stay declared before the atom members: members are
// initialised in the order of their declaration.
XcbClipboardContent::XcbClipboardContent(const XcbScreen &screen, const QByteArray &selection)
    : m_screen(screen)
    , m_selection(atom(selection, true))
    , m_property(atom("LUMIVANE_CLIPBOARD", true))
    , m_incremental(atom("INCR", true))
{ }

XcbClipboardContent::~XcbClipboardContent()
{
    // The connection belongs to this object from construction on, and closing it here ends
    // whatever is still pending on it.
    xcb_disconnect(m_screen.connection);
}

xcb_atom_t XcbClipboardContent::atom(const QByteArray &name, bool create) const
{
    // Without `create` the server is asked only for a name it already knows. An unknown name gives
    // XCB_ATOM_NONE, and no owner can be offering it.
    const auto reply = owned(xcb_intern_atom_reply(m_screen.connection,
        xcb_intern_atom(m_screen.connection, !create, uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool XcbClipboardContent::hasFormat(const QString &format)
{
    return target(format) != XCB_ATOM_NONE;
}

xcb_atom_t XcbClipboardContent::target(const QString &format)
{
    if (!m_targets) {
        // Filled with an empty list before asking, so an owner that does not answer is waited for
        // once; after that every format counts as not offered.
        m_targets.emplace();
        if (const std::optional<QByteArray> list = convert(atom("TARGETS", true), maximumTargetsSize).data) {
            // Rounds down to whole 4-byte atoms: a 10-byte answer gives two, and the copy below
            // takes 8 bytes.
            m_targets->resize(list->size() / qsizetype(sizeof(xcb_atom_t)));
            std::memcpy(m_targets->data(), list->constData(), m_targets->size() * sizeof(xcb_atom_t));
        }
    }
    // Plain text goes by the X names for UTF-8 text too.
    const QList<QByteArray> names = format == u"text/plain"
        ? QList<QByteArray> {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"}
        : QList<QByteArray> {format.toLatin1()};
    // The order is the preference: the first name that the owner offers wins.
    for (const QByteArray &name : names) {
        const xcb_atom_t found = atom(name, false);
        if (found != XCB_ATOM_NONE && m_targets->contains(found))
            return found;
    }
    return XCB_ATOM_NONE;
}

ClipboardContent::Read XcbClipboardContent::read(const QString &format, qsizetype bound)
{
    const xcb_atom_t offered = target(format);
    return offered == XCB_ATOM_NONE ? Read {} : convert(offered, bound);
}

ClipboardContent::Read XcbClipboardContent::convert(xcb_atom_t target, qsizetype bound)
{
    xcb_connection_t *connection = m_screen.connection;
    const ReadWindow readWindow(connection, m_screen.screen->root);
    const xcb_window_t window = readWindow.id;
    xcb_convert_selection(connection, window, m_selection, target, m_property, XCB_CURRENT_TIME);
    // waitFor() only looks for incoming events, so the request has to be sent before the wait
    // starts.
    xcb_flush(connection);
    const Event notified = waitFor([window](const xcb_generic_event_t &event) {
        return responseType(event) == XCB_SELECTION_NOTIFY
            && reinterpret_cast<const xcb_selection_notify_event_t &>(event).requestor == window;
    });
    // A notification without a property is the owner's refusal to convert to this target.
    if (!notified
        || reinterpret_cast<const xcb_selection_notify_event_t *>(notified.get())->property == XCB_ATOM_NONE)
        return {};
    // The size first, and for an incremental transfer the lower bound of its size.
    const auto header = owned(xcb_get_property_reply(connection,
        xcb_get_property(connection, false, window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
    if (!header)
        return {};
    // The INCR type means that the property holds no data yet, just a size the owner announces;
    // the data follows in pieces.
    if (header->type == m_incremental) {
        const bool announced = header->format == 32 && xcb_get_property_value_length(header.get()) >= 4;
        // The announced size is a lower bound, so exceeding the bound here settles the matter
        // before any piece is sent. A smaller one proves nothing, and the pieces are counted as
        // well.
        if (announced && *static_cast<const uint32_t *>(xcb_get_property_value(header.get())) > bound)
            return {std::nullopt, true};
        return readIncrementally(window, bound);
    }
    // The first request read at most four bytes, and bytes_after is the rest. For 10 bytes that is
    // 4 + 6, and the second request asks for (10 + 3) / 4 = 3 units of four bytes, enough for all
    // of them.
    const qsizetype size = qsizetype(header->bytes_after) + xcb_get_property_value_length(header.get());
    if (size > bound)
        return {std::nullopt, true};
    const auto whole = owned(xcb_get_property_reply(connection,
        xcb_get_property(
            connection, true, window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t((size + 3) / 4)),
        nullptr));
    if (!whole)
        return {};
    return {QByteArray(static_cast<const char *>(xcb_get_property_value(whole.get())),
                xcb_get_property_value_length(whole.get())),
        false};
}

// The owner writes a piece each time the property is deleted, and an empty one at the end.
ClipboardContent::Read XcbClipboardContent::readIncrementally(xcb_window_t window, qsizetype bound)
{
    xcb_connection_t *connection = m_screen.connection;
    QByteArray data;
    // Deleting the announcement tells the owner to begin with the first piece.
    xcb_delete_property(connection, window, m_property);
    xcb_flush(connection);
    for (;;) {
        const Event written = waitFor([this, window](const xcb_generic_event_t &event) {
            if (responseType(event) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto &change = reinterpret_cast<const xcb_property_notify_event_t &>(event);
            // Deleting the property raises this event as well, with another state; only a new
            // value means that a piece is ready.
            return change.window == window && change.atom == m_property
                && change.state == XCB_PROPERTY_NEW_VALUE;
        });
        if (!written)
            return {};
        // Just past what the bound leaves: a longer piece is not deleted, which ends the transfer.
        const uint32_t longs = uint32_t((bound - data.size()) / 4 + 1);
        const auto piece = owned(xcb_get_property_reply(connection,
            xcb_get_property(connection, true, window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, longs),
            nullptr));
        if (!piece)
            return {};
        const int length = xcb_get_property_value_length(piece.get());
        // An empty piece is the only successful end. If the owner falls silent earlier, the pieces
        // gathered so far are discarded.
        if (length == 0)
            return {std::move(data), false};
        data.append(static_cast<const char *>(xcb_get_property_value(piece.get())), length);
        if (data.size() > bound || piece->bytes_after > 0)
            return {std::nullopt, true};
    }
}

XcbClipboardContent::Event XcbClipboardContent::waitFor(
    const std::function<bool(const xcb_generic_event_t &)> &wanted)
{
    using namespace std::chrono;
    xcb_connection_t *connection = m_screen.connection;
    // The deadline is set anew for each wait, so it limits the silence between two pieces and not
    // the length of a whole transfer.
    const steady_clock::time_point deadline = steady_clock::now() + answerTimeout;
    for (;;) {
        // Events may already sit in xcb's queue, where poll() on the socket would not notice them,
        // so the queue is emptied first. Events that are not wanted are freed and lost to later
        // waits.
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            Event held(event, std::free);
            if (wanted(*held))
                return held;
        }
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
        // A broken connection has to end the loop here, since poll() could keep returning at once.
        // The time left is cut to whole milliseconds, so less than one counts as none.
        if (xcb_connection_has_error(connection) || left <= 0)
            return Event(nullptr, std::free);
        // The result of poll() is not needed: after data, a timeout or a signal the loop looks at
        // the queue and the clock again.
        pollfd socket {xcb_get_file_descriptor(connection), POLLIN, 0};
        ::poll(&socket, 1, int(left));
    }
}
