#pragma once

#include "settings/SettingsTab.h"

#include <QSize>
#include <QTabWidget>

class SettingsHost;
class SettingsNavigation;

// The tab view of the settings window: one tab per pane in the order of the tabs, each with
// its title and symbol, bound both ways to the navigation's selected tab. Fixed size; a pane
// taller than the window scrolls.
class SettingsView final : public QTabWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize {560, 470};

    SettingsView(SettingsHost &controller, SettingsNavigation &navigation, QWidget *parent = nullptr);

    // The pane of a tab, without the scroll area around it.
    QWidget *pane(SettingsTab tab) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *makePane(SettingsTab tab);
    QWidget *syncPane();
    void addPane(SettingsTab tab);
    void tintIcons();
    void fitTabs();

    SettingsHost &m_controller;
    SettingsNavigation &m_navigation;
};
