#pragma once

#include <QWidget>

// The window that drops down from the tray icon. It closes on a click elsewhere. For now it
// carries the application's name and the Quit button; the note list moves in here.
class PopoverWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize {330, 470};

    explicit PopoverWindow(QWidget *parent = nullptr);

    // Shows the window with its top edge under `anchor` (a global rectangle: the tray icon,
    // or the pointer when the tray gives no geometry), kept on that screen.
    void showBelow(const QRect &anchor);

Q_SIGNALS:
    void quitRequested();
    void settingsRequested();
    void closed();

protected:
    void hideEvent(QHideEvent *event) override;
};
