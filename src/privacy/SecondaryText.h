#pragma once

#include <QLabel>

// An explanation in the privacy views: secondary colour, wrapped onto as many lines as it
// needs. A callout sits under a control; a caption is the smaller note under a result.
class SecondaryText : public QLabel {
    Q_OBJECT
public:
    enum class Size { callout, caption };

    SecondaryText(const QString &text, Size size, QWidget *parent = nullptr);
};
