#include "app/MainMenu.h"

#include "editor/NoteTextView.h"
#include "windows/NotePanel.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// Windows that take the menu's shortcuts: main windows, tool windows (the notes) and modeless
// dialogs such as About, not popups, menus or modal dialogs, which have keys of their own.
bool takesMenuShortcuts(const QWidget &widget)
{
    if (!widget.isWindow() || qobject_cast<const QMenu *>(&widget))
        return false;
    if (qobject_cast<const QDialog *>(&widget))
        return !widget.isModal();
    const Qt::WindowType type = widget.windowType();
    return type == Qt::Window || type == Qt::Tool;
}

// The window that Close Window and Minimize act on. A note has neither a close nor a minimise
// button: it leaves the screen only by being deleted or hidden with all notes.
QWidget *windowCommandTarget()
{
    QWidget *window = QApplication::activeWindow();
    return window && !qobject_cast<NotePanel *>(window) ? window : nullptr;
}

} // namespace

MainMenu::MainMenu(Targets targets, QObject *parent)
    : QObject(parent)
    , m_targets(std::move(targets))
{
    qApp->installEventFilter(this);
}

MainMenu::~MainMenu()
{
    qApp->removeEventFilter(this);
}

void MainMenu::build()
{
    if (m_menuBar)
        return;
    m_menuBar = std::make_unique<QMenuBar>();
    buildApplicationMenu();
    buildFileMenu();
    buildEditMenu();
    buildFormatMenu();
    buildWindowMenu();
    m_items = commandItems();
    updateCommands();
    connect(qApp, &QApplication::focusChanged, this, &MainMenu::updateCommands);
}

QMenuBar *MainMenu::menuBar()
{
    build();
    return m_menuBar.get();
}

QMenu *MainMenu::windowMenu()
{
    build();
    return m_windowMenu;
}

const QList<QAction *> &MainMenu::actions()
{
    build();
    return m_items;
}

QList<QAction *> MainMenu::applicationItems()
{
    build();
    return m_applicationMenu->actions();
}

QMenu *MainMenu::addMenu(const QString &title)
{
    return m_menuBar->addMenu(title);
}

QAction *MainMenu::addItem(
    QMenu *menu, const QString &title, std::function<void()> action, const QKeySequence &shortcut)
{
    QAction *item = menu->addAction(title);
    item->setShortcut(shortcut);
    connect(item, &QAction::triggered, this, [action = std::move(action)] {
        if (action)
            action();
    });
    return item;
}

QAction *MainMenu::addCommand(
    QMenu *menu, const QString &title, const char *command, const QKeySequence &shortcut)
{
    QAction *item = addItem(
        menu, title, [command] { sendToFocus(command); }, shortcut);
    m_commands.append({item, QByteArray(command)});
    return item;
}

void MainMenu::updateCommands()
{
    // An item nobody would answer is off, so its keys reach the focused widget unused.
    for (const auto &[item, command] : std::as_const(m_commands))
        item->setEnabled(receiverOf(command.constData()) != nullptr);
    const bool windowCommands = windowCommandTarget() != nullptr;
    for (QAction *item : std::as_const(m_windowCommands))
        item->setEnabled(windowCommands);
}

