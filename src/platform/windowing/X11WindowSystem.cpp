#include "platform/windowing/X11WindowSystem.h"

#include "platform/windowing/NativeGeometry.h"

#include <QGuiApplication>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

namespace {

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

constexpr std::chrono::milliseconds positionReplyPoll {2};

constexpr quint32 allDesktops = 0xFFFFFFFF;
// _NET_WM_STATE client messages.
constexpr quint32 addState = 1;
// _MOTIF_WM_HINTS: which fields count, and the functions the window manager may offer.
constexpr quint32 motifFunctionsField = 1;
constexpr quint32 motifDecorationsField = 2;
constexpr quint32 motifAllFunctions = 1;
constexpr quint32 motifResize = 2;
constexpr quint32 motifMinimize = 8;
constexpr quint32 motifMaximize = 16;
constexpr quint32 motifClose = 32;
// _NET_ACTIVE_WINDOW from a pager: the user asked for it, so the window manager does not
// second-guess it as focus stealing.
constexpr quint32 sourcePager = 2;

xcb_atom_t intern(xcb_connection_t *connection, xcb_intern_atom_cookie_t cookie)
{
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A request to the window manager about one window (EWMH client message).
void sendToWindowManager(xcb_connection_t *connection, xcb_window_t root, xcb_window_t window,
    xcb_atom_t type, std::array<quint32, 5> data)
{
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(connection, 0, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&message));
}

} // namespace

struct X11WindowSystem::Atoms {
    xcb_atom_t wmState = XCB_ATOM_NONE;
    xcb_atom_t above = XCB_ATOM_NONE;
    xcb_atom_t sticky = XCB_ATOM_NONE;
    xcb_atom_t skipTaskbar = XCB_ATOM_NONE;
    xcb_atom_t skipPager = XCB_ATOM_NONE;
    xcb_atom_t wmDesktop = XCB_ATOM_NONE;
    xcb_atom_t activeWindow = XCB_ATOM_NONE;
    xcb_atom_t supportingWmCheck = XCB_ATOM_NONE;
    xcb_atom_t compositingManager = XCB_ATOM_NONE;
    xcb_atom_t motifWmHints = XCB_ATOM_NONE;

    Atoms(xcb_connection_t *connection, int screenNumber)
    {
        const QByteArray cm = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
        const std::pair<xcb_atom_t *, QByteArray> names[] = {
            {&wmState, "_NET_WM_STATE"},
            {&above, "_NET_WM_STATE_ABOVE"},
            {&sticky, "_NET_WM_STATE_STICKY"},
            {&skipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
            {&skipPager, "_NET_WM_STATE_SKIP_PAGER"},
            {&wmDesktop, "_NET_WM_DESKTOP"},
            {&activeWindow, "_NET_ACTIVE_WINDOW"},
            {&supportingWmCheck, "_NET_SUPPORTING_WM_CHECK"},
            {&compositingManager, cm},
            {&motifWmHints, "_MOTIF_WM_HINTS"},
        };
        // All requests first, then all replies: one round trip.
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const auto &[atom, name] : names)
            cookies.push_back(
                xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()));
        for (size_t i = 0; i < cookies.size(); ++i)
            *names[i].first = intern(connection, cookies[i]);
    }

    std::array<xcb_atom_t, 4> floatingStates() const { return {above, sticky, skipTaskbar, skipPager}; }
};

X11WindowSystem *X11WindowSystem::create(QObject *parent)
{
    const auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return nullptr;
    int screenNumber = 0;
    char *host = nullptr;
    int display = 0;
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0)
        screenNumber = 0;
    std::free(host);
    return new X11WindowSystem(x11->connection(), screenNumber, parent);
}

