#include "settings/SettingsWindowController.h"

#include "privacy/PrivacySettingsView.h"
#include "settings/SettingsHost.h"
#include "settings/UpdateSettingsView.h"

#include <QTabWidget>

namespace {

QWidget *makePane(SettingsTab tab, SettingsHost &controller)
{
    switch (tab) {
    case SettingsTab::privacy:
        return new PrivacySettingsView(controller.privacyHost());
    case SettingsTab::updates:
        return new UpdateSettingsView(controller.updates());
    default:
        return new QWidget;
    }
}

} // namespace

SettingsWindowController::SettingsWindowController(SettingsHost &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_window(std::make_unique<QTabWidget>())
{
    m_window->setObjectName(QStringLiteral("SettingsWindow"));
    m_window->setWindowTitle(tr("Lumivane Settings"));
    for (const SettingsTab tab : allSettingsTabs)
        m_window->addTab(makePane(tab, controller), title(tab));
    m_window->setCurrentIndex(0);
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show(std::optional<SettingsTab> tab)
{
    if (tab && *tab != selectedTab())
        m_window->setCurrentIndex(static_cast<int>(*tab));
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

SettingsTab SettingsWindowController::selectedTab() const
{
    return allSettingsTabs[static_cast<size_t>(std::max(0, m_window->currentIndex()))];
}
