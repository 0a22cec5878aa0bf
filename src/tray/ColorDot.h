#pragma once

#include "model/NoteColor.h"

#include <QWidget>

class QPainter;

// The filled circle in a note's swatch colour that starts each row of the popover's lists.
class ColorDot : public QWidget {
    Q_OBJECT
public:
    static constexpr int diameter = 9;

    explicit ColorDot(NoteColor color, QWidget *parent = nullptr);

    NoteColor color() const { return m_color; }
    void setColor(NoteColor color);

    QSize sizeHint() const override { return QSize(diameter, diameter); }

    // Paints a dot of `color` with its top-left corner at `topLeft`.
    static void paint(QPainter &painter, QPointF topLeft, NoteColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    NoteColor m_color;
};
