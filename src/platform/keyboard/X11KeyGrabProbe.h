#pragma once

#include "platform/keyboard/KeyGrabProbe.h"

#include <QByteArray>
#include <optional>

// Tries the grab on a connection of its own and gives it back at once. The connection is
// another client than the one that holds this program's own hotkeys, so it reports those as
// taken too: callers ask only about combinations this program does not hold.
class X11KeyGrabProbe final : public KeyGrabProbe {
public:
    // The display named by $DISPLAY when none is given.
    explicit X11KeyGrabProbe(std::optional<QByteArray> display = std::nullopt);

    bool isGrabbedElsewhere(QKeyCombination combination) override;

    // The X keysym of a Qt key, or 0 for a key without one.
    static quint32 keysym(Qt::Key key);
    // The X modifier mask of Qt's modifiers (Shift, Ctrl, Alt, Super).
    static quint16 modifierMask(Qt::KeyboardModifiers modifiers);

private:
    std::optional<QByteArray> m_display;
};
