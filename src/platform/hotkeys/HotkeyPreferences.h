#pragma once

#include <QString>
#include <optional>

// Where the global hotkeys keep the combination recorded for each name: the user defaults.
class HotkeyPreferences {
public:
    virtual ~HotkeyPreferences() = default;

    // None when nothing is stored under the key.
    virtual std::optional<QString> text(const QString &key) const = 0;
    virtual void setText(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};
