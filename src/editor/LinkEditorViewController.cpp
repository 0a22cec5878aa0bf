#include "editor/LinkEditorViewController.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int fieldWidth = 230;
constexpr int spacing = 8;
constexpr int margin = 12;

} // namespace

LinkEditorViewController::LinkEditorViewController(
    std::optional<QString> current, Completion completion, QWidget *parent)
    : QWidget(parent)
    , m_current(std::move(current))
    , m_completion(std::move(completion))
    , m_field(new QLineEdit(m_current.value_or(QString())))
    , m_doneButton(new QPushButton(tr("Done")))
    , m_removeButton(new QPushButton(tr("Remove Link")))
{
    m_field->setPlaceholderText(tr("Web address"));
    m_field->setAccessibleName(tr("Link address"));
    m_field->setFixedWidth(fieldWidth);
    connect(m_field, &QLineEdit::returnPressed, this, &LinkEditorViewController::done);

    m_doneButton->setDefault(true);
    connect(m_doneButton, &QPushButton::clicked, this, &LinkEditorViewController::done);
    connect(m_removeButton, &QPushButton::clicked, this, &LinkEditorViewController::remove);
    m_removeButton->setVisible(m_current.has_value());

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_removeButton);
    row->addStretch(1);
    row->addWidget(m_doneButton);
    auto *rowWidget = new QWidget;
    rowWidget->setLayout(row);
    rowWidget->setFixedWidth(fieldWidth);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(spacing);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setAlignment(Qt::AlignLeft);
    column->addWidget(m_field);
    column->addWidget(rowWidget);
}

void LinkEditorViewController::done()
{
    answer(EditorPopoverResult<QString>::set(m_field->text()));
}

void LinkEditorViewController::remove()
{
    answer(EditorPopoverResult<QString>::remove());
}

void LinkEditorViewController::cancelOperation()
{
    answer(EditorPopoverResult<QString>::cancel());
}

void LinkEditorViewController::answer(const EditorPopoverResult<QString> &result)
{
    // One answer: a second Return or click while the popover closes changes nothing more.
    if (!m_completion)
        return;
    const Completion completion = std::exchange(m_completion, nullptr);
    completion(result);
}

void LinkEditorViewController::keyPressEvent(QKeyEvent *event)
{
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
