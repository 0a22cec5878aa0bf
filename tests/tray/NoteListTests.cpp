/*
 * Checks the popover's note list in three layers: the model that turns a new list of notes into
 * row changes, the row that lays out and paints one note, and the text for a relative date. The
 * model tests share five notes named by single letters, so a whole list can be written as a string
 * such as "bd" and read back the same way. The date text depends on the current time, so the tests
 * pass in a fixed one, through setClock() or as an argument.
 */
#include "TrayFixture.h"
#include "tray/NoteListModel.h"
#include "tray/NoteRow.h"
#include "tray/RelativeDate.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <cmath>

namespace {

class NoteListTest : public TrayFixture {
protected:
    // A note's text is the same letter as its key. That is what lets letters() turn the model's
    // notes back into a string to compare with the one list() was given.
    void SetUp() override
    {
        for (const char *text : {"a", "b", "c", "d", "e"})
            notes.insert(QChar::fromLatin1(text[0]), addNote(QString::fromLatin1(text)));
    }
    NoteStore::NoteList list(const QString &letters) const
    {
        // The order of the letters is the order of the notes. A letter outside a to e would put a
        // null pointer into the list, since value() returns a default for a missing key.
        NoteStore::NoteList picked;
        for (const QChar letter : letters)
            picked.append(notes.value(letter));
        return picked;
    }
    QString letters(const NoteListModel &model) const
    {
        QString shown;
        for (const auto &note : model.notes())
            shown += note->plainText();
        return shown;
    }

