#pragma once

#include "platform/hotkeys/HotkeyPreferences.h"

class UserDefaults;

// The global hotkeys' recorded combinations, kept in the user defaults.
class DefaultsHotkeyPreferences final : public HotkeyPreferences {
public:
    explicit DefaultsHotkeyPreferences(UserDefaults &defaults);

    std::optional<QString> text(const QString &key) const override;
    void setText(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    UserDefaults &m_defaults;
};
