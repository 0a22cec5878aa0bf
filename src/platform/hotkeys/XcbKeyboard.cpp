/*
 * Answers questions about the keyboard over an X connection that the object owns: which keys type
 * a keysym, which state bits the locks add, which keys are modifiers or held down. Keysym lookups
 * go through a cached symbol table, so after a mapping change refreshMapping() has to run before
 * they see it. The modifier map and the pressed keys are instead asked of the server on each call,
 * which costs a round trip. Without a connection the members stay null and the queries return
 * early or work on an empty map.
 */
#include "platform/hotkeys/XcbKeyboard.h"

#include "platform/x11/XcbScreen.h"

#include <X11/keysym.h>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// xcb hands out replies from malloc, so they must go back through free, not delete.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The index of the Lock modifier in the modifier map; Caps Lock lives there.
constexpr int lockModifierIndex = 1;

} // namespace

XcbKeyboard::XcbKeyboard()
{
    const std::optional<XcbScreen> display = XcbScreen::open();
    if (!display)
        return;
    m_connection = display->connection;
    m_root = display->screen->root;
    m_symbols = xcb_key_symbols_alloc(m_connection);
}

XcbKeyboard::~XcbKeyboard()
{
    // The table refers to the connection, so it goes first.
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
    if (m_connection)
        xcb_disconnect(m_connection);
}

QList<quint8> XcbKeyboard::keycodes(quint32 keysym) const
{
    QList<quint8> result;
    if (!m_symbols)
        return result;
    std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
        xcb_key_symbols_get_keycode(m_symbols, keysym), &std::free);
    // The array ends with XCB_NO_SYMBOL, and is null when no key types the keysym.
    for (const xcb_keycode_t *code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        if (!result.contains(*code))
            result.append(*code);
    }
    return result;
}

XcbKeyboard::ModifierMap XcbKeyboard::modifierMap() const
{
    ModifierMap map;
    if (!m_connection)
        return map;
    Reply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr),
        &std::free);
    if (!reply)
        return map;
    map.keycodesPerModifier = reply->keycodes_per_modifier;
    const xcb_keycode_t *codes = xcb_get_modifier_mapping_keycodes(reply.get());
    const int count = xcb_get_modifier_mapping_keycodes_length(reply.get());
    map.keycodes.reserve(count);
    for (int i = 0; i < count; ++i)
        map.keycodes.append(codes[i]);
    return map;
}

// The map is a flat list of rows, one row per modifier, so the row number is the bit number. With
// 4 keycodes per modifier, a key at index 16 is in row 4 and gives 1 << 4 = 16, the Mod2 bit. An
// empty map skips the loop, so its zero row length is never a divisor.
quint16 XcbKeyboard::maskOf(quint32 keysym, const ModifierMap &map) const
{
    const QList<quint8> codes = keycodes(keysym);
    for (int i = 0; i < map.keycodes.size(); ++i) {
        if (map.keycodes[i] && codes.contains(map.keycodes[i]))
            return quint16(1u << (i / map.keycodesPerModifier));
    }
    return 0;
}

QList<quint16> XcbKeyboard::lockMasks() const
{
    // The Lock bit is there even when no modifier map can be read.
    QList<quint16> masks {XCB_MOD_MASK_LOCK};
    const ModifierMap map = modifierMap();
    for (const quint32 keysym : {quint32(XK_Num_Lock), quint32(XK_Scroll_Lock)}) {
        const quint16 mask = maskOf(keysym, map);
        // Two lock keys on one modifier share a bit, which must appear once.
        if (mask && !masks.contains(mask))
            masks.append(mask);
    }
    return masks;
}

QList<quint8> XcbKeyboard::modifierKeycodes() const
{
    QList<quint8> result;
    const ModifierMap map = modifierMap();
    const QList<quint16> locks = lockMasks();
    for (int i = 0; i < map.keycodes.size(); ++i) {
        const quint16 mask = quint16(1u << (i / map.keycodesPerModifier));
        // The whole row is skipped, so another key that shares a modifier with Num Lock is left
        // out too.
        if (i / map.keycodesPerModifier == lockModifierIndex || locks.contains(mask))
            continue;
        if (map.keycodes[i] && !result.contains(map.keycodes[i]))
            result.append(map.keycodes[i]);
    }
    return result;
}

QList<quint8> XcbKeyboard::pressedKeycodes() const
{
    QList<quint8> result;
    if (!m_connection)
        return result;
    Reply<xcb_query_keymap_reply_t> reply(
        xcb_query_keymap_reply(m_connection, xcb_query_keymap(m_connection), nullptr), &std::free);
    if (!reply)
        return result;
    for (int code = 0; code < 256; ++code) {
        // The reply is a bitmap with one bit per keycode: key 38 is bit 6 of byte 4.
        if (reply->keys[code / 8] & (1u << (code % 8)))
            result.append(quint8(code));
    }
    return result;
}

bool XcbKeyboard::hasExtension(const char *name) const
{
    if (!m_connection)
        return false;
    Reply<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(
            m_connection, xcb_query_extension(m_connection, uint16_t(qstrlen(name)), name), nullptr),
        &std::free);
    return reply && reply->present;
}

void XcbKeyboard::refreshMapping()
{
    if (!m_connection)
        return;
    // The symbol table caches the old mapping; a fresh one reads the new.
    xcb_key_symbols_free(m_symbols);
    m_symbols = xcb_key_symbols_alloc(m_connection);
}

void XcbKeyboard::discardEvents()
{
    if (!m_connection)
        return;
    // xcb queues arriving events in memory until they are taken, and the caller owns each one.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
}
