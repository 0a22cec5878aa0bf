/*
 * Finds out whether a key combination is taken by trying to grab it on the root window and
 * watching for an error. The Qt key becomes a keysym, the keysym a keycode of the current mapping,
 * and the modifiers a state mask. The grab is then tried once per lock variant on a connection
 * opened for this one question. Where no grab can be tried, because the key has no keysym or
 * keycode or the server cannot be reached, the answer is false.
 */
#include "platform/keyboard/X11KeyGrabProbe.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <utility>
#include <xcb/xcb.h>

namespace {

struct FreeDeleter {
    void operator()(void *pointer) const { std::free(pointer); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

struct Disconnect {
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, Disconnect>;

constexpr quint32 keysymF1 = 0xffbe;
constexpr int functionKeyCount = 35;

// Keys whose keysym is not their Latin-1 code.
constexpr std::array<std::pair<Qt::Key, quint32>, 16> specialKeysyms {{
    {Qt::Key_Escape, 0xff1b},
    {Qt::Key_Tab, 0xff09},
    {Qt::Key_Backspace, 0xff08},
    {Qt::Key_Return, 0xff0d},
    {Qt::Key_Enter, 0xff8d},
    {Qt::Key_Insert, 0xff63},
    {Qt::Key_Delete, 0xffff},
    {Qt::Key_Pause, 0xff13},
    {Qt::Key_Print, 0xff61},
    {Qt::Key_Home, 0xff50},
    {Qt::Key_End, 0xff57},
    {Qt::Key_Left, 0xff51},
    {Qt::Key_Up, 0xff52},
    {Qt::Key_Right, 0xff53},
    {Qt::Key_Down, 0xff54},
    {Qt::Key_PageUp, 0xff55},
}};
constexpr quint32 keysymPageDown = 0xff56;

// A passive grab matches the modifier state exactly, so the same key with a lock on is a separate
// grab that someone else may hold.
constexpr std::array<quint16, 4> lockVariants {
    0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

// The first keycode that carries the keysym in any column; none when the keyboard has none.
std::optional<xcb_keycode_t> keycodeOf(xcb_connection_t *connection, quint32 keysym)
{
    const xcb_setup_t *setup = xcb_get_setup(connection);
    // Both ends count. X keycodes run from 8 to 255, so there are at most 248 and the count fits
    // the request's single byte.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, uint8_t(count)), nullptr));
    if (!mapping)
        return std::nullopt;
    const xcb_keysym_t *keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    // The keysyms lie in rows of perKeycode columns. With a lowest keycode of 8 and 7 columns,
    // index 30 is in row 4 and so belongs to keycode 12.
    for (int index = 0; index < count * perKeycode; ++index) {
        if (keysyms[index] == keysym)
            return xcb_keycode_t(setup->min_keycode + index / perKeycode);
    }
    return std::nullopt;
}

} // namespace

X11KeyGrabProbe::X11KeyGrabProbe(std::optional<QByteArray> display)
    : m_display(std::move(display))
{ }

quint32 X11KeyGrabProbe::keysym(Qt::Key key)
{
    // Letters come before the Latin-1 range that contains them: Qt numbers them as capitals, but
    // the unshifted keysym is the small letter, so Key_A (0x41) gives 0x61.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key) - Qt::Key_A + 'a';
    if (key >= Qt::Key_Space && key <= 0xff)
        return quint32(key);
    // The function keys are consecutive on both sides: F5 gives 0xffbe + 4 = 0xffc2.
    if (key >= Qt::Key_F1 && key < Qt::Key_F1 + functionKeyCount)
        return keysymF1 + quint32(key - Qt::Key_F1);
    if (key == Qt::Key_PageDown)
        return keysymPageDown;
    for (const auto &[qtKey, x11Keysym] : specialKeysyms) {
        if (qtKey == key)
            return x11Keysym;
    }
    return 0;
}

// Alt is taken as Mod1 and Meta as Mod4 without asking the server's modifier map. Control with Alt
// gives 4 | 8 = 12; other Qt modifier bits, such as the keypad one, are dropped.
quint16 X11KeyGrabProbe::modifierMask(Qt::KeyboardModifiers modifiers)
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

bool X11KeyGrabProbe::isGrabbedElsewhere(QKeyCombination combination)
{
    const quint32 wanted = keysym(combination.key());
    if (wanted == 0)
        return false;
    const Connection connection(xcb_connect(m_display ? m_display->constData() : nullptr, nullptr));
    // xcb_connect returns an object even when it fails, so the error has to be asked for, and the
    // object is still released on this path.
    if (xcb_connection_has_error(connection.get()))
        return false;
    const std::optional<xcb_keycode_t> keycode = keycodeOf(connection.get(), wanted);
    if (!keycode)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data->root;
    const quint16 modifiers = modifierMask(combination.keyboardModifiers());
    // A holder may have taken only the variant with Caps Lock or Num Lock on; each counts.
    for (const quint16 locks : lockVariants) {
        // The check waits for the server's verdict on this one request; a null error means the
        // grab succeeded.
        const Reply<xcb_generic_error_t> error(xcb_request_check(connection.get(),
            xcb_grab_key_checked(connection.get(), 1, root, quint16(modifiers | locks), *keycode,
                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        if (error)
            return true;
    }
    // Closing the connection gives every grab made here back.
    return false;
}
