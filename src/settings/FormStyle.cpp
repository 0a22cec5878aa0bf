/*
 * Builds the small labels and the symbol rows that panes place in their layouts. The two secondary
 * styles share one helper and differ only in their scale. Each widget belongs to the parent passed
 * in.
 */
#include "settings/FormStyle.h"

#include "shell/TextColor.h"
#include "windows/SymbolImage.h"

#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace {

QLabel *secondaryLabel(const QString &text, qreal scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Plain text keeps markup characters in the text visible as they are.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Relative to the label's own font: at 10 points a scale of 0.92 gives 9.2.
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    setSecondaryTextColor(*label);
    return label;
}

} // namespace

QLabel *calloutLabel(const QString &text, QWidget *parent)
{
    return secondaryLabel(text, 0.92, parent);
}

QLabel *captionLabel(const QString &text, QWidget *parent)
{
    return secondaryLabel(text, 0.85, parent);
}

QWidget *symbolLabel(const QString &symbol, const QString &text, const QColor &color, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *textLabel = new QLabel(text, row);
    textLabel->setObjectName(QStringLiteral("text"));
    textLabel->setWordWrap(true);
    textLabel->setTextFormat(Qt::PlainText);
    setTextColor(*textLabel, color);
    auto *symbolView = new QLabel(row);
    symbolView->setObjectName(QStringLiteral("symbol"));
    // QFontInfo reports the size really in use, also for a font set in pixels, where the font's
    // own point size would be -1.
    const qreal pointSize = QFontInfo(textLabel->font()).pointSizeF();
    // The tint is read back from the text label, so setTextColor() has to run first. The picture
    // is made once and does not follow a later change of the palette.
    symbolView->setPixmap(QPixmap::fromImage(tintedSymbolImage(
        symbolImage(symbol, pointSize, QFont::Normal), textLabel->palette().color(QPalette::WindowText))));
    layout->addWidget(symbolView, 0, Qt::AlignTop);
    layout->addWidget(textLabel, 1);
    return row;
}
