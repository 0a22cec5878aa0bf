/*
 * Adapts the user defaults, held by reference, to the update preferences interface, which tells an
 * absent value from a stored one.
 */
#include "shell/DefaultsUpdatePreferences.h"

#include "shell/UserDefaults.h"

DefaultsUpdatePreferences::DefaultsUpdatePreferences(UserDefaults &defaults)
    : m_defaults(defaults)
{ }

std::optional<bool> DefaultsUpdatePreferences::flag(const QString &key) const
{
    // boolean() alone cannot express absence: a stored false returns false, a missing key nullopt.
    return m_defaults.hasStoredValue(key) ? std::optional(m_defaults.boolean(key)) : std::nullopt;
}

void DefaultsUpdatePreferences::setFlag(const QString &key, bool value)
{
    m_defaults.setBool(key, value);
}

std::optional<double> DefaultsUpdatePreferences::number(const QString &key) const
{
    return m_defaults.hasStoredValue(key) ? std::optional(m_defaults.number(key)) : std::nullopt;
}

void DefaultsUpdatePreferences::setNumber(const QString &key, double value)
{
    m_defaults.setDouble(key, value);
}
