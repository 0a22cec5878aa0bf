#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

// The window that drops down from the tray icon and holds the popover's content, which is
// replaced on every opening. It closes on a click elsewhere and on Escape.
class PopoverWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize {330, 470};

    explicit PopoverWindow(QWidget *parent = nullptr);

    // Takes `content` in place of the last one, which goes once the event that replaced it
    // is over.
    void setContent(QWidget *content);
    void clearContent();
    QWidget *content() const { return m_content; }

    // Shows the window with its top edge under `anchor` (a global rectangle: the tray icon,
    // or the pointer when the tray gives no geometry), kept on that screen, and gives it the
    // keyboard.
    void showBelow(const QRect &anchor);
    // Where the press that closed the window from outside landed, in global coordinates; none
    // when it closed otherwise. Reset by every opening.
    const std::optional<QPoint> &closingPress() const { return m_closingPress; }

Q_SIGNALS:
    void closed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> m_content;
    QRect m_anchor;
    std::optional<QPoint> m_closingPress;
};
