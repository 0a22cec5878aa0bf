/*
 * Drops auto-repeat from a batch of key events, using the set of held keycodes that m_down carries
 * from one call to the next.
 */
#include "platform/hotkeys/KeyRepeatFilter.h"

QList<KeyRepeatFilter::KeyEvent> KeyRepeatFilter::filter(const QList<KeyEvent> &events)
{
    using Kind = KeyEvent::Kind;
    QList<KeyEvent> real;
    for (qsizetype i = 0; i < events.size(); ++i) {
        const KeyEvent &event = events[i];
        if (event.kind == Kind::release) {
            const bool repeated = i + 1 < events.size() && events[i + 1].kind == Kind::press
                && events[i + 1].keycode == event.keycode && events[i + 1].time == event.time;
            // A release and a press of keycode 38, both at time 500, are skipped together and the
            // key stays down.
            if (repeated) {
                ++i;
                continue;
            }
            if (m_down.remove(event.keycode))
                real.append(event);
            continue;
        }
        if (m_down.contains(event.keycode))
            continue;
        m_down.insert(event.keycode);
        real.append(event);
    }
    return real;
}
