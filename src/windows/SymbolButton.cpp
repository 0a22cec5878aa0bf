/*
 * Draws a stored symbol image in the middle of a fixed-size button, with the tint resolved from
 * the palette at each paint, so the image, tint and alpha setters only store a value and ask for a
 * repaint.
 */
#include "windows/SymbolButton.h"

#include "windows/SymbolImage.h"

#include <QPainter>

namespace {

// How much of the tint a pressed button keeps.
constexpr qreal pressedOpacity = 0.5;

} // namespace

SymbolButton::SymbolButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setFixedSize(side, side);
    setFocusPolicy(Qt::TabFocus);
}

void SymbolButton::setSymbol(const QString &name, qreal pointSize, QFont::Weight weight)
{
    m_image = symbolImage(name, pointSize, weight);
    update();
}

void SymbolButton::setContentTint(const EditorStyle::DynamicColor &tint)
{
    m_contentTint = tint;
    update();
}

void SymbolButton::setAlphaValue(qreal alpha)
{
    if (alpha == m_alphaValue)
        return;
    m_alphaValue = alpha;
    update();
}

void SymbolButton::setTitle(const QString &title)
{
    setToolTip(title);
    setAccessibleName(title);
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    if (m_image.isNull() || m_alphaValue <= 0)
        return;
    // A template image: its alpha, filled with the tint for the current appearance.
    const QImage tinted = tintedSymbolImage(m_image, m_contentTint.resolved(appearanceOf(palette())));
    QPainter painter(this);
    // The two factors multiply: an alpha of 0.8 is drawn at 0.4 while the button is held down.
    painter.setOpacity(m_alphaValue * (isDown() ? pressedOpacity : 1));
    const QSizeF size = m_image.deviceIndependentSize();
    // In points: a 12 point symbol is 30 pixels at ratio 2, so 15 wide, and starts at (22 - 15) /
    // 2 = 3.5.
    painter.drawImage(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), tinted);
}
