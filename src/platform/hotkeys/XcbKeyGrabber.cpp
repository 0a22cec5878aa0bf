#include "platform/hotkeys/XcbKeyGrabber.h"

#include <QSocketNotifier>
#include <X11/keysym.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

constexpr quint16 relevantModifiers
    = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// The BadAccess error: another client holds the grab.
constexpr quint8 badAccess = 10;

struct NamedKey {
    Qt::Key key;
    quint32 keysym;
};

constexpr NamedKey namedKeys[] = {
    {Qt::Key_Return, XK_Return},
    {Qt::Key_Enter, XK_KP_Enter},
    {Qt::Key_Tab, XK_Tab},
    {Qt::Key_Backspace, XK_BackSpace},
    {Qt::Key_Escape, XK_Escape},
    {Qt::Key_Delete, XK_Delete},
    {Qt::Key_Insert, XK_Insert},
    {Qt::Key_Home, XK_Home},
    {Qt::Key_End, XK_End},
    {Qt::Key_Left, XK_Left},
    {Qt::Key_Up, XK_Up},
    {Qt::Key_Right, XK_Right},
    {Qt::Key_Down, XK_Down},
    {Qt::Key_PageUp, XK_Page_Up},
    {Qt::Key_PageDown, XK_Page_Down},
    {Qt::Key_Print, XK_Print},
    {Qt::Key_Pause, XK_Pause},
};

// The key events and mapping changes of one read from the server.
struct Batch {
    QList<KeyRepeatFilter::KeyEvent> keys;
    QHash<quint8, quint16> pressState;
    bool mappingChanged = false;
};

void collect(const xcb_generic_event_t &event, Batch &batch)
{
    using Kind = KeyRepeatFilter::KeyEvent::Kind;
    switch (event.response_type & 0x7f) {
    case XCB_KEY_PRESS: {
        const auto &press = reinterpret_cast<const xcb_key_press_event_t &>(event);
        batch.keys.append({Kind::press, press.detail, press.time});
        batch.pressState.insert(press.detail, press.state);
        break;
    }
    case XCB_KEY_RELEASE: {
        const auto &release = reinterpret_cast<const xcb_key_release_event_t &>(event);
        batch.keys.append({Kind::release, release.detail, release.time});
        break;
    }
    case XCB_MAPPING_NOTIFY:
        batch.mappingChanged = true;
        break;
    default:
        break;
    }
}

// Every combination of the lock masks, none included.
QList<quint16> lockVariants(const QList<quint16> &masks)
{
    QList<quint16> variants {0};
    for (const quint16 mask : masks) {
        const qsizetype count = variants.size();
        for (qsizetype i = 0; i < count; ++i)
            variants.append(variants[i] | mask);
    }
    return variants;
}

} // namespace

XcbKeyGrabber::XcbKeyGrabber(QObject *parent)
    : KeyGrabber(parent)
{
    if (!m_keyboard.isConnected())
        return;
    m_lockMasks = m_keyboard.lockMasks();
    m_notifier = std::make_unique<QSocketNotifier>(
        xcb_get_file_descriptor(m_keyboard.connection()), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &XcbKeyGrabber::readEvents);
}

XcbKeyGrabber::~XcbKeyGrabber()
{
    for (Grab &grab : m_grabs)
        release(grab);
    if (m_keyboard.isConnected())
        xcb_flush(m_keyboard.connection());
}

std::optional<quint32> XcbKeyGrabber::keysym(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(XK_a + (key - Qt::Key_A));
    // Qt names the other printable Latin-1 keys by their character, as X does.
    if (key >= Qt::Key_Space && key <= Qt::Key_ydiaeresis)
        return quint32(QChar(key).toLower().unicode());
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return quint32(XK_F1 + (key - Qt::Key_F1));
    for (const NamedKey &named : namedKeys) {
        if (named.key == key)
            return named.keysym;
    }
    return std::nullopt;
}