X11WindowSystem::X11WindowSystem(xcb_connection_t *connection, int screenNumber, QObject *parent)
    : WindowSystem(parent)
    , m_connection(connection)
    , m_atoms(std::make_unique<Atoms>(connection, screenNumber))
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 1; ++i)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
    // Replies come within a round trip; looked for often, but only while some are awaited.
    m_positionReplies.setInterval(positionReplyPoll);
    connect(&m_positionReplies, &QTimer::timeout, this, &X11WindowSystem::collectFramePositions);

    // Follow the active window; Qt already listens to other root properties, so add to its mask.
    const Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, m_root), nullptr));
    const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);

    // Follow the compositing manager coming and going.
    const Reply<xcb_xfixes_query_version_reply_t> xfixes(
        xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (xfixes && extension && extension->present) {
        m_xfixesFirstEvent = extension->first_event;
        xcb_xfixes_select_selection_input(connection, m_root, m_atoms->compositingManager,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    xcb_flush(connection);

    m_compositing = readCompositing();
    noteActiveWindow();
    qApp->installNativeEventFilter(this);
}

X11WindowSystem::~X11WindowSystem()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
    for (const PositionAsked &asked : m_positionsAsked)
        xcb_discard_reply(m_connection, asked.sequence);
}

bool X11WindowSystem::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    const quint8 type = event->response_type & ~0x80;
    if (type == XCB_CONFIGURE_NOTIFY) {
        auto *configure = reinterpret_cast<xcb_configure_notify_event_t *>(event);
        if (isNoticeKeptFromQt(event->response_type, event->full_sequence, configure->window))
            return true;
        trustPositionUnderRoot(*configure);
    } else if (type == XCB_REPARENT_NOTIFY) {
        const auto *reparent = reinterpret_cast<const xcb_reparent_notify_event_t *>(event);
        if (reparent->event != reparent->window)
            return false;
        if (reparent->parent == m_root)
            m_heldInside.erase(reparent->window);
        else
            m_heldInside.insert(reparent->window);
    } else if (type == XCB_DESTROY_NOTIFY) {
        m_heldInside.erase(reinterpret_cast<const xcb_destroy_notify_event_t *>(event)->window);
    } else if (type == XCB_PROPERTY_NOTIFY) {
        const auto *property = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (property->window == m_root && property->atom == m_atoms->activeWindow)
            noteActiveWindow();
        else if (property->window == m_root && property->atom == m_atoms->supportingWmCheck)
            m_windowManager.reset();
        else
            return isNoticeKeptFromQt(event->response_type, event->full_sequence, property->window);
    } else if (m_xfixesFirstEvent != 0 && type == m_xfixesFirstEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        const bool compositing = readCompositing();
        if (compositing != m_compositing) {
            m_compositing = compositing;
            Q_EMIT compositingChanged(compositing);
        }
    }
    return false;
}

void X11WindowSystem::trustPositionUnderRoot(xcb_configure_notify_event_t &event) const
{
    // Qt asks the server where a top-level window is on every configure notify, as the event's
    // position is relative to a frame once the window manager has one around it. A notify sent
    // before the window was mapped is often handled only after the window manager took it into a
    // frame that it has not placed yet: the answer is the frame's passing corner, which can lie on
    // another screen, where Qt then takes the window's size by that screen's scale. While the
    // window's parent is the root, the event's own position is where the window was: marked as
    // sent by a client, which gives root coordinates, it is what Qt takes.
    if (event.event != event.window || event.window == m_root || m_heldInside.contains(event.window))
        return;
    event.response_type |= 0x80;
}

bool X11WindowSystem::readCompositing() const
{
    const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        m_connection, xcb_get_selection_owner(m_connection, m_atoms->compositingManager), nullptr));
    return owner && owner->owner != XCB_NONE;
}

void X11WindowSystem::noteActiveWindow()
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_root, m_atoms->activeWindow, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return;
    const auto active = *static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get()));
    if (active != XCB_NONE && !isOwnWindow(active))
        m_lastForeignActive = active;
}

bool X11WindowSystem::isOwnWindow(quint32 window) const
{
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(),
        [window](const QWindow *own) { return own->handle() && own->winId() == window; });
}

bool X11WindowSystem::exists(quint32 window) const
{
    const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    return bool(attributes);
}

bool X11WindowSystem::hasWindowManager()
{
    // Asked once and again only when the window manager changes: windows are stacked hundreds at
    // a time.
    if (!m_windowManager)
        m_windowManager = readWindowManager();
    return *m_windowManager;
}

bool X11WindowSystem::readWindowManager() const
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, m_root, m_atoms->supportingWmCheck, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return false;
    return exists(*static_cast<const xcb_window_t *>(xcb_get_property_value(reply.get())));
}

void X11WindowSystem::makeFloating(QWindow &window)
{
    const auto id = static_cast<xcb_window_t>(window.winId());
    const auto floating = m_atoms->floatingStates();

    if (!window.isVisible()) {
        // A window about to be mapped announces its states in its own properties, which the
        // window manager reads when it maps the window. A withdrawn window holds no states worth
        // keeping (window managers remove them on withdrawal), and Qt merges its own into the
        // list as it maps the window: written without asking the server anything, which matters
        // when hundreds of notes open at once.
        // Qt reads the states back on every change, and merges its own into them anyway.
        const xcb_void_cookie_t written = xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id,
            m_atoms->wmState, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(floating.size()), floating.data());
        keepNoticeFromQt(id, XCB_PROPERTY_NOTIFY, written.sequence);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, id, m_atoms->wmDesktop, XCB_ATOM_CARDINAL,
            32, 1, &allDesktops);
        // They travel with the map request that follows on the same connection.
        return;
    }
    // A mapped window asks the window manager instead.
    const auto send = [&](xcb_atom_t type, std::array<quint32, 5> data) {
        sendToWindowManager(m_connection, m_root, id, type, data);
    };
    send(m_atoms->wmState, {addState, floating[0], floating[1], sourcePager, 0});
    send(m_atoms->wmState, {addState, floating[2], floating[3], sourcePager, 0});
    send(m_atoms->wmDesktop, {allDesktops, sourcePager, 0, 0, 0});
    xcb_flush(m_connection);
}

