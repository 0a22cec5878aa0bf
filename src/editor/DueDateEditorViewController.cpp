/*
 * Lets the user pick a due date in one date-time field and reports the outcome through m_answer as
 * set, remove or cancel. The constructor starts the field at the current date, or at the start of
 * tomorrow, and the check box switches its format between day and day with time. Midnight stands
 * for "no time" throughout: hasTime() reads it that way when the form opens, and done() writes the
 * start of the day when the box is off.
 */
#include "editor/DueDateEditorViewController.h"

#include "editor/DueDateLabel.h"
#include "editor/EditorPopoverLayout.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

constexpr int buttonRowMinimumWidth = 200;

// The locale's short date, with the year in full: a two-digit year cannot be typed unambiguously.
QString dateFormat()
{
    // "M/d/yy" becomes "M/d/yyyy". A format that already has "yyyy" must skip the replacement,
    // which would match twice in it and leave eight letters.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString dateTimeFormat()
{
    return dateFormat() + u' ' + hoursAndMinutesFormat(QLocale());
}

} // namespace

DueDateEditorViewController::DueDateEditorViewController(
    std::optional<Timestamp> current, Completion completion, QWidget *parent, const QDateTime &now)
    : QWidget(parent)
    , m_current(current)
    , m_answer(std::move(completion))
    , m_title(new QLabel(tr("Due date")))
    , m_picker(new QDateTimeEdit)
    , m_timeCheckbox(new QCheckBox(tr("Include a time")))
    , m_doneButton(new QPushButton(tr("Done")))
    , m_removeButton(new QPushButton(tr("Remove")))
{
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::DemiBold);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 0.85);
    m_title->setFont(titleFont);

    m_picker->setCalendarPopup(false);
    m_picker->setAccessibleName(tr("Due date"));
    // As wide with the time as without it: the field never cuts the time off, and the popover
    // keeps its size when the check box changes.
    m_picker->setDisplayFormat(dateTimeFormat());
    // Measured while the longer format is set, so this has to come before timeToggled() can
    // shorten it.
    m_picker->setMinimumWidth(m_picker->sizeHint().width());
    m_picker->setDateTime(m_current ? m_current->toDateTime().toLocalTime() : defaultDueDate(now));
    m_timeCheckbox->setChecked(hasTime());
    connect(m_timeCheckbox, &QCheckBox::toggled, this, &DueDateEditorViewController::timeToggled);
    // Called by hand because the box was set before the signal was connected, and an unticked box
    // emits nothing anyway; without it the field would show a time beside an unticked box.
    timeToggled();

    connect(m_doneButton, &QPushButton::clicked, this, &DueDateEditorViewController::done);
    connect(m_removeButton, &QPushButton::clicked, this, &DueDateEditorViewController::remove);
    m_removeButton->setVisible(m_current.has_value());

    QWidget *rowWidget = EditorPopoverLayout::buttonRow(m_removeButton, m_doneButton);
    rowWidget->setMinimumWidth(buttonRowMinimumWidth);

    QVBoxLayout *column = EditorPopoverLayout::column(this);
    column->addWidget(m_title, 0, Qt::AlignLeft);
    column->addWidget(m_picker, 0, Qt::AlignLeft);
    column->addWidget(m_timeCheckbox, 0, Qt::AlignLeft);
    column->addWidget(rowWidget);
}

QDateTime DueDateEditorViewController::defaultDueDate(const QDateTime &now)
{
    return now.date().addDays(1).startOfDay(now.timeZone());
}

bool DueDateEditorViewController::hasTime() const
{
    // Judged in local time and to the minute: 14:30 counts as a time, 00:00:45 does not.
    if (!m_current)
        return false;
    const QTime time = m_current->toDateTime().toLocalTime().time();
    return time.hour() != 0 || time.minute() != 0;
}

void DueDateEditorViewController::timeToggled()
{
    // A new format resets what it does not show; the time comes back when the box goes on again.
    const QDateTime shown = m_picker->dateTime();
    m_picker->setDisplayFormat(m_timeCheckbox->isChecked() ? dateTimeFormat() : dateFormat());
    m_picker->setDateTime(shown);
}

void DueDateEditorViewController::done()
{
    QDateTime date = m_picker->dateTime();
    // The field may still hold a time it no longer shows: 28 December 14:30 is answered as the
    // start of 28 December.
    if (!m_timeCheckbox->isChecked())
        date = date.date().startOfDay();
    m_answer(EditorPopoverResult<Timestamp>::set(Timestamp::fromDateTime(date)));
}

void DueDateEditorViewController::remove()
{
    m_answer(EditorPopoverResult<Timestamp>::remove());
}

void DueDateEditorViewController::cancelOperation()
{
    m_answer(EditorPopoverResult<Timestamp>::cancel());
}

void DueDateEditorViewController::keyPressEvent(QKeyEvent *event)
{
    // Keys the focused child ignores arrive here too, so Escape and Return can work from inside
    // the form.
    if (event->matches(QKeySequence::Cancel)) {
        cancelOperation();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done();
        return;
    }
    QWidget::keyPressEvent(event);
}
