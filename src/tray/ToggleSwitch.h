#pragma once

#include <QAbstractButton>

// A small on/off switch: a rounded track that fills with the accent colour when on, and a
// round knob. Space toggles it when it has the keyboard.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize trackSize {28, 16};

    explicit ToggleSwitch(QWidget *parent = nullptr);

    QSize sizeHint() const override { return trackSize; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
