/*
 * Derives the popover's colours, fonts and small parts from what the caller hands in: a palette, a
 * base font or a symbol name. Nothing is kept between calls, so a colour or font already given out
 * does not follow a later change.
 */
#include "tray/PopoverStyle.h"

#include "shell/TextColor.h"
#include "windows/SymbolImage.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <cmath>

namespace {

// The alpha replaces the one the colour came with instead of scaling it.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

QColor PopoverStyle::secondaryColor(const QPalette &palette)
{
    return TextContrast::secondary(palette);
}

QColor PopoverStyle::tertiaryColor(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.35);
}

QColor PopoverStyle::fieldFill(const QPalette &palette)
{
    return withAlpha(palette.color(QPalette::WindowText), 0.07);
}

QFont PopoverStyle::captionFont(const QFont &base)
{
    QFont font = base;
    // The base must be sized in points: 10 gives 8.5, while a font set in pixels reports -1.
    font.setPointSizeF(base.pointSizeF() * 0.85);
    return font;
}

QFont PopoverStyle::calloutFont(const QFont &base)
{
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.93);
    return font;
}

QFont PopoverStyle::headlineFont(const QFont &base)
{
    QFont font = base;
    font.setBold(true);
    return font;
}

QIcon PopoverStyle::symbolIcon(const QString &name, qreal pointSize, const QColor &color)
{
    const QImage image = symbolImage(name, pointSize, QFont::Normal);
    if (image.isNull())
        return QIcon();
    return QIcon(QPixmap::fromImage(tintedSymbolImage(image, color)));
}

int PopoverStyle::symbolSide(qreal pointSize)
{
    // Rounded up, so a side of 17.2 gives 18 and nothing is cut off.
    return static_cast<int>(std::ceil(symbolImageSide(pointSize)));
}

QLabel *PopoverStyle::secondaryLabel(const QString &text, QWidget *parent, bool caption)
{
    auto *label = new QLabel(text, parent);
    if (caption)
        label->setFont(captionFont(label->font()));
    setSecondaryTextColor(*label);
    return label;
}

QWidget *PopoverStyle::divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    QPalette palette = line->palette();
    // A plain frame draws its line in WindowText, so fading that colour fades the line.
    palette.setColor(QPalette::WindowText, withAlpha(palette.color(QPalette::WindowText), 0.15));
    line->setPalette(palette);
    return line;
}
