/*
 * Paints one round, checkable colour button. The layers go from the filled circle over the
 * checkmark to the faint ring and the focus ring, all under one opacity that fades them together
 * when the button is disabled. The side length and the faded opacity come from the picker that
 * lays the swatches out.
 */
#include "settings/ColorSwatch.h"

#include "settings/ColorSwatchPicker.h"
#include "windows/SymbolImage.h"

#include <QPainter>

namespace {

constexpr qreal checkmarkPointSize = 10;
constexpr qreal ringOpacity = 0.15;

} // namespace

ColorSwatch::ColorSwatch(NoteColor color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setObjectName(rawValue(color));
    setCheckable(true);
    setAccessibleName(displayName(color));
    setToolTip(displayName(color));
    setFocusPolicy(Qt::TabFocus);
}

QSize ColorSwatch::sizeHint() const
{
    return QSize(ColorSwatchPicker::swatchSide, ColorSwatchPicker::swatchSide);
}

void ColorSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : ColorSwatchPicker::disabledOpacity);
    const qreal side = ColorSwatchPicker::swatchSide;
    // Centred in whatever size the widget was given: at a width of 28 the circle starts at (28 -
    // 20) / 2 = 4.
    const QRectF circle((width() - side) / 2, (height() - side) / 2, side, side);

    painter.setPen(Qt::NoPen);
    painter.setBrush(accentColor(m_color));
    painter.drawEllipse(circle);

    if (isChecked()) {
        const QImage check = tintedSymbolImage(
            symbolImage(QStringLiteral("checkmark"), checkmarkPointSize, QFont::Bold), Qt::white);
        // The size without the device pixel ratio, as the painter's coordinates are; raw pixels
        // would put the mark off centre on a scaled screen.
        const QSizeF size = check.deviceIndependentSize();
        painter.drawImage(
            QPointF(circle.center().x() - size.width() / 2, circle.center().y() - size.height() / 2), check);
    }

    QColor ring = palette().color(QPalette::WindowText);
    ring.setAlphaF(ringOpacity);
    painter.setPen(QPen(ring, 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel inwards, so the outer edge of the one-wide pen meets the edge of the circle
    // instead of passing it.
    painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));

    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawEllipse(circle.adjusted(-1, -1, 1, 1));
    }
}
