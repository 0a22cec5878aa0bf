#pragma once

#include "platform/login/LoginItemError.h"

#include <optional>

class LoginItem;

// Makes the application start at login, or not: registers or unregisters the login item only
// when its state differs from the wanted one. None on success.
std::optional<LoginItemError> applyLaunchAtLogin(LoginItem &loginItem, bool wanted);
