#pragma once

#include "model/NoteColor.h"

#include <QAbstractButton>

// One swatch of the colour picker: a circle of the note colour's swatch colour with a faint
// ring, and a white checkmark while it is checked. Only its owner checks it: a click asks,
// it does not toggle.
class ColorSwatch final : public QAbstractButton {
    Q_OBJECT
public:
    ColorSwatch(NoteColor color, QWidget *parent = nullptr);

    NoteColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void nextCheckState() override { }

private:
    NoteColor m_color;
};
