#include "shell/TextColor.h"

#include <QWidget>

void setTextColor(QWidget &widget, const QColor &color, double minimum)
{
    QPalette palette = widget.palette();
    const auto set = [&](QPalette::ColorRole text, QPalette::ColorRole background) {
        palette.setColor(text, TextContrast::readableOn(color, palette.color(background), minimum));
    };
    set(QPalette::WindowText, QPalette::Window);
    set(QPalette::ButtonText, QPalette::Button);
    set(QPalette::Text, QPalette::Base);
    widget.setPalette(palette);
}

void setSecondaryTextColor(QWidget &widget)
{
    setTextColor(widget, TextContrast::secondary(widget.palette()));
}
