/*
 * Reads the login item's state first and returns none without touching it when it already matches.
 */
#include "settings/LaunchAtLogin.h"

#include "platform/login/LoginItem.h"

std::optional<LoginItemError> applyLaunchAtLogin(LoginItem &loginItem, bool wanted)
{
    const bool enabled = loginItem.isEnabled();
    if (wanted)
        return enabled ? std::nullopt : loginItem.registerItem();
    return enabled ? loginItem.unregisterItem() : std::nullopt;
}
