#pragma once

class QPushButton;
class QVBoxLayout;
class QWidget;

// The layout both editor popovers share: a column with even spacing and margins, ending in a row
// of a remove button on the left and the default Done button on the right.
struct EditorPopoverLayout {
    static QVBoxLayout *column(QWidget *popover);
    static QWidget *buttonRow(QPushButton *removeButton, QPushButton *doneButton);
};
