/*
 * Adapts the user defaults to the hotkey preferences interface by passing each call on. They are
 * held by reference and must outlive this object.
 */
#include "shell/DefaultsHotkeyPreferences.h"

#include "shell/UserDefaults.h"

DefaultsHotkeyPreferences::DefaultsHotkeyPreferences(UserDefaults &defaults)
    : m_defaults(defaults)
{ }

std::optional<QString> DefaultsHotkeyPreferences::text(const QString &key) const
{
    return m_defaults.string(key);
}

void DefaultsHotkeyPreferences::setText(const QString &key, const QString &value)
{
    m_defaults.setString(key, value);
}

void DefaultsHotkeyPreferences::remove(const QString &key)
{
    m_defaults.remove(key);
}
