#pragma once

#include <QPushButton>

// A borderless button (the popover's hide/show row, the onboarding's "Back") that shows a ring
// while it has the keyboard: styles draw flat buttons with no mark of focus at all. A click
// leaves the keyboard where it was; Tab reaches it.
class FlatButton : public QPushButton {
    Q_OBJECT
public:
    explicit FlatButton(const QString &text = QString(), QWidget *parent = nullptr);

    // Room the ring takes inside the button's edges; content kept this far in stays clear of it.
    static constexpr int ringInset = 4;

protected:
    void paintEvent(QPaintEvent *event) override;
};
