/*
 * Stores the selected tab; the equality check stops two bound sides echoing each other.
 */
#include "settings/SettingsNavigation.h"

SettingsNavigation::SettingsNavigation(SettingsTab tab, QObject *parent)
    : QObject(parent)
    , m_tab(tab)
{ }

void SettingsNavigation::setTab(SettingsTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged(tab);
}
