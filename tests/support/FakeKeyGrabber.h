#pragma once

#include "platform/hotkeys/KeyGrabber.h"

#include <QHash>
#include <QSet>

// Key grabs in memory: records what each id holds, refuses the combinations another
// application is said to hold, and presses keys on request.
class FakeKeyGrabber final : public KeyGrabber {
public:
    std::optional<HotkeyError> grab(int id, QKeyCombination combination) override
    {
        ungrab(id);
        if (takenElsewhere.contains(combination))
            return HotkeyError::takenByAnotherApplication;
        held.insert(id, combination);
        return std::nullopt;
    }

    void ungrab(int id) override { held.remove(id); }

    // The user pressing a combination down, and letting it go; false when nobody holds it.
    bool down(QKeyCombination combination) { return send(combination, &KeyGrabber::keyDown); }
    bool up(QKeyCombination combination) { return send(combination, &KeyGrabber::keyUp); }
    bool press(QKeyCombination combination) { return down(combination) && up(combination); }

    QHash<int, QKeyCombination> held;
    QSet<QKeyCombination> takenElsewhere;

private:
    bool send(QKeyCombination combination, void (KeyGrabber::*signal)(int))
    {
        const int id = held.key(combination, -1);
        if (id < 0)
            return false;
        (this->*signal)(id);
        return true;
    }
};
