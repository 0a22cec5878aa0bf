/*
 * Works on a copy of the widget's palette and sets it back once. Each text role is fitted to its
 * own background, so one colour can come out as three different shades.
 */
#include "shell/TextColor.h"

#include <QWidget>

void setTextColor(QWidget &widget, const QColor &color, double minimum)
{
    QPalette palette = widget.palette();
    const auto set = [&](QPalette::ColorRole text, const QColor &background) {
        // The background roles are only read, never changed.
        palette.setColor(text, TextContrast::readableOn(color, background, minimum));
    };
    // Styles draw the inside of a group a shade darker than the window.
    set(QPalette::WindowText, palette.color(QPalette::Window).darker(104));
    set(QPalette::ButtonText, palette.color(QPalette::Button));
    set(QPalette::Text, palette.color(QPalette::Base));
    widget.setPalette(palette);
}

void setSecondaryTextColor(QWidget &widget)
{
    setTextColor(widget, TextContrast::secondary(widget.palette()));
}
