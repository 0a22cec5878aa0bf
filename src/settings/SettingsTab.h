#pragma once

#include <QString>
#include <array>

// The tabs of the settings window, in the order they appear.
enum class SettingsTab { general, hotkeys, privacy, sync, updates, acknowledgements };

inline constexpr std::array<SettingsTab, 6> allSettingsTabs = {SettingsTab::general, SettingsTab::hotkeys,
    SettingsTab::privacy, SettingsTab::sync, SettingsTab::updates, SettingsTab::acknowledgements};

// The tab's title, translated.
QString title(SettingsTab tab);
