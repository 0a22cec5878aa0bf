/*
 * Shows an address field above a row of two buttons and turns what the user does into a result for
 * the completion: set with the field's text, remove, or cancel. Return and Done both lead to
 * done(), and the platform's cancel key leads to cancelOperation(). Every result goes through
 * m_answer, and none of these paths closes the widget.
 */
#include "editor/LinkEditorViewController.h"

#include "editor/EditorPopoverLayout.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int fieldWidth = 230;

} // namespace

// m_field reads m_current, not `current`, which has been moved from by then; this relies on the
// header declaring m_current first.
LinkEditorViewController::LinkEditorViewController(
    std::optional<QString> current, Completion completion, QWidget *parent)
    : QWidget(parent)
    , m_current(std::move(current))
    , m_answer(std::move(completion))
    , m_field(new QLineEdit(m_current.value_or(QString())))
    , m_doneButton(new QPushButton(tr("Done")))
    , m_removeButton(new QPushButton(tr("Remove Link")))
{
    m_field->setPlaceholderText(tr("Web address"));
    m_field->setAccessibleName(tr("Link address"));
    m_field->setFixedWidth(fieldWidth);
    connect(m_field, &QLineEdit::returnPressed, this, &LinkEditorViewController::done);

    connect(m_doneButton, &QPushButton::clicked, this, &LinkEditorViewController::done);
    connect(m_removeButton, &QPushButton::clicked, this, &LinkEditorViewController::remove);
    m_removeButton->setVisible(m_current.has_value());

    QWidget *rowWidget = EditorPopoverLayout::buttonRow(m_removeButton, m_doneButton);
    rowWidget->setFixedWidth(fieldWidth);

    QVBoxLayout *column = EditorPopoverLayout::column(this);
    column->setAlignment(Qt::AlignLeft);
    column->addWidget(m_field);
    column->addWidget(rowWidget);
}

void LinkEditorViewController::done()
{
    m_answer(EditorPopoverResult<QString>::set(m_field->text()));
}

void LinkEditorViewController::remove()
{
    m_answer(EditorPopoverResult<QString>::remove());
}

void LinkEditorViewController::cancelOperation()
{
    m_answer(EditorPopoverResult<QString>::cancel());
}

void LinkEditorViewController::keyPressEvent(QKeyEvent *event)
{
    // Returning here keeps the key from QWidget's handler, which would close a popup window
    // without an answer.
    if (event->matches(QKeySequence::Cancel)) {
        cancelOperation();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LinkEditorViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
}
