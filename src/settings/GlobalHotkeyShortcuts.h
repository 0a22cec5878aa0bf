#pragma once

#include "settings/HotkeyShortcuts.h"

class GlobalHotkeys;

// The recorders over the hotkeys the desktop holds: the four names are made known with their
// defaults (Ctrl+Alt with N, H, T, C), what the user records is grabbed at once, and a
// combination another program holds reads as refused.
class GlobalHotkeyShortcuts final : public HotkeyShortcuts {
    Q_OBJECT
public:
    explicit GlobalHotkeyShortcuts(GlobalHotkeys &hotkeys, QObject *parent = nullptr);

    std::optional<QKeyCombination> shortcut(const QString &name) const override;
    void setShortcut(const QString &name, std::optional<QKeyCombination> combination) override;
    void reset(const QStringList &names) override;
    bool isRefused(const QString &name) const override;

private:
    GlobalHotkeys &m_hotkeys;
};
