#pragma once

#include "model/NoteColor.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

// A row of round colour swatches, one per note colour in menu order; the selected colour
// carries a checkmark. Pressing a swatch asks for its colour, also when it is the selected
// one; the owner sets the selection from the value it keeps. Disabled, the row is faded.
class ColorSwatchPicker final : public QWidget {
    Q_OBJECT
public:
    static constexpr int swatchSide = 20;
    static constexpr int spacing = 8;
    static constexpr qreal disabledOpacity = 0.45;

    explicit ColorSwatchPicker(NoteColor selection, QWidget *parent = nullptr);

    NoteColor selection() const { return m_selection; }
    void setSelection(NoteColor color);

    QAbstractButton *swatch(NoteColor color) const;

Q_SIGNALS:
    void picked(NoteColor color);

private:
    NoteColor m_selection;
    QList<QAbstractButton *> m_swatches;
};