void X11WindowSystem::setMovable(QWindow &window, bool movable)
{
    // Every function but moving, or all of them (what Qt asks for an undecorated window); the
    // window manager reads the property whenever it changes.
    const std::array<quint32, 5> hints = movable
        ? std::array<quint32, 5> {motifDecorationsField, motifAllFunctions, 0, 0, 0}
        : std::array<quint32, 5> {motifFunctionsField | motifDecorationsField,
            motifResize | motifMinimize | motifMaximize | motifClose, 0, 0, 0};
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()),
        m_atoms->motifWmHints, m_atoms->motifWmHints, 32, static_cast<uint32_t>(hints.size()), hints.data());
    xcb_flush(m_connection);
}

void X11WindowSystem::stackBelow(QWindow &window, QWindow &sibling)
{
    if (!stacksAsAsked())
        return;
    // Goes with the map request that follows, so the window never shows in front.
    const std::array<quint32, 2> values {static_cast<xcb_window_t>(sibling.winId()), XCB_STACK_MODE_BELOW};
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_void_cookie_t restacked = xcb_configure_window(
        m_connection, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values.data());
    // Qt would take the new stacking for a move, and ask for the window's position and frame.
    keepNoticeFromQt(id, XCB_CONFIGURE_NOTIFY, restacked.sequence);
}

void X11WindowSystem::keepNoticeFromQt(quint32 window, quint8 eventType, unsigned int sequence)
{
    m_keptNotices.push_back({window, eventType, sequence});
}

bool X11WindowSystem::isNoticeKeptFromQt(quint8 responseType, quint32 sequence, quint32 window)
{
    // Sent by another client, an event carries no request of this one.
    const bool sent = responseType & 0x80;
    const quint8 type = responseType & ~0x80;
    bool kept = false;
    std::erase_if(m_keptNotices, [&](const KeptNotice &notice) {
        // The server numbers an event after the last request it handled; events come in order.
        const auto ahead = static_cast<qint32>(sequence - notice.sequence);
        if (ahead == 0 && !sent && notice.window == window && notice.eventType == type) {
            kept = true;
            return true;
        }
        // Its notification came earlier, was folded by Qt into a later one, or never comes.
        return ahead > 0;
    });
    return kept;
}

void X11WindowSystem::flush()
{
    xcb_flush(m_connection);
}

void X11WindowSystem::giveBackFocus()
{
    if (m_lastForeignActive == 0 || !exists(m_lastForeignActive)) {
        m_lastForeignActive = 0;
        return;
    }
    m_windowManager = readWindowManager();
    if (*m_windowManager) {
        sendToWindowManager(m_connection, m_root, m_lastForeignActive, m_atoms->activeWindow,
            {sourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    } else {
        xcb_set_input_focus(
            m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_lastForeignActive, XCB_CURRENT_TIME);
    }
    xcb_flush(m_connection);
}

void X11WindowSystem::takeKeyboard(QWindow &window)
{
    // Asked of the server itself: window managers ignore activation requests for windows they
    // do not manage.
    xcb_set_input_focus(
        m_connection, XCB_INPUT_FOCUS_PARENT, static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(m_connection);
}

void X11WindowSystem::askFramePosition(QWindow &window, std::function<void(QPoint)> answer)
{
    // Without a window manager a window sits where it asked to: nothing to ask.
    if (!hasWindowManager())
        return;
    const xcb_translate_coordinates_cookie_t cookie
        = xcb_translate_coordinates(m_connection, static_cast<xcb_window_t>(window.winId()), m_root, 0, 0);
    xcb_flush(m_connection);
    m_positionsAsked.push_back({cookie.sequence, &window, std::move(answer)});
    if (!m_positionReplies.isActive())
        m_positionReplies.start();
}

void X11WindowSystem::collectFramePositions()
{
    while (!m_positionsAsked.empty()) {
        void *reply = nullptr;
        xcb_generic_error_t *error = nullptr;
        if (!xcb_poll_for_reply(m_connection, m_positionsAsked.front().sequence, &reply, &error))
            break;
        const PositionAsked asked = std::move(m_positionsAsked.front());
        m_positionsAsked.pop_front();
        std::free(error);
        const Reply<xcb_translate_coordinates_reply_t> position(
            static_cast<xcb_translate_coordinates_reply_t *>(reply));
        if (position && asked.window) {
            asked.answer(NativeGeometry::windowPositionFromNative(
                QPoint(position->dst_x, position->dst_y), *asked.window));
        }
    }
    if (m_positionsAsked.empty())
        m_positionReplies.stop();
}
