#pragma once

#include "platform/hotkeys/HotkeyError.h"

#include <QKeyCombination>
#include <QObject>
#include <optional>

// Takes key combinations for the whole desktop, whichever application has the keyboard,
// and reports each press and release of one. A press held down until the keyboard repeats
// is reported once. The desktop's implementation grabs keys on the X11 root window; tests
// put in a fake.
class KeyGrabber : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes `combination` under `id`, in place of what `id` held before. A combination
    // another application holds is refused; `id` then holds nothing.
    virtual std::optional<HotkeyError> grab(int id, QKeyCombination combination) = 0;
    // Gives up what `id` holds; nothing when it holds nothing.
    virtual void ungrab(int id) = 0;

Q_SIGNALS:
    void keyDown(int id);
    void keyUp(int id);
};
