#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>

class TrayHost;
class PopoverWindow;
class QSystemTrayIcon;

// The application's tray icon and the popover it opens. The icon is the user's way in:
// there is no main window.
class StatusItemController : public QObject {
    Q_OBJECT
public:
    explicit StatusItemController(TrayHost &controller, QObject *parent = nullptr);
    ~StatusItemController() override;

    // Puts the icon into the tray and wires its clicks to togglePopover(). Called once.
    void install();
    // Follows the hidden-notes and click-through states: icon, dimming and label.
    void updateIcon();
    // Opens the popover, or closes it when it is shown.
    void togglePopover();
    // Opens the popover when it is closed (a second launch asks for this).
    void showPopover();
    // Closes the popover when it is shown, as a click elsewhere would.
    void closePopover();

    bool isPopoverShown() const;
    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    // Null until the popover was first opened.
    PopoverWindow *popover() const { return m_popover.get(); }
    // The accessible description of the icon as it is now; empty before install().
    QString currentLabel() const { return m_label; }
    bool iconShowsNotesHidden() const { return m_showsHidden; }

    static QString label(bool notesHidden, bool anyClickThrough);
    // The bundled tray symbols, "note" and "note.text", drawn when first painted; `dimmed`
    // draws them faded. An unknown name paints nothing.
    static QIcon symbolIcon(const QString &name, bool dimmed);

private:
    QRect popoverAnchor() const;

    TrayHost &m_controller;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<PopoverWindow> m_popover;
    QString m_label;
    bool m_showsHidden = false;
};
