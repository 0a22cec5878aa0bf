/*
 * Maps each settings tab to its raw name, translatable title and symbol name through one constant
 * table. Lookups by tab index that table with the enum's value; the lookup by raw name compares
 * row after row.
 */
#include "settings/SettingsTab.h"

#include <QCoreApplication>

namespace {

struct TabEntry {
    const char *rawValue;
    const char *title;
    const char *systemImage;
};

// Rows must follow the enum's order, because entry() indexes by value: SettingsTab::sync is 3 and
// reads the fourth row.
constexpr TabEntry tabTable[] = {
    {"general", QT_TRANSLATE_NOOP("SettingsTab", "General"), "gearshape"},
    {"hotkeys", QT_TRANSLATE_NOOP("SettingsTab", "Hotkeys"), "keyboard"},
    {"privacy", QT_TRANSLATE_NOOP("SettingsTab", "Privacy"), "eye.slash"},
    {"sync", QT_TRANSLATE_NOOP("SettingsTab", "Sync"), "arrow.triangle.2.circlepath"},
    {"updates", QT_TRANSLATE_NOOP("SettingsTab", "Updates"), "arrow.down.circle"},
    {"acknowledgements", QT_TRANSLATE_NOOP("SettingsTab", "Acknowledgements"), "heart"},
};
// Stops the build when a row is missing or extra; swapped rows still compile.
static_assert(std::size(tabTable) == allSettingsTabs.size());

const TabEntry &entry(SettingsTab tab)
{
    return tabTable[static_cast<int>(tab)];
}

} // namespace

QString rawValue(SettingsTab tab)
{
    return QLatin1StringView(entry(tab).rawValue).toString();
}

std::optional<SettingsTab> settingsTabFromRawValue(QStringView raw)
{
    for (const SettingsTab tab : allSettingsTabs) {
        if (raw == QLatin1StringView(entry(tab).rawValue))
            return tab;
    }
    return std::nullopt;
}

QString title(SettingsTab tab)
{
    return QCoreApplication::translate("SettingsTab", entry(tab).title);
}

QString systemImage(SettingsTab tab)
{
    return QLatin1StringView(entry(tab).systemImage).toString();
}
