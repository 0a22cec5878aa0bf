#pragma once

#include <QPushButton>

// The onboarding's primary button: a bar as wide as its column and 44 high, a rounded
// rectangle in the text colour with the label in the page colour, so it reads as the one
// thing to press. Faded while pressed, more while disabled.
class WideButton final : public QPushButton {
    Q_OBJECT
public:
    static constexpr int height = 44;
    static constexpr qreal cornerRadius = 10;
    static constexpr qreal pressedOpacity = 0.8;
    static constexpr qreal disabledOpacity = 0.5;

    explicit WideButton(const QString &title, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The opacity the bar is drawn with now.
    qreal currentOpacity() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QPainterPath shape() const;
};
