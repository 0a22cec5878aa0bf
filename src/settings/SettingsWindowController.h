#pragma once

#include "settings/SettingsTab.h"

#include <QObject>
#include <memory>
#include <optional>

class QWidget;
class SettingsHost;
class SettingsNavigation;
class SettingsView;

// Owns the settings window: titled, closable and minimisable but of one fixed size, holding
// the tab view. Built once per process and kept, also while its window is closed, so that it
// opens again on the tab it showed last. Main thread only.
class SettingsWindowController final : public QObject {
    Q_OBJECT
public:
    explicit SettingsWindowController(SettingsHost &controller, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    // Selects `tab` when given (none keeps the tab shown), then brings the window to the
    // front with the keyboard focus.
    void show(std::optional<SettingsTab> tab = std::nullopt);

    QWidget *window() const { return m_window.get(); }
    SettingsNavigation &navigation() const { return *m_navigation; }
    SettingsView &view() const { return *m_view; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<SettingsNavigation> m_navigation;
    std::unique_ptr<QWidget> m_window;
    SettingsView *m_view;
};
