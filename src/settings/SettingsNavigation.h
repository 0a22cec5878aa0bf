#pragma once

#include "settings/SettingsTab.h"

#include <QObject>

// The selected tab of the settings window, shared by the window and its tab view, so that
// either side can switch tabs and the other follows. Main thread only.
class SettingsNavigation final : public QObject {
    Q_OBJECT
public:
    explicit SettingsNavigation(SettingsTab tab = SettingsTab::general, QObject *parent = nullptr);

    SettingsTab tab() const { return m_tab; }
    // Assigning the tab already held changes nothing and signals nothing.
    void setTab(SettingsTab tab);

Q_SIGNALS:
    void tabChanged(SettingsTab tab);

private:
    SettingsTab m_tab;
};
