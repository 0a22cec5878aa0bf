#include "settings/SettingsWindowController.h"

#include "privacy/PrivacySettingsView.h"
#include "settings/NotesAppSettingsSection.h"
#include "settings/RemindersSettingsSection.h"
#include "settings/SettingsHost.h"
#include "settings/SyncSettingsView.h"
#include "settings/UpdateSettingsView.h"

#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Taller than a small screen: the pane scrolls rather than squeezing its fields.
QWidget *scrolling(QWidget *pane)
{
    auto *area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidget(pane);
    return area;
}

QWidget *makePane(SettingsTab tab, SettingsHost &controller)
{
    switch (tab) {
    case SettingsTab::sync: {
        auto *view = new SyncSettingsView(
            controller.cloudSync(), controller.settings(), controller.diagnosticsLogURL());
        view->integrationsLayout()->addWidget(
            new RemindersSettingsSection(controller, controller.settings(), view));
        view->integrationsLayout()->addWidget(
            new NotesAppSettingsSection(controller, controller.settings(), view));
        return scrolling(view);
    }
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
