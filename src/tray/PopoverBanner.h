#pragma once

#include <QWidget>

class QPushButton;

// A notice above the popover's list: a coloured symbol, a text that wraps onto as many lines
// as it needs, and one small button on the right.
class PopoverBanner : public QWidget {
    Q_OBJECT
public:
    PopoverBanner(const QString &symbol, const QColor &color, const QString &text, const QString &buttonTitle,
        QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void buttonClicked();

private:
    QPushButton *m_button;
};
