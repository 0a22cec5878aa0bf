#pragma once

#include <QList>
#include <QSet>
#include <QtGlobal>

// Tells a key held down apart from a key pressed again. While a key is held, X11 repeats it
// as a release and a press at the same moment (or, with detectable repeat, as further
// presses); only the first press and the final release are real. Pure: fed the key events
// of one read from the server, in order, it returns the real ones.
class KeyRepeatFilter final {
public:
    struct KeyEvent {
        enum class Kind { press, release };
        Kind kind;
        quint8 keycode;
        quint32 time;
        friend bool operator==(const KeyEvent &, const KeyEvent &) = default;
    };

    QList<KeyEvent> filter(const QList<KeyEvent> &events);

private:
    QSet<quint8> m_down;
};
