#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

class QLabel;
class QPalette;
class QWidget;

// The look shared by the popover's parts: text colours by emphasis, the smaller fonts, and the
// symbols drawn in one colour. Colours follow the widget's palette, so light and dark desktops
// both read well.
class PopoverStyle {
public:
    // The colours of the system's alert accents, the same in light and dark.
    static QColor blue() { return QColor(0x0A, 0x84, 0xFF); }
    static QColor orange() { return QColor(0xFF, 0x95, 0x00); }

    // Text that matters less (TextContrast::secondary()), and text that matters least (hints,
    // empty-state icons).
    static QColor secondaryColor(const QPalette &palette);
    static QColor tertiaryColor(const QPalette &palette);
    // The faint fill behind the search field.
    static QColor fieldFill(const QPalette &palette);

    static QFont captionFont(const QFont &base);
    static QFont calloutFont(const QFont &base);
    static QFont headlineFont(const QFont &base);

    // A symbol (symbolImage()) filled with `color`; an empty icon for an unknown name.
    static QIcon symbolIcon(const QString &name, qreal pointSize, const QColor &color);
    // The symbol's side in pixels for a point size, to size the buttons that show it.
    static int symbolSide(qreal pointSize);

    // A label in the secondary colour (and the caption font when `caption`).
    static QLabel *secondaryLabel(const QString &text, QWidget *parent, bool caption = false);
    // A thin line across the popover.
    static QWidget *divider(QWidget *parent);
};
