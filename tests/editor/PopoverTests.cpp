/*
 * Checks the link and due date popovers and the address rules behind links, without showing a
 * window. Each editor is built with the current value and a callback, then driven through its
 * widgets by key presses and clicks. The callback appends to a list, so comparing that list at the
 * end checks the answers, their order and that no editor answered twice. Dates are passed in as
 * fixed values, which keeps the results independent of the day the tests run.
 */
#include "NoteTextViewFixture.h"
#include "editor/DueDateEditorViewController.h"
#include "editor/LinkAddress.h"
#include "editor/LinkEditorViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

TEST(LinkAddress, NormalisedAddresses)
{
    const std::pair<QString, QString> cases[] = {
        {"https://e.example", "https://e.example"},
        {"ftp://files.example/a", "ftp://files.example/a"},
        {"see://x", "see://x"},
        {"mailto:me@e.example", "mailto:me@e.example"},
        {"tel:+4930123", "tel:+4930123"},
        {"me@e.example", "mailto:me@e.example"},
        {"e.example/@me", "https://e.example/@me"},
        {"e.example", "https://e.example"},
        {"Mailto:me", "https://Mailto:me"},
        {"", "https://"},
    };
    for (const auto &[typed, normalised] : cases)
        EXPECT_EQ(normalizedLinkAddress(typed), normalised) << typed.toStdString();
}

TEST(LinkAddress, OnlyWebMailAndTelephoneAddressesOpen)
{
    // Unlike the prefixes above, the scheme is matched here without regard to case.
    for (const char *address :
        {"http://e.example", "HTTPS://e.example/a?b", "mailto:me@e.example", "tel:+4930123"})
        EXPECT_TRUE(isOpenableLinkAddress(address)) << address;
    for (const char *address : {"file:///etc/passwd", "javascript:alert(1)", "foo:bar", "https://",
             "e.example", "smb://server/share", "data:text/html,<b>x</b>", ""})
        EXPECT_FALSE(isOpenableLinkAddress(address)) << address;
}

struct Answers {
    template <typename T> auto recorder(QList<EditorPopoverResult<T>> &into)
    {
        // The callback keeps a reference to the list, so the list has to outlive the editor. It
        // holds nothing of the Answers object, which may be a temporary.
        return [&into](const EditorPopoverResult<T> &result) { into.append(result); };
    }
};

TEST(LinkEditor, ShowsTheCurrentAddressAndAnswersOnce)
{
    QList<EditorPopoverResult<QString>> answers;
    LinkEditorViewController empty(std::nullopt, Answers().recorder(answers));
    EXPECT_TRUE(empty.field()->text().isEmpty());
    EXPECT_EQ(empty.field()->placeholderText(), "Web address");
    EXPECT_EQ(empty.field()->accessibleName(), "Link address");
    EXPECT_EQ(empty.field()->width(), 230);
    // The editor is not shown, so isVisible would be false for each of its widgets. isHidden tells
    // whether this one was hidden on purpose.
    EXPECT_TRUE(empty.removeButton()->isHidden());

    LinkEditorViewController linked(QStringLiteral("https://e.example"), Answers().recorder(answers));
    EXPECT_EQ(linked.field()->text(), "https://e.example");
    EXPECT_FALSE(linked.removeButton()->isHidden());

    // Return in the field and Done give the same answer, the text as typed.
    LinkEditorViewController typed(std::nullopt, Answers().recorder(answers));
    typed.field()->setText(" e.example ");
    QTest::keyClick(typed.field(), Qt::Key_Return);
    // Return has already answered, so this click must add nothing: five actions below and above
    // lead to four answers.
    QTest::mouseClick(typed.doneButton(), Qt::LeftButton);
    LinkEditorViewController clicked(std::nullopt, Answers().recorder(answers));
    clicked.field()->setText(" e.example ");
    clicked.doneButton()->click();
    // The editors made first answer last, which shows that the list follows the order of the
    // actions and not of construction.
    linked.removeButton()->click();
    QTest::keyClick(empty.field(), Qt::Key_Escape);
    EXPECT_EQ(answers,
        (QList<EditorPopoverResult<QString>> {EditorPopoverResult<QString>::set(" e.example "),
            EditorPopoverResult<QString>::set(" e.example "), EditorPopoverResult<QString>::remove(),
            EditorPopoverResult<QString>::cancel()}));
}

