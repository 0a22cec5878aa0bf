#pragma once

#include <QPointer>
#include <functional>

// An action for later (a debouncer's, a timer's) that calls a method of its owner while the
// owner exists and does nothing once it is gone.
template <typename Owner> std::function<void()> weakAction(Owner *owner, void (Owner::*method)())
{
    return [guard = QPointer<Owner>(owner), method] {
        if (guard)
            (guard.data()->*method)();
    };
}
