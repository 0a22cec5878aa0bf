#pragma once

#include "editor/EditorPopoverAnswer.h"
#include "foundation/Timestamp.h"

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;

// Asks for a checklist item's due date, in a popover over the note's text: a day, and a time of
// day when "Include a time" is on. It answers once; closing the popover is left to whoever
// opened it.
class DueDateEditorViewController : public QWidget {
    Q_OBJECT
public:
    using Completion = EditorPopoverAnswer<Timestamp>::Completion;

    // `now` decides the date offered for an item without one.
    DueDateEditorViewController(std::optional<Timestamp> current, Completion completion,
        QWidget *parent = nullptr, const QDateTime &now = QDateTime::currentDateTime());

    // The date offered for an item without one: the start of the next calendar day in now's time
    // zone, also on a day that is longer or shorter than 24 hours.
    static QDateTime defaultDueDate(const QDateTime &now);

    const std::optional<Timestamp> &current() const { return m_current; }
    // Whether the current due date has a time of day other than midnight.
    bool hasTime() const;

    QDateTimeEdit *picker() const { return m_picker; }
    QCheckBox *timeCheckbox() const { return m_timeCheckbox; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *removeButton() const { return m_removeButton; }

    // The picker shows hours and minutes while the check box is on; its date stays.
    void timeToggled();
    // The picker's date; the start of its day when the check box is off.
    void done();
    void remove();
    void cancelOperation();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::optional<Timestamp> m_current;
    EditorPopoverAnswer<Timestamp> m_answer;
    QLabel *m_title;
    QDateTimeEdit *m_picker;
    QCheckBox *m_timeCheckbox;
    QPushButton *m_doneButton;
    QPushButton *m_removeButton;
};
