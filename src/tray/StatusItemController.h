#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class PopoverView;
class PopoverWindow;
class TrayHost;
class WindowSystem;

// The application's tray icon and the popover it opens. The icon is the user's way in: there
// is no main window. A click opens the popover, a right click the icon's context menu. The icon
// follows the hidden-notes and click-through states; the popover's content is built afresh on
// every opening and dropped when it closes.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    explicit StatusItemController(TrayHost &controller, QObject *parent = nullptr);
    // `windowSystem` takes the keyboard back to the application the user came from.
    StatusItemController(TrayHost &controller, WindowSystem &windowSystem, QObject *parent = nullptr);
    ~StatusItemController() override;

    // The tray icon as the hidden-notes state shows it, put into the tray before anything else
    // is built: it is what the user looks for first. install() takes it over.
    static std::unique_ptr<QSystemTrayIcon> showIcon(bool notesHidden);
    // Puts the icon into the tray, or takes over the one already there, and wires its clicks to
    // togglePopover(). Called once.
    void install(std::unique_ptr<QSystemTrayIcon> shown = nullptr);
    // Follows the hidden-notes and click-through states: icon, dimming and label.
    void updateIcon();
    // Gives the popover's window the sharing type of the setting, while it is shown.
    void applySharingType();
    // The items of the context menu, asked for when it first opens (so that a launch builds no
    // menu): the main menu's own actions, not copies. Without them a right click does nothing.
    void setContextActions(std::function<QList<QAction *>()> actions);
    // Closes the popover and opens the context menu at a point of the screen.
    void showContextMenu(const QPoint &at);
    // Null until the context menu was first opened.
    QMenu *contextMenu() const { return m_contextMenu.get(); }
    // Opens the popover, or closes it when it is shown.
    void togglePopover();
    // Opens the popover when it is closed (a second launch asks for this).
    void showPopover();
    // Closes the popover when it is shown, as a click elsewhere would.
    void closePopover();
    // The same, when a note is about to take the keyboard, which then stays with it.
    void closePopoverToNote();
    // Gives the shown popover the keyboard itself, before the note that had it is hidden:
    // the application would lose the keyboard with that note, and the popover would close.
    void keepKeyboardInPopover();
    // Drops the content and gives the keyboard back to the application the user came from,
    // unless a note or a titled window of this application takes it.
    void popoverDidClose();

    bool isPopoverShown() const;
    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    // Null until the popover was first opened.
    PopoverWindow *popover() const { return m_popover.get(); }
    // The popover's content while it is shown; null otherwise.
    PopoverView *popoverView() const;
    // The description of the icon as it is now (also its tool tip); empty before install().
    QString currentLabel() const { return m_label; }
    bool iconShowsNotesHidden() const { return m_showsHidden; }

    static QString label(bool notesHidden, bool anyClickThrough);
    // The bundled tray symbols, "note" and "note.text", drawn when first painted; `dimmed`
    // draws them faded. An unknown name paints nothing.
    static QIcon symbolIcon(const QString &name, bool dimmed);

private:
    static void show(QSystemTrayIcon &icon, bool notesHidden, const QString &label);
    QRect popoverAnchor() const;
    bool keyboardStaysInApplication() const;

    TrayHost &m_controller;
    WindowSystem &m_windowSystem;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<PopoverWindow> m_popover;
    std::function<QList<QAction *>()> m_contextActions;
    std::unique_ptr<QMenu> m_contextMenu;
    QString m_label;
    bool m_showsHidden = false;
    bool m_noteTakesKeyboard = false;
};
