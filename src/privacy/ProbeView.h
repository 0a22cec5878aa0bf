#pragma once

#include <QColor>
#include <QWidget>
#include <array>

// The content of a probe panel: the left half in one colour, the right half in another.
class ProbeView : public QWidget {
    Q_OBJECT
public:
    // 8-bit sRGB components.
    using Components = std::array<int, 3>;

    ProbeView(Components left, Components right, QWidget *parent = nullptr);

    QColor left() const { return m_left; }
    QColor right() const { return m_right; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_left;
    QColor m_right;
};
