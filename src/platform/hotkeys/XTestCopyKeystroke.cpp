/*
 * Plays one Ctrl+C as fake XTEST key events, with keycodes looked up in the current layout.
 */
#include "platform/hotkeys/XTestCopyKeystroke.h"

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

bool XTestCopyKeystroke::isTrusted() const
{
    return m_keyboard.hasExtension("XTEST");
}

std::optional<quint8> XTestCopyKeystroke::keyCode(char16_t character)
{
    // The user may have switched layouts since the last copy.
    m_keyboard.discardEvents();
    m_keyboard.refreshMapping();
    // Latin-1 characters are their own keysyms.
    const QList<quint8> codes = character <= 0xff ? m_keyboard.keycodes(character) : QList<quint8>();
    if (codes.isEmpty())
        return std::nullopt;
    return codes.front();
}

bool XTestCopyKeystroke::postCopyKeystroke()
{
    if (!isTrusted())
        return false;
    // This call comes first because keyCode() refreshes the mapping that the Control lookup below
    // relies on.
    const quint8 c = keyCode(u'c').value_or(fallbackKeycode);
    const QList<quint8> controls = m_keyboard.keycodes(XK_Control_L);
    if (controls.isEmpty())
        return false;
    const quint8 control = controls.front();

    xcb_connection_t *connection = m_keyboard.connection();
    const auto fake = [&](quint8 type, quint8 keycode) {
        xcb_test_fake_input(connection, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    const QList<quint8> modifiers = m_keyboard.modifierKeycodes();
    // Other held keys are left alone, and the released modifiers are not pressed again afterwards.
    for (const quint8 held : m_keyboard.pressedKeycodes()) {
        if (modifiers.contains(held))
            fake(XCB_KEY_RELEASE, held);
    }
    // Control goes down before C and comes up after it, so the C press carries the modifier.
    fake(XCB_KEY_PRESS, control);
    fake(XCB_KEY_PRESS, c);
    fake(XCB_KEY_RELEASE, c);
    fake(XCB_KEY_RELEASE, control);
    // The requests are only queued until this flush; true means they were sent, not that anything
    // was copied.
    return xcb_flush(connection) > 0;
}
