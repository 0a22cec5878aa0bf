#include "tray/StatusItemController.h"

#include "shell/AppSettings.h"
#include "tray/PopoverWindow.h"
#include "tray/SymbolIconEngine.h"
#include "tray/TrayHost.h"
#include "windows/NoteWindowManager.h"

#include <QCoreApplication>
#include <QCursor>
#include <QSystemTrayIcon>

namespace {

constexpr double dimmedOpacity = 0.45;

} // namespace

StatusItemController::StatusItemController(TrayHost &controller, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
{ }

StatusItemController::~StatusItemController() = default;

QString StatusItemController::label(bool notesHidden, bool anyClickThrough)
{
    if (notesHidden)
        return tr("Lumivane, notes hidden");
    if (anyClickThrough)
        return tr("Lumivane, click-through on");
    return tr("Lumivane");
}

QIcon StatusItemController::symbolIcon(const QString &name, bool dimmed)
{
    return QIcon(
        new SymbolIconEngine(QStringLiteral(":/icons/%1.svg").arg(name), dimmed ? dimmedOpacity : 1.0));
}

void StatusItemController::install()
{
    if (m_statusItem)
        return;
    m_statusItem = std::make_unique<QSystemTrayIcon>();
    // Every click opens the popover; there is no context menu.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context
                || reason == QSystemTrayIcon::DoubleClick)
                togglePopover();
        });
    m_statusItem->setToolTip(tr("Lumivane"));
    updateIcon();
    m_statusItem->show();
}

void StatusItemController::updateIcon()
{
    if (!m_statusItem)
        return;
    const bool hidden = m_controller.settings().notesHidden();
    m_label = label(hidden, m_controller.windowManager().isAnyClickThrough());
    m_showsHidden = hidden;
    // Hidden notes show the plain sheet, drawn faded; it stays clickable.
    m_statusItem->setIcon(symbolIcon(hidden ? QStringLiteral("note") : QStringLiteral("note.text"), hidden));
}

bool StatusItemController::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

void StatusItemController::togglePopover()
{
    if (isPopoverShown()) {
        closePopover();
        return;
    }
    showPopover();
}

void StatusItemController::showPopover()
{
    if (isPopoverShown()) {
        m_popover->raise();
        m_popover->activateWindow();
        return;
    }
    // Built on first use: nothing of it is needed to launch.
    if (!m_popover) {
        m_popover = std::make_unique<PopoverWindow>();
        connect(m_popover.get(), &PopoverWindow::quitRequested, qApp, &QCoreApplication::quit);
        connect(m_popover.get(), &PopoverWindow::settingsRequested, this,
            [this] { m_controller.openSettings(); });
    }
    m_popover->showBelow(popoverAnchor());
}

void StatusItemController::closePopover()
{
    if (isPopoverShown())
        m_popover->close();
}

QRect StatusItemController::popoverAnchor() const
{
    const QRect icon = m_statusItem ? m_statusItem->geometry() : QRect();
    if (icon.isValid() && !icon.isEmpty())
        return icon;
    return QRect(QCursor::pos(), QSize(1, 1));
}