TEST(DueDateEditor, OffersTomorrowForAnItemWithoutADate)
{
    QList<EditorPopoverResult<Timestamp>> answers;
    // Late in the afternoon, so a default of 24 hours later would show as 16:20 and not as the
    // start of the next day.
    const QDateTime now(QDate(2030, 6, 14), QTime(16, 20));
    DueDateEditorViewController editor(std::nullopt, Answers().recorder(answers), nullptr, now);
    EXPECT_EQ(editor.picker()->dateTime(), QDateTime(QDate(2030, 6, 15), QTime(0, 0)));
    EXPECT_FALSE(editor.timeCheckbox()->isChecked());
    EXPECT_EQ(editor.picker()->displayedSections() & QDateTimeEdit::TimeSections_Mask, 0);
    EXPECT_TRUE(editor.removeButton()->isHidden());
    EXPECT_EQ(editor.picker()->accessibleName(), "Due date");
    editor.doneButton()->click();
    EXPECT_EQ(answers,
        (QList {EditorPopoverResult<Timestamp>::set(
            Timestamp::fromDateTime(QDateTime(QDate(2030, 6, 15), QTime(0, 0))))}));
}

TEST(DueDateEditor, TomorrowIsTheNextCalendarDayAlsoWhenClocksGoBack)
{
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // 27 October 2024 has 25 hours in Berlin: 24 hours after 00:30 is still that day.
    const QDateTime now(QDate(2024, 10, 27), QTime(0, 30), berlin);
    // Proves that the date is a real trap: adding 86,400 seconds gives 23:30 on the same day. The
    // default therefore has to count calendar days.
    EXPECT_EQ(now.addSecs(86400).date(), now.date());
    const QDateTime tomorrow = DueDateEditorViewController::defaultDueDate(now);
    EXPECT_EQ(tomorrow, QDateTime(QDate(2024, 10, 28), QTime(0, 0), berlin));
    // And the day clocks go forward.
    EXPECT_EQ(
        DueDateEditorViewController::defaultDueDate(QDateTime(QDate(2024, 3, 30), QTime(23, 30), berlin)),
        QDateTime(QDate(2024, 3, 31), QTime(0, 0), berlin));
}

TEST(DueDateEditor, TheTimeBoxFollowsTheCurrentDateAndDecidesTheAnswer)
{
    QList<EditorPopoverResult<Timestamp>> answers;
    const Timestamp morning = Timestamp::fromDateTime(QDateTime(QDate(2030, 2, 3), QTime(9, 30)));
    // Midnight stands for "no time", so an item due exactly at 00:00 cannot be told from one with
    // only a date.
    const Timestamp midnight = Timestamp::fromDateTime(QDateTime(QDate(2030, 2, 3), QTime(0, 0)));
    DueDateEditorViewController timed(morning, Answers().recorder(answers));
    EXPECT_TRUE(timed.hasTime());
    EXPECT_TRUE(timed.timeCheckbox()->isChecked());
    EXPECT_NE(timed.picker()->displayedSections() & QDateTimeEdit::MinuteSection, 0);
    EXPECT_FALSE(timed.removeButton()->isHidden());
    DueDateEditorViewController untimed(midnight, Answers().recorder(answers));
    EXPECT_FALSE(untimed.hasTime());
    EXPECT_FALSE(untimed.timeCheckbox()->isChecked());

    // 14:45 chosen with the box on, then the box turned off: the start of that day.
    timed.picker()->setDateTime(QDateTime(QDate(2030, 2, 9), QTime(14, 45)));
    timed.timeCheckbox()->click();
    // The box changes what is shown and answered, not what the picker holds. The time is dropped
    // only when Done makes the answer, 9 February at 00:00.
    EXPECT_EQ(timed.picker()->dateTime(), QDateTime(QDate(2030, 2, 9), QTime(14, 45))) << "the date stays";
    timed.doneButton()->click();
    untimed.removeButton()->click();
    DueDateEditorViewController escaped(midnight, Answers().recorder(answers));
    QTest::keyClick(escaped.picker(), Qt::Key_Escape);
    EXPECT_EQ(answers,
        (QList {EditorPopoverResult<Timestamp>::set(
                    Timestamp::fromDateTime(QDateTime(QDate(2030, 2, 9), QTime(0, 0)))),
            EditorPopoverResult<Timestamp>::remove(), EditorPopoverResult<Timestamp>::cancel()}));
}

} // namespace
