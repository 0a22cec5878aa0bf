/*
 * Builds the two parts of a popover's layout; a caller fills the column and adds the button row to
 * it.
 */
#include "editor/EditorPopoverLayout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int spacing = 8;
constexpr int margin = 12;

} // namespace

QVBoxLayout *EditorPopoverLayout::column(QWidget *popover)
{
    auto *column = new QVBoxLayout(popover);
    column->setSpacing(spacing);
    column->setContentsMargins(margin, margin, margin, margin);
    return column;
}

QWidget *EditorPopoverLayout::buttonRow(QPushButton *removeButton, QPushButton *doneButton)
{
    doneButton->setDefault(true);
    // Starts without a parent and takes over both buttons through its layout; it belongs to the
    // caller until a layout or parent adopts it.
    auto *rowWidget = new QWidget;
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(removeButton);
    row->addStretch(1);
    row->addWidget(doneButton);
    return rowWidget;
}
