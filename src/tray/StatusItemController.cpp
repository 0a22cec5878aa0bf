#include "tray/StatusItemController.h"

#include "foundation/Log.h"
#include "model/NoteStore.h"
#include "platform/capture/WindowSharingGuard.h"
#include "platform/windowing/PopupDeactivationGuard.h"
#include "platform/windowing/WindowSystem.h"
#include "shell/AppSettings.h"
#include "tray/PopoverView.h"
#include "tray/PopoverWindow.h"
#include "tray/SymbolIconEngine.h"
#include "tray/TrayHost.h"
#include "windows/NotePanel.h"
#include "windows/NoteWindowManager.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>

namespace {

constexpr double dimmedOpacity = 0.45;

bool isNotePanel(const QWidget *window)
{
    return qobject_cast<const NotePanel *>(window) != nullptr;
}

// A window with a title bar: the settings, the onboarding, the import window.
bool isTitled(const QWidget &window)
{
    const Qt::WindowType type = window.windowType();
    return (type == Qt::Window || type == Qt::Dialog)
        && !window.windowFlags().testFlag(Qt::FramelessWindowHint);
}

} // namespace

StatusItemController::StatusItemController(TrayHost &controller, QObject *parent)
    : StatusItemController(controller, WindowSystem::current(), parent)
{ }

StatusItemController::StatusItemController(TrayHost &controller, WindowSystem &windowSystem, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_windowSystem(windowSystem)
{ }

StatusItemController::~StatusItemController()
{
    // The window's last hide is no closing the user made.
    if (m_popover)
        disconnect(m_popover.get(), nullptr, this, nullptr);
}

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

std::unique_ptr<QSystemTrayIcon> StatusItemController::showIcon(bool notesHidden)
{
    auto icon = std::make_unique<QSystemTrayIcon>();
    // Click-through is known once the notes are read; install() says so then.
    show(*icon, notesHidden, label(notesHidden, false));
    icon->show();
    // The request to the tray goes now, not once the launch is over.
    WindowSystem::current().flush();
    return icon;
}

void StatusItemController::show(QSystemTrayIcon &icon, bool notesHidden, const QString &label)
{
    // Hidden notes show the plain sheet, drawn faded; it stays clickable.
    icon.setIcon(symbolIcon(notesHidden ? QStringLiteral("note") : QStringLiteral("note.text"), notesHidden));
    // Trays show no accessible description of their own: the tool tip (the title of a
    // StatusNotifierItem's tip) carries the state for everyone.
    icon.setToolTip(label);
}

void StatusItemController::install(std::unique_ptr<QSystemTrayIcon> shown)
{
    if (m_statusItem)
        return;
    if (shown) {
        m_label = shown->toolTip();
        m_showsHidden = m_controller.settings().notesHidden();
    }
    m_statusItem = shown ? std::move(shown) : std::make_unique<QSystemTrayIcon>();
    // A click opens the popover, or closes it. The context menu is not handed to the icon: a
    // tray host would then be given a D-Bus menu at launch, built before it is ever asked for.
    connect(m_statusItem.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                togglePopover();
            else if (reason == QSystemTrayIcon::Context)
                showContextMenu(QCursor::pos());
        });
    // The icon follows the one state, whoever changes it: a hotkey, the popover, a new note,
    // a note's own click-through.
    AppSettings &settings = m_controller.settings();
    connect(&settings, &AppSettings::notesHiddenChanged, this, &StatusItemController::updateIcon);
    connect(&settings, &AppSettings::clickThroughAllChanged, this, &StatusItemController::updateIcon);
    const QPointer<StatusItemController> self(this);
    m_controller.store().observe(this, [self](const StoreEvent &event) {
        if (self && event.kind != StoreEvent::Kind::content)
            self->updateIcon();
    });
    updateIcon();
    m_statusItem->show();
}

void StatusItemController::setContextActions(std::function<QList<QAction *>()> actions)
{
    m_contextActions = std::move(actions);
}

void StatusItemController::showContextMenu(const QPoint &at)
{
    if (!m_contextActions)
        return;
    closePopover();
    if (!m_contextMenu) {
        m_contextMenu = std::make_unique<QMenu>();
        new PopupDeactivationGuard(*m_contextMenu);
        m_contextMenu->addActions(m_contextActions());
    }
    m_contextMenu->popup(at);
}

void StatusItemController::updateIcon()
{
    if (!m_statusItem)
        return;
    const bool hidden = m_controller.settings().notesHidden();
    const QString newLabel = label(hidden, m_controller.windowManager().isAnyClickThrough());
    if (newLabel == m_label && hidden == m_showsHidden)
        return;
    m_label = newLabel;
    m_showsHidden = hidden;
    show(*m_statusItem, hidden, m_label);
}

void StatusItemController::applySharingType()
{
    if (!m_popover || !m_popover->content())
        return;
    WindowSharingGuard::apply(*m_popover,
        m_controller.settings().hideFromScreenSharing() ? SharingType::none : SharingType::readOnly);
}

bool StatusItemController::isPopoverShown() const
{
    return m_popover && m_popover->isVisible();
}

PopoverView *StatusItemController::popoverView() const
{
    return m_popover ? qobject_cast<PopoverView *>(m_popover->content()) : nullptr;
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
    if (!m_statusItem)
        return;
    // Reaching for the tray ends a hiding of the application.
    m_controller.windowManager().setApplicationHidden(false);
    // Built on first use: nothing of it is needed to launch.
    if (!m_popover) {
        m_popover = std::make_unique<PopoverWindow>();
        connect(m_popover.get(), &PopoverWindow::closed, this, &StatusItemController::popoverDidClose);
    }
    auto *view = new PopoverView(m_controller.store(), m_controller.settings(), m_controller, this);
    connect(view, &PopoverView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_popover->setContent(view);
    m_noteTakesKeyboard = false;
    m_popover->showBelow(popoverAnchor());
    // The window exists only now.
    applySharingType();
    view->setFocusField(PopoverView::Field::search);
    // The popup takes the keyboard as it shows: keys typed from now on reach it.
    qCInfo(Log::app, "Popover shown");
}

void StatusItemController::closePopover()
{
    if (isPopoverShown())
        m_popover->close();
}

void StatusItemController::closePopoverToNote()
{
    if (!isPopoverShown())
        return;
    m_noteTakesKeyboard = true;
    m_popover->close();
}

void StatusItemController::keepKeyboardInPopover()
{
    if (isPopoverShown() && m_popover->windowHandle())
        m_windowSystem.takeKeyboard(*m_popover->windowHandle());
}

void StatusItemController::popoverDidClose()
{
    m_popover->clearContent();
    const bool toNote = std::exchange(m_noteTakesKeyboard, false);
    if (toNote || keyboardStaysInApplication())
        return;
    m_windowSystem.giveBackFocus();
}

bool StatusItemController::keyboardStaysInApplication() const
{
    // The user went from the popover into a note, by keyboard or by a click on it.
    if (isNotePanel(QApplication::activeWindow()))
        return true;
    if (const std::optional<QPoint> &press = m_popover->closingPress()) {
        const QWidget *clicked = QApplication::widgetAt(*press);
        if (clicked && isNotePanel(clicked->window()))
            return true;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget *window) {
        return window->isVisible() && !isNotePanel(window) && isTitled(*window);
    });
}

QRect StatusItemController::popoverAnchor() const
{
    const QRect icon = m_statusItem ? m_statusItem->geometry() : QRect();
    if (icon.isValid() && !icon.isEmpty())
        return icon;
    return QRect(QCursor::pos(), QSize(1, 1));
}