    QHash<QChar, std::shared_ptr<Note>> notes;
};

TEST_F(NoteListTest, NewListsChangeOnlyTheRowsThatDiffer)
{
    struct Case {
        QString from;
        QString to;
        // These three count signals, not rows. From "abcde" to "bd" the rows a, c and e go, which
        // are three separate runs and so three signals; from "abcde" to "" five rows go as one
        // run, so one signal.
        int removals;
        int insertions;
        int moves;
    };
    const Case cases[] = {
        {"abcde", "bd", 3, 0, 0}, // a filter keystroke: runs of neighbours go at once
        {"bd", "abcde", 0, 3, 0},
        {"abcde", "eabcd", 0, 0, 1}, // the last note edited
        {"abcde", "", 1, 0, 0},
        {"", "ace", 0, 1, 0},
        {"abc", "cde", 1, 1, 0},
        {"abcde", "abcde", 0, 0, 0},
    };
    for (const Case &c : cases) {
        NoteListModel model;
        // Filled before the spies exist, so that the first filling is not counted.
        model.setNotes(list(c.from));
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
        // A row the view holds on to follows its note.
        QPersistentModelIndex kept;
        // Ends on the last letter of the new list that the old one also had: d for "abcde" to
        // "eabcd", c for "abc" to "cde". With no letter in common the index stays invalid and the
        // check at the end is skipped.
        for (const QChar letter : c.to) {
            if (c.from.contains(letter))
                kept = model.index(model.row(notes.value(letter)->id()));
        }
        const QString keptLetter = kept.isValid() ? model.note(kept.row())->plainText() : QString();

        model.setNotes(list(c.to));
        const std::string label = (c.from + u'>' + c.to).toStdString();
        EXPECT_EQ(letters(model), c.to) << label;
        EXPECT_EQ(resets.count(), 0) << label;
        EXPECT_EQ(removals.count(), c.removals) << label;
        EXPECT_EQ(insertions.count(), c.insertions) << label;
        EXPECT_EQ(moves.count(), c.moves) << label;
        if (!keptLetter.isEmpty()) {
            ASSERT_TRUE(kept.isValid()) << label;
            EXPECT_EQ(model.note(kept.row())->plainText(), keptLetter) << label;
        }
    }
}

TEST_F(NoteListTest, RowsShowTitleEditedDateAndBadges)
{
    NoteListModel model;
    // The second argument is the note's age in seconds before start, so with the clock set to
    // start this one reads as 3 hours old.
    auto blank = addNote(QString(), 3 * 3600);
    model.setNotes({notes.value(u'a'), blank});
    model.setClock([] { return Timestamp(start); });
    EXPECT_EQ(model.index(0).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(model.index(1).data().toString(), QStringLiteral("Empty note"));
    EXPECT_EQ(
        model.index(1).data(NoteListModel::SubtitleRole).toString(), QStringLiteral("Edited 3 hours ago"));
    EXPECT_EQ(model.index(1).data(Qt::AccessibleTextRole).toString(),
        QStringLiteral("Yellow, Empty note, Edited 3 hours ago"));

    QStyleOptionViewItem option;
    option.font = QApplication::font();
    option.rect = QRect(0, 0, 330, 44);
    const NoteRow::Layout plain = NoteRow::layout(option, false, false);
    EXPECT_TRUE(plain.clickThroughBadge.isEmpty());
    EXPECT_TRUE(plain.pinnedBadge.isEmpty());
    // Both badges: click-through first, the pin at the end; the text makes room for them.
    const NoteRow::Layout both = NoteRow::layout(option, true, true);
    EXPECT_LT(both.clickThroughBadge.right(), both.pinnedBadge.left());
    EXPECT_LT(both.title.right(), both.clickThroughBadge.left());
    // The title has to give up width, not just move: it starts at the same side with or without
    // badges and must end before the first of them.
    EXPECT_LT(both.title.width(), plain.title.width());
    EXPECT_EQ(both.dot.size(), QSizeF(9, 9));
    EXPECT_LT(both.title.bottom(), both.subtitle.top() + 0.5);
}

TEST_F(NoteListTest, DotIsDrawnInTheSwatchColour)
{
    struct Case {
        NoteColor color;
        QRgb swatch;
    };
    const Case cases[]
        = {{NoteColor::yellow, 0xF5C518}, {NoteColor::pink, 0xF2789F}, {NoteColor::blue, 0x4A9BF0},
            {NoteColor::green, 0x5CBF5A}, {NoteColor::purple, 0x9B7BEA}, {NoteColor::gray, 0x9A9AA0}};
    for (const Case &c : cases) {
        NoteListModel model;
        model.setNotes({addNote(QStringLiteral("x"), 0, c.color)});
        NoteRow row;
        QStyleOptionViewItem option;
        option.font = QApplication::font();
        // The list gives a row its width; the row asks only for its height.
        option.rect = QRect(0, 0, 300, 0);
        // The height comes from the row's own hint. It must be set before the image is made from
        // the rectangle, because an image of height 0 would have nothing to paint on.
        option.rect.setHeight(row.sizeHint(option, model.index(0)).height());
        QImage image(option.rect.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The inner block ends the painter before the image is read.
            QPainter painter(&image);
            row.paint(&painter, option, model.index(0));
        }
        const QPoint centre = NoteRow::layout(option, false, false).dot.center().toPoint();
        // pixel() returns the alpha byte on top, 0xFFF5C518 for yellow; the mask leaves 0xF5C518
        // to compare with the swatch.
        EXPECT_EQ(image.pixel(centre) & 0xFFFFFF, c.swatch) << rawValue(c.color).toStdString();
    }
}

struct DateCase {
    const char *name;
    QDateTime date;
    QString text;
};

TEST(RelativeDate, NamesTheLargestCalendarUnit)
{
    // A fixed noon in a leap year, which makes the calendar steps easy to follow: a month back is
    // 15 February, only 29 days away, and is still "last month". Parts of a unit are dropped, not
    // rounded: 90 seconds give "1 minute ago".
    const QDateTime now(QDate(2024, 3, 15), QTime(12, 0));
    const DateCase cases[] = {
        {"same moment", now, "now"},
        {"under a second", now.addMSecs(-400), "now"},
        {"one second", now.addSecs(-1), "1 second ago"},
        {"seconds", now.addSecs(-30), "30 seconds ago"},
        {"a minute and a half", now.addSecs(-90), "1 minute ago"},
        {"hours", now.addSecs(-3 * 3600 - 59), "3 hours ago"},
        {"a day", now.addDays(-1), "yesterday"},
        {"days", now.addDays(-3), "3 days ago"},
        {"a week", now.addDays(-7), "last week"},
        {"weeks", now.addDays(-15), "2 weeks ago"},
        {"a month", now.addMonths(-1), "last month"},
        {"months", now.addMonths(-5).addDays(-2), "5 months ago"},
        {"a year", now.addYears(-1), "last year"},
        {"years", now.addYears(-3).addMonths(-4), "3 years ago"},
        {"tomorrow", now.addDays(1), "tomorrow"},
        {"in hours", now.addSecs(2 * 3600), "in 2 hours"},
        {"in years", now.addYears(2), "in 2 years"},
    };
    for (const DateCase &c : cases) {
        EXPECT_EQ(relativeDateText(Timestamp::fromDateTime(c.date), Timestamp::fromDateTime(now)), c.text)
            << c.name;
    }
    // Not a number has no distance to now, and is expected to read like the present moment.
    EXPECT_EQ(relativeDateText(Timestamp(std::nan("")), Timestamp::fromDateTime(now)), QStringLiteral("now"));
    // A date far outside the calendar still gives some text.
    EXPECT_FALSE(relativeDateText(Timestamp(-1e300), Timestamp::fromDateTime(now)).isEmpty());
}

} // namespace
