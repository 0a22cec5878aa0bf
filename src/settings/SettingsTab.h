#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

// The tabs of the settings window, in the order they appear.
enum class SettingsTab { general, hotkeys, privacy, sync, updates, acknowledgements };

inline constexpr std::array<SettingsTab, 6> allSettingsTabs = {SettingsTab::general, SettingsTab::hotkeys,
    SettingsTab::privacy, SettingsTab::sync, SettingsTab::updates, SettingsTab::acknowledgements};

QString rawValue(SettingsTab tab);
// nullopt for any text but the six raw values.
std::optional<SettingsTab> settingsTabFromRawValue(QStringView raw);
// The tab's title, translated.
QString title(SettingsTab tab);
// The name of the tab's symbol (symbolImage()).
QString systemImage(SettingsTab tab);
