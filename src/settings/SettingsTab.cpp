#include "settings/SettingsTab.h"

#include <QCoreApplication>

QString title(SettingsTab tab)
{
    switch (tab) {
    case SettingsTab::general:
        return QCoreApplication::translate("SettingsTab", "General");
    case SettingsTab::hotkeys:
        return QCoreApplication::translate("SettingsTab", "Hotkeys");
    case SettingsTab::privacy:
        return QCoreApplication::translate("SettingsTab", "Privacy");
    case SettingsTab::sync:
        return QCoreApplication::translate("SettingsTab", "Sync");
    case SettingsTab::updates:
        return QCoreApplication::translate("SettingsTab", "Updates");
    case SettingsTab::acknowledgements:
        return QCoreApplication::translate("SettingsTab", "Acknowledgements");
    }
    return {};
}
