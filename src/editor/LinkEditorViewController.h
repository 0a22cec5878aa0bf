#pragma once

#include "editor/EditorPopoverAnswer.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;

// Asks for a link address, in a popover over the note's text. It answers once; closing the
// popover is left to whoever opened it.
class LinkEditorViewController : public QWidget {
    Q_OBJECT
public:
    using Completion = EditorPopoverAnswer<QString>::Completion;

    LinkEditorViewController(
        std::optional<QString> current, Completion completion, QWidget *parent = nullptr);

    const std::optional<QString> &current() const { return m_current; }
    QLineEdit *field() const { return m_field; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *removeButton() const { return m_removeButton; }

    // The field's text as typed; the text view trims and normalises it.
    void done();
    void remove();
    void cancelOperation();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::optional<QString> m_current;
    EditorPopoverAnswer<QString> m_answer;
    QLineEdit *m_field;
    QPushButton *m_doneButton;
    QPushButton *m_removeButton;
};
