#pragma once

#include <QList>
#include <QtGlobal>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

// A connection of its own to the X server named by $DISPLAY, with the keyboard mapping read
// from it: which keys type a symbol, and which keys are modifiers. Independent of the display
// Qt draws on, so it works the same under any Qt platform. Main thread only.
class XcbKeyboard final {
public:
    XcbKeyboard();
    ~XcbKeyboard();
    XcbKeyboard(const XcbKeyboard &) = delete;
    XcbKeyboard &operator=(const XcbKeyboard &) = delete;

    // False without an X server; every other call then answers nothing.
    bool isConnected() const { return m_connection != nullptr; }
    xcb_connection_t *connection() const { return m_connection; }
    quint32 root() const { return m_root; }

    // The keys that type `keysym` in the current layout, the most direct first.
    QList<quint8> keycodes(quint32 keysym) const;
    // The state bits that Caps Lock, Num Lock and Scroll Lock add, each once; a lock key
    // that is no modifier adds none.
    QList<quint16> lockMasks() const;
    // Every key that acts as a modifier other than a lock (Shift, Control, Alt, ...).
    QList<quint8> modifierKeycodes() const;
    // Keys held down at this moment.
    QList<quint8> pressedKeycodes() const;
    bool hasExtension(const char *name) const;

    // Reads the mapping again after the server announced a change of it.
    void refreshMapping();
    // Drops the events that arrived, for a connection that reads none (the server sends every
    // client its mapping changes).
    void discardEvents();

private:
    struct ModifierMap {
        int keycodesPerModifier = 0;
        QList<quint8> keycodes; // 8 modifiers x keycodesPerModifier, 0 = unused
    };
    ModifierMap modifierMap() const;
    quint16 maskOf(quint32 keysym, const ModifierMap &map) const;

    xcb_connection_t *m_connection = nullptr;
    xcb_key_symbols_t *m_symbols = nullptr;
    quint32 m_root = 0;
};
