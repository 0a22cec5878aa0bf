#pragma once

#include <QToolButton>

// A tool button that shows the focus ring (FocusRing) while it has the keyboard: styles mark
// the focus of a flat tool button only with a faint tint.
class RingedToolButton : public QToolButton {
    Q_OBJECT
public:
    explicit RingedToolButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
