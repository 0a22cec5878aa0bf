/*
 * Strokes a rounded focus outline inside the given bounds of a widget, in a highlight colour
 * adjusted for contrast with the window colour.
 */
#include "windows/FocusRing.h"

#include "model/TextContrast.h"

#include <QPainter>
#include <QPalette>
#include <QWidget>

QColor FocusRing::color(const QPalette &palette)
{
    return TextContrast::readableOn(
        palette.color(QPalette::Highlight), palette.color(QPalette::Window), TextContrast::graphics);
}

void FocusRing::paint(QWidget &widget, const QRectF &bounds)
{
    QPainter painter(&widget);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color(widget.palette()), width));
    painter.setBrush(Qt::NoBrush);
    const qreal half = width / 2;
    // The pen straddles its path: moved in by 1, the 2-wide stroke covers the outermost 2 pixels.
    painter.drawRoundedRect(bounds.adjusted(half, half, -half, -half), cornerRadius, cornerRadius);
}