quint16 XcbKeyGrabber::modifierMask(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

std::optional<HotkeyError> XcbKeyGrabber::grab(int id, QKeyCombination combination)
{
    ungrab(id);
    if (!m_keyboard.isConnected())
        return HotkeyError::noDisplay;
    Grab grab;
    grab.combination = combination;
    grab.modifiers = modifierMask(combination.keyboardModifiers());
    const auto error = hold(grab);
    // The grab's round trips may have queued events that the socket no longer announces.
    QMetaObject::invokeMethod(this, &XcbKeyGrabber::readEvents, Qt::QueuedConnection);
    if (error)
        return error;
    m_grabs.insert(id, grab);
    return std::nullopt;
}

std::optional<quint8> XcbKeyGrabber::keycodeFor(Qt::Key key) const
{
    const auto symbol = keysym(key);
    // One key is enough; a layout that types the symbol on several keys gets the most direct.
    const QList<quint8> keycodes = symbol ? m_keyboard.keycodes(*symbol) : QList<quint8>();
    return keycodes.isEmpty() ? std::nullopt : std::optional(keycodes.front());
}

std::optional<HotkeyError> XcbKeyGrabber::hold(Grab &grab)
{
    const auto keycode = keycodeFor(grab.combination.key());
    if (!keycode)
        return HotkeyError::unsupportedKey;
    grab.keycode = keycode;
    grab.locks = m_lockMasks;

    xcb_connection_t *connection = m_keyboard.connection();
    QList<xcb_void_cookie_t> cookies;
    for (const quint16 variant : lockVariants(grab.locks)) {
        cookies.append(xcb_grab_key_checked(connection, 1, m_keyboard.root(), grab.modifiers | variant,
            *keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    bool refused = false;
    bool failed = false;
    for (const xcb_void_cookie_t cookie : cookies) {
        if (xcb_generic_error_t *error = xcb_request_check(connection, cookie)) {
            (error->error_code == badAccess ? refused : failed) = true;
            std::free(error);
        }
    }
    if (refused || failed) {
        // Half a hotkey (some lock states only) would work at random; give all of it back.
        release(grab);
        xcb_flush(connection);
        return refused ? HotkeyError::takenByAnotherApplication : HotkeyError::unsupportedKey;
    }
    return std::nullopt;
}

void XcbKeyGrabber::release(Grab &grab)
{
    if (grab.keycode) {
        for (const quint16 variant : lockVariants(grab.locks))
            xcb_ungrab_key(
                m_keyboard.connection(), *grab.keycode, m_keyboard.root(), grab.modifiers | variant);
    }
    grab.keycode.reset();
}

void XcbKeyGrabber::ungrab(int id)
{
    const auto found = m_grabs.find(id);
    if (found == m_grabs.end())
        return;
    release(*found);
    xcb_flush(m_keyboard.connection());
    m_pressed.removeIf([id](QHash<quint8, int>::iterator entry) { return entry.value() == id; });
    m_grabs.erase(found);
}

std::optional<int> XcbKeyGrabber::idFor(quint8 keycode, quint16 state) const
{
    const quint16 modifiers = state & relevantModifiers;
    for (auto it = m_grabs.cbegin(); it != m_grabs.cend(); ++it) {
        if (it->modifiers == modifiers && it->keycode == keycode)
            return it.key();
    }
    return std::nullopt;
}

void XcbKeyGrabber::readEvents()
{
    // A round trip (a grab, a new mapping) reads whatever the server sent meanwhile into the
    // connection's queue, where no socket notification announces it: read on until both the
    // queue and the socket are empty.
    for (;;) {
        Batch batch;
        bool any = false;
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_keyboard.connection())) {
            any = true;
            collect(*event, batch);
            std::free(event);
        }
        if (xcb_connection_has_error(m_keyboard.connection())) {
            // The server went away: nothing more will come.
            m_notifier->setEnabled(false);
            return;
        }
        if (!any)
            return;
        deliver(batch.keys, batch.pressState);
        if (batch.mappingChanged)
            remap();
    }
}

void XcbKeyGrabber::deliver(
    const QList<KeyRepeatFilter::KeyEvent> &keys, const QHash<quint8, quint16> &pressState)
{
    for (const KeyRepeatFilter::KeyEvent &key : m_repeatFilter.filter(keys)) {
        if (key.kind == KeyRepeatFilter::KeyEvent::Kind::press) {
            if (const auto id = idFor(key.keycode, pressState.value(key.keycode))) {
                m_pressed.insert(key.keycode, *id);
                Q_EMIT keyDown(*id);
            }
        } else if (m_pressed.contains(key.keycode)) {
            Q_EMIT keyUp(m_pressed.take(key.keycode));
        }
    }
}

void XcbKeyGrabber::remap()
{
    // The server announces every change of the keyboard mapping, also one that moves none of
    // our keys (another input device taking over, for one); a key that is down meanwhile
    // must still end its hotkey when it comes up.
    m_keyboard.refreshMapping();
    m_lockMasks = m_keyboard.lockMasks();
    for (Grab &grab : m_grabs) {
        if (grab.keycode && grab.keycode == keycodeFor(grab.combination.key()) && grab.locks == m_lockMasks)
            continue;
        release(grab);
        // A combination that another application took meanwhile stays unheld until the
        // next change of the mapping or a new grab.
        hold(grab);
    }
    xcb_flush(m_keyboard.connection());
}
