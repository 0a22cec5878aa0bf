#pragma once

#include "editor/EditorPopoverResult.h"

#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPushButton;

// Asks for a link address, in a popover over the note's text. It answers once; closing the
// popover is left to whoever opened it.
class LinkEditorViewController : public QWidget {
    Q_OBJECT
public:
    using Completion = std::function<void(const EditorPopoverResult<QString> &)>;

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
    void answer(const EditorPopoverResult<QString> &result);

    std::optional<QString> m_current;
    Completion m_completion;
    QLineEdit *m_field;
    QPushButton *m_doneButton;
    QPushButton *m_removeButton;
};
