#pragma once

#include <QKeyCombination>

// Asks the desktop whether another program already holds a key combination for itself, so
// that a shortcut the user records can be refused before it silently never fires. The
// desktop's implementation tries a grab on the X11 root window; tests put in a fake.
class KeyGrabProbe {
public:
    virtual ~KeyGrabProbe() = default;

    virtual bool isGrabbedElsewhere(QKeyCombination combination) = 0;
};
