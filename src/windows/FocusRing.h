#pragma once

#include <QColor>
#include <QRectF>

class QPalette;
class QWidget;

// The ring a control shows while it has the keyboard, the same on text buttons, symbol buttons
// and tabs: two pixels of the palette's highlight, made to stand out at least 3:1 from the window.
class FocusRing {
public:
    static constexpr qreal width = 2;
    static constexpr qreal cornerRadius = 5;

    static QColor color(const QPalette &palette);
    // Paints the ring just inside `bounds`, in the widget's coordinates.
    static void paint(QWidget &widget, const QRectF &bounds);

    FocusRing() = delete;
};
