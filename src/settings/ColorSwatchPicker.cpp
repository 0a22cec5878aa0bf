/*
 * Lays out one swatch per note colour and turns a click into a signal naming the colour. A click
 * does not move the checkmark; that happens when the owner answers with setSelection(), which
 * checks the matching swatch and unchecks the others.
 */
#include "settings/ColorSwatchPicker.h"

#include "settings/ColorSwatch.h"

#include <QHBoxLayout>

ColorSwatchPicker::ColorSwatchPicker(NoteColor selection, QWidget *parent)
    : QWidget(parent)
    , m_selection(selection)
{
    setObjectName(QStringLiteral("ColorSwatchPicker"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(spacing);
    for (const NoteColor color : allNoteColors) {
        auto *swatch = new ColorSwatch(color, this);
        swatch->setChecked(color == selection);
        // clicked() is not sent by setChecked(), so setSelection() does not cause a new request.
        connect(swatch, &QAbstractButton::clicked, this, [this, color] { Q_EMIT picked(color); });
        layout->addWidget(swatch, 0, Qt::AlignVCenter);
        m_swatches.append(swatch);
    }
    layout->addStretch();
}

void ColorSwatchPicker::setSelection(NoteColor color)
{
    m_selection = color;
    for (QAbstractButton *swatch : std::as_const(m_swatches))
        swatch->setChecked(static_cast<ColorSwatch *>(swatch)->color() == color);
}

QAbstractButton *ColorSwatchPicker::swatch(NoteColor color) const
{
    // The colour's number is used as the position, so allNoteColors has to keep the order of the
    // enumerators. A number outside the row gives null.
    return m_swatches.value(static_cast<int>(color));
}
