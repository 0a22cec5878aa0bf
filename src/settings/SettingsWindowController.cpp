/*
 * Builds the settings window once around a SettingsView and shows it on request. The view and
 * show() share one navigation object, so a tab chosen here reaches the view through its signal.
 */
#include "settings/SettingsWindowController.h"

#include "platform/windowing/WindowSystem.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsView.h"
#include "shell/AppIcon.h"

#include <QEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

SettingsWindowController::SettingsWindowController(SettingsHost &controller, QObject *parent)
    : QObject(parent)
    , m_navigation(std::make_unique<SettingsNavigation>(SettingsTab::general))
    , m_window(std::make_unique<QWidget>())
{
    m_window->setObjectName(QStringLiteral("SettingsWindow"));
    // No maximise button: the window has one size.
    m_window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    m_window->setWindowTitle(tr("Lumivane Settings"));
    m_window->setWindowIcon(appIcon());
    m_view = new SettingsView(controller, *m_navigation, m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Ties the window to the view's fixed size, so adjustSize() below yields the size used for
    // centring.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_window->installEventFilter(this);

    // Each new process shows the window in the middle of the screen.
    m_window->adjustSize();
    // On an available area of 1920 x 1040 at the origin, 959,519 minus 279,234 puts the 560 x 470
    // window at 680,285.
    if (const QScreen *screen = m_window->screen())
        m_window->move(screen->availableGeometry().center() - m_window->rect().center());
}

// Members go in reverse order: the window, with the view that refers to the navigation, before the
// navigation.
SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show(std::optional<SettingsTab> tab)
{
    if (tab)
        m_navigation->setTab(*tab);
    // Clears only the minimised flag; show() alone would leave a minimised window minimised.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

bool SettingsWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The keyboard goes back to where the user came from; the window and its tab stay.
    if (watched == m_window.get() && event->type() == QEvent::Close)
        WindowSystem::current().giveBackFocus();
    return QObject::eventFilter(watched, event);
}
