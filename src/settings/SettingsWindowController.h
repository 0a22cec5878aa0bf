#pragma once

#include "settings/SettingsTab.h"

#include <QObject>
#include <memory>
#include <optional>

class QTabWidget;
class SettingsHost;

// Owns the settings window: one tab per pane, the general tab first. The panes themselves
// are still to come. Built once and kept for the life of the process.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    explicit SettingsWindowController(SettingsHost &controller, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    // Selects `tab` when given (none keeps the tab shown), then brings the window to the
    // front with the keyboard focus.
    void show(std::optional<SettingsTab> tab = std::nullopt);

    SettingsTab selectedTab() const;
    QTabWidget *window() const { return m_window.get(); }

private:
    SettingsHost &m_controller;
    std::unique_ptr<QTabWidget> m_window;
};
