#pragma once

#include <QLabel>

// A one-line label that ends in "…" when its text is wider than the room it gets, instead of
// asking for more room.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
