#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <functional>
#include <memory>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QWidget;

// The application's menu bar: Lumivane, File, Edit, Format and Window. It has no window of
// its own (desktops with a global menu show it), so its actions are also added to every
// window the application opens for the user as it first becomes active, where their
// shortcuts then work. The editing and formatting items go to the widget with the keyboard
// focus, or the nearest of its parents that knows the command, and are off while none does.
// Main thread only.
class MainMenu final : public QObject {
    Q_OBJECT
public:
    // What the application-level items do.
    struct Targets {
        std::function<void()> showAbout;
        std::function<void()> showSettings;
        std::function<void()> hide;
        std::function<void()> quit;
        std::function<void()> newNote;
    };

    explicit MainMenu(Targets targets, QObject *parent = nullptr);
    ~MainMenu() override;

    // The menus are made when first asked for, or when a window first needs their keys.
    QMenuBar *menuBar();
    QMenu *windowMenu();
    // Every item with a command, in menu order.
    const QList<QAction *> &actions();
    // The application menu's items (About, Settings, Hide, Quit) and their separators: what the
    // tray icon's context menu shows, so that they are reachable without a global menu.
    QList<QAction *> applicationItems();

    // A window the user opened and can come back to: listed in the Window menu and hidden
    // by Hide Lumivane. Notes, popups, the tray icon and untitled windows are not.
    static bool isListedWindow(const QWidget &window);
    // Sends a command (a slot without arguments, like "copy") to the focused widget or the
    // nearest parent that has it; false when none has.
    static bool sendToFocus(const char *command);
    static QObject *receiverOf(const char *command);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    QMenu *addMenu(const QString &title);
    QAction *addItem(
        QMenu *menu, const QString &title, std::function<void()> action, const QKeySequence &shortcut);
    QAction *addCommand(QMenu *menu, const QString &title, const char *command, const QKeySequence &shortcut);
    void buildApplicationMenu();
    void buildFileMenu();
    void buildEditMenu();
    void buildFormatMenu();
    void buildWindowMenu();
    QList<QAction *> commandItems() const;
    void listWindows();
    void updateCommands();

    Targets m_targets;
    std::unique_ptr<QMenuBar> m_menuBar;
    QMenu *m_applicationMenu = nullptr;
    QMenu *m_windowMenu = nullptr;
    QList<QAction *> m_listedWindows;
    // What actions() lists: the menus do not change after they are built, but for the
    // listed windows, which are not items with a command.
    QList<QAction *> m_items;
    QList<QPair<QAction *, QByteArray>> m_commands;
    // Close Window and Minimize: off while a note or no window of the application is active.
    QList<QAction *> m_windowCommands;
};
