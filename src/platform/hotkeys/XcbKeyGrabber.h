#pragma once

#include "platform/hotkeys/KeyGrabber.h"
#include "platform/hotkeys/KeyRepeatFilter.h"
#include "platform/hotkeys/XcbKeyboard.h"

#include <QHash>
#include <QList>
#include <memory>

class QSocketNotifier;

// Global hotkeys on X11: passive grabs of each combination on the root window, once for
// every combination of the lock keys (Caps, Num and Scroll Lock), so a hotkey works whatever
// lock is on. Events arrive on a connection of its own. Main thread only.
class XcbKeyGrabber final : public KeyGrabber {
    Q_OBJECT
public:
    explicit XcbKeyGrabber(QObject *parent = nullptr);
    ~XcbKeyGrabber() override;

    std::optional<HotkeyError> grab(int id, QKeyCombination combination) override;
    void ungrab(int id) override;

    // The X keysym of a key of Qt, or none for a key that has no keysym here.
    static std::optional<quint32> keysym(Qt::Key key);
    // The X state bits of Qt's Shift, Control, Alt and Meta.
    static quint16 modifierMask(Qt::KeyboardModifiers modifiers);

private:
    struct Grab {
        QKeyCombination combination;
        quint16 modifiers = 0;
        // Where it is held: its key and the lock masks of the mapping it was taken under;
        // no key while it is not held.
        std::optional<quint8> keycode;
        QList<quint16> locks;
    };

    std::optional<quint8> keycodeFor(Qt::Key key) const;
    std::optional<HotkeyError> hold(Grab &grab);
    void release(Grab &grab);
    void readEvents();
    // Turns the key events of one read into hotkey presses and releases; `pressState` holds
    // the modifier state of each key's press.
    void deliver(const QList<KeyRepeatFilter::KeyEvent> &keys, const QHash<quint8, quint16> &pressState);
    void remap();
    std::optional<int> idFor(quint8 keycode, quint16 state) const;

    XcbKeyboard m_keyboard;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, Grab> m_grabs;
    QList<quint16> m_lockMasks;
    KeyRepeatFilter m_repeatFilter;
    // The hotkey a key's press started; its release ends that hotkey whatever is held then.
    QHash<quint8, int> m_pressed;
};