void MainMenu::buildApplicationMenu()
{
    m_applicationMenu = addMenu(QApplication::applicationDisplayName());
    QMenu *menu = m_applicationMenu;
    addItem(menu, tr("About Lumivane"), m_targets.showAbout, {});
    menu->addSeparator();
    addItem(menu, tr("Settings…"), m_targets.showSettings, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    menu->addSeparator();
    addItem(menu, tr("Hide Lumivane"), m_targets.hide, QKeySequence(Qt::CTRL | Qt::Key_H));
    menu->addSeparator();
    addItem(menu, tr("Quit Lumivane"), m_targets.quit, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void MainMenu::buildFileMenu()
{
    QMenu *menu = addMenu(tr("File"));
    addItem(menu, tr("New Note"), m_targets.newNote, QKeySequence(Qt::CTRL | Qt::Key_N));
    m_windowCommands << addItem(
        menu, tr("Close Window"),
        [] {
            if (QWidget *window = windowCommandTarget())
                window->close();
        },
        QKeySequence(Qt::CTRL | Qt::Key_W));
}

void MainMenu::buildEditMenu()
{
    QMenu *menu = addMenu(tr("Edit"));
    addCommand(menu, tr("Undo"), "undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    addCommand(menu, tr("Redo"), "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    menu->addSeparator();
    addCommand(menu, tr("Cut"), "cut", QKeySequence(Qt::CTRL | Qt::Key_X));
    addCommand(menu, tr("Copy"), "copy", QKeySequence(Qt::CTRL | Qt::Key_C));
    addCommand(menu, tr("Paste"), "paste", QKeySequence(Qt::CTRL | Qt::Key_V));
    addCommand(menu, tr("Paste and Keep Formatting"), "pasteKeepingFormatting",
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    addItem(menu, tr("Delete"),
        [] {
            // Text widgets have no slot for it; the Delete key removes the selection.
            if (QWidget *focus = QApplication::focusWidget()) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
                QApplication::sendEvent(focus, &press);
                QApplication::sendEvent(focus, &release);
            }
        },
        {});
    addCommand(menu, tr("Select All"), "selectAll", QKeySequence(Qt::CTRL | Qt::Key_A));
}

void MainMenu::buildFormatMenu()
{
    // The editor's own menu, sending its items to the focused note; off while no note has the focus.
    QMenu *menu = NoteTextView::makeFormatMenu(nullptr, m_menuBar.get());
    m_menuBar->addMenu(menu);
    for (QAction *item : menu->actions()) {
        if (!item->isSeparator())
            m_commands.append({item, item->objectName().toLatin1()});
    }
}

void MainMenu::buildWindowMenu()
{
    m_windowMenu = addMenu(tr("Window"));
    m_windowCommands << addItem(
        m_windowMenu, tr("Minimize"),
        [] {
            if (QWidget *window = windowCommandTarget())
                window->showMinimized();
        },
        QKeySequence(Qt::CTRL | Qt::Key_M));
    m_windowMenu->addSeparator();
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainMenu::listWindows);
}

void MainMenu::listWindows()
{
    qDeleteAll(m_listedWindows);
    m_listedWindows.clear();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!isListedWindow(*window))
            continue;
        auto *item = new QAction(window->windowTitle(), m_windowMenu);
        item->setCheckable(true);
        item->setChecked(window == QApplication::activeWindow());
        connect(item, &QAction::triggered, window, [window] {
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
            window->show();
            window->raise();
            window->activateWindow();
        });
        m_windowMenu->addAction(item);
        m_listedWindows.append(item);
    }
}

QList<QAction *> MainMenu::commandItems() const
{
    QList<QAction *> result;
    for (const QAction *top : m_menuBar->actions()) {
        for (QAction *item : top->menu()->actions()) {
            if (!item->isSeparator() && !m_listedWindows.contains(item))
                result.append(item);
        }
    }
    return result;
}

bool MainMenu::isListedWindow(const QWidget &window)
{
    if (!window.isWindow() || window.isHidden() || window.windowTitle().isEmpty()
        || window.inherits("NotePanel"))
        return false;
    const Qt::WindowType type = window.windowType();
    return (type == Qt::Window || type == Qt::Dialog) && !(window.windowFlags() & Qt::FramelessWindowHint);
}

QObject *MainMenu::receiverOf(const char *command)
{
    const QByteArray signature = QByteArray(command) + "()";
    QObject *receiver = QApplication::focusWidget();
    if (!receiver)
        receiver = QApplication::activeWindow();
    for (; receiver; receiver = receiver->parent()) {
        if (receiver->metaObject()->indexOfMethod(signature.constData()) >= 0)
            return receiver;
    }
    return nullptr;
}

bool MainMenu::sendToFocus(const char *command)
{
    QObject *receiver = receiverOf(command);
    return receiver && QMetaObject::invokeMethod(receiver, command);
}

bool MainMenu::eventFilter(QObject *watched, QEvent *event)
{
    // Keys reach a window only once it is active: a window that never takes the keyboard,
    // as most notes at start, never needs the items.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        if (takesMenuShortcuts(*widget) && widget != m_menuBar.get()) {
            // The menus are made for the first window that needs their keys: a launch that
            // opens no window for the user never loads them or what they draw with.
            build();
            if (!widget->actions().contains(m_items.first()))
                widget->addActions(m_items);
        }
        // A window without a focused widget changes no focus.
        if (m_menuBar)
            updateCommands();
    }
    return QObject::eventFilter(watched, event);
}
