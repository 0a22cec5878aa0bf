#pragma once

#include "platform/login/LoginItemError.h"

#include <optional>

// Whether the application starts when the user logs in, and the switch for it.
class LoginItem {
public:
    virtual ~LoginItem() = default;

    // True only when an entry starts this very program at login and nothing turned it off.
    virtual bool isEnabled() const = 0;
    // Makes the program start at login; none on success.
    virtual std::optional<LoginItemError> registerItem() = 0;
    // Stops the program starting at login; none on success.
    virtual std::optional<LoginItemError> unregisterItem() = 0;
};
