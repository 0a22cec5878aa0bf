/*
 * Tests the page of trashed notes from the outside: they put notes in the fixture's store, open
 * the page over it, find child widgets by object name, click them and check what the store, the
 * host and the page hold afterwards. The page follows the store while it is open, so notes may be
 * added before or after it is built. Its clock is pinned to the fixture's start, which makes the
 * days-left texts predictable. The first test needs neither page nor store and checks the day
 * count alone.
 */
#include "TrayFixture.h"
#include "shell/EnglishPluralForms.h"
#include "support/ShownTexts.h"
#include "support/TabStops.h"
#include "tray/DeletedNoteRow.h"
#include "tray/RecentlyDeletedView.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace {

constexpr double day = 86400;

class RecentlyDeletedTest : public TrayFixture {
protected:
    // The callback captures this fixture, so the page must be destroyed first; the tests hold it
    // in a local that ends with the test body.
    std::unique_ptr<RecentlyDeletedView> makePage()
    {
        auto page = std::make_unique<RecentlyDeletedView>(*m_store, *this, [this] { ++backs; });
        page->setClock([] { return Timestamp(start); });
        page->resize(330, 470);
        page->show();
        return page;
    }
    // A missing label and a hidden one both give an empty string, so comparing with QString()
    // checks that a text is not shown. isVisibleTo() looks at hiding below the parent, not at
    // whether the window is on screen.
    static QString text(const QWidget &parent, const char *name)
    {
        const auto *label = parent.findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisibleTo(&parent) ? label->text() : QString();
    }
    // Searches the whole tree below the parent; both the class and the object name must match.
    // ASSERT_TRUE would not compile here, as the function returns a value.
    template <typename T> static T *part(const QWidget &parent, const char *name)
    {
        T *found = parent.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }

    int backs = 0;
};

TEST(DaysLeft, CountsWholeDaysRoundedUpAndNeverBelowZero)
{
    struct Case {
        const char *name;
        std::optional<double> age;
        int days;
    };
    // The count is what remains of 30 days, rounded up: after one second 29 days and 86399 seconds
    // remain, giving 30; after 29 days and a second 86399 seconds remain, giving 1. From 30 days
    // on it stays at 0.
    const Case cases[] = {
        {"live note", std::nullopt, 0},
        {"a moment ago", 1, 30},
        {"one day ago", day, 29},
        {"29 days and a second", 29 * day + 1, 1},
        {"exactly 30 days", 30 * day, 0},
        {"31 days, not yet purged", 31 * day, 0},
    };
    const Timestamp now(1700000000);
    for (const Case &c : cases) {
        Note note(QUuid::createUuid(), NoteDocument(), NoteColor::yellow, 1, Timestamp(0));
        if (c.age)
            note.setDeletedAt(Timestamp(now.seconds - *c.age));
        EXPECT_EQ(RecentlyDeletedView::daysLeft(note, now), c.days) << c.name;
    }
}

TEST_F(RecentlyDeletedTest, RowsFollowTheStoreAndRestoreOrDeleteForGood)
{
    // A QTranslator removes itself from the application when destroyed, so the plural forms last
    // for this test only. Declared before the page, it also outlives it.
    EnglishPluralForms plurals;
    QCoreApplication::installTranslator(&plurals);
    // One second past 29 days leaves just under a day, which rounds up to the singular text
    // checked below.
    auto older = addTrashedNote(QStringLiteral("Older"), start - 29 * day - 1);
    auto conflict = addTrashedNote(QStringLiteral("Copy"), start - 1);
    conflict->setConflictOfNoteID(older->id());
    m_store->save();
    auto page = makePage();

    // This list is a snapshot; after a restore or a deletion the test asks the page for its rows
    // again.
    QList<DeletedNoteRow *> rows = page->rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0]->note(), conflict) << "most recently deleted first";
    EXPECT_EQ(part<QLabel>(*rows[0], "title")->text(), QStringLiteral("Copy"));
    EXPECT_EQ(text(*rows[0], "conflict"), QStringLiteral("Sync conflict copy"));
    EXPECT_EQ(text(*rows[0], "daysLeft"), QStringLiteral("30 days left"));
    EXPECT_EQ(text(*rows[1], "conflict"), QString());
    EXPECT_EQ(text(*rows[1], "daysLeft"), QStringLiteral("1 day left"));
    EXPECT_EQ(
        part<QToolButton>(*rows[1], "deleteForGood")->accessibleName(), QStringLiteral("Delete for good"));

    // Restore: back in the list of notes, no longer a conflict copy.
    part<QPushButton>(*rows[0], "restore")->click();
    EXPECT_FALSE(conflict->isDeleted());
    EXPECT_FALSE(conflict->conflictOfNoteID().has_value());
    EXPECT_EQ(page->rows().size(), 1);

    // A note trashed elsewhere comes in at the top; delete for good asks nothing.
    auto fresh = addTrashedNote(QStringLiteral("Fresh"), start);
    ASSERT_EQ(page->rows().size(), 2);
    EXPECT_EQ(page->rows()[0]->note(), fresh);
    part<QToolButton>(*page->rows()[1], "deleteForGood")->click();
    EXPECT_EQ(m_store->note(older->id()), nullptr);
    EXPECT_EQ(page->rows().size(), 1);
}

TEST_F(RecentlyDeletedTest, DeleteAllAsksFirstAndEscapeGoesBack)
{
    auto page = makePage();
    auto *deleteAll = part<QToolButton>(*page, "deleteAll");
    EXPECT_FALSE(deleteAll->isEnabled());
    EXPECT_EQ(text(*page, "nothingHere"), QStringLiteral("Nothing here"));
    page->setConfirmingEmpty(true);
    EXPECT_FALSE(page->isConfirmingEmpty()) << "nothing to confirm on an empty page";

    addTrashedNote(QStringLiteral("One"), start - 10);
    addTrashedNote(QStringLiteral("Two"), start - 5);
    EXPECT_TRUE(deleteAll->isEnabled());
    EXPECT_EQ(text(*page, "nothingHere"), QString());

    deleteAll->click();
    ASSERT_TRUE(page->isConfirmingEmpty());
    part<QPushButton>(*page, "cancelDeleteAll")->click();
    EXPECT_FALSE(page->isConfirmingEmpty());
    EXPECT_EQ(m_store->deletedNotes().size(), 2);

    // Escape answers the confirmation first, then leaves the page.
    deleteAll->click();
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_FALSE(page->isConfirmingEmpty());
    EXPECT_EQ(backs, 0);
    QTest::keyClick(page.get(), Qt::Key_Escape);
    EXPECT_EQ(backs, 1);
    part<QToolButton>(*page, "back")->click();
    EXPECT_EQ(backs, 2);

    deleteAll->click();
    part<QPushButton>(*page, "confirmDeleteAll")->click();
    // The page leaves the emptying to the host. A single entry also shows that neither the
    // cancelled nor the escaped confirmation reached it. The fixture purges the notes, and the
    // page then follows the store.
    EXPECT_EQ(calls, QStringList {"emptyRecentlyDeleted"});
    EXPECT_TRUE(m_store->deletedNotes().isEmpty());
    EXPECT_FALSE(page->isConfirmingEmpty());
    EXPECT_FALSE(deleteAll->isEnabled());
    EXPECT_EQ(text(*page, "nothingHere"), QStringLiteral("Nothing here"));
}

TEST_F(RecentlyDeletedTest, EveryTextReadsAndAnEmptyNoteIsTitledInThePrimaryColour)
{
    auto conflict = addTrashedNote(QStringLiteral("Copy"), start - 1);
    // A random id that matches no note in the store; the row must be marked as a conflict copy all
    // the same.
    conflict->setConflictOfNoteID(QUuid::createUuid());
    m_store->save();
    // Emptied after it was trashed, as a sync can do.
    auto emptied = addTrashedNote(QStringLiteral("Gone"), start - 2);
    m_store->updateDocument(NoteDocument(), *emptied, ChangeOrigin::cloud, Timestamp(start));
    auto page = makePage();
    ASSERT_EQ(page->rows().size(), 2);
    expectReadableTexts(*page, {QStringLiteral("Sync conflict copy"), QStringLiteral("Empty note")});
    const auto *title = part<QLabel>(*page->rows()[1], "title");
    ASSERT_EQ(title->text(), QStringLiteral("Empty note"));
    EXPECT_EQ(title->palette().color(title->foregroundRole()), page->palette().color(QPalette::WindowText));

    page->setConfirmingEmpty(true);
    expectReadableTexts(*part<QWidget>(*page, "confirmationBox"), {QStringLiteral("Delete All")});
}

TEST_F(RecentlyDeletedTest, EveryTabStopShowsThatItHasTheKeyboard)
{
    addTrashedNote(QStringLiteral("One"), start - 10);
    addTrashedNote(QStringLiteral("Two"), start - 5);
    auto page = makePage();
    page->activateWindow();
    // Qt gives keyboard focus only within the active window, so the tab stops can be walked only
    // after this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(page.get()));
    part<QToolButton>(*page, "back")->setFocus(Qt::TabFocusReason);
    const QList<TabStop> stops = tabStops();
    EXPECT_EQ(stops.size(), 6) << "Notes, Delete All, and Restore and Delete for Good of each row";
    EXPECT_EQ(invisibleTabStops(), QStringList {});
}

TEST_F(RecentlyDeletedTest, ConfirmationBoxIsOpaqueOverTheDimmedPage)
{
    addTrashedNote(QStringLiteral("One"), start - 10);
    auto page = makePage();
    page->setConfirmingEmpty(true);
    const auto *box = part<QWidget>(*page, "confirmationBox");
    // The image is in device pixels, widget positions in logical ones: at a ratio of 2, page point
    // (26, 106) is image pixel (52, 212).
    const QImage shot = page->grab().toImage();
    // A corner of the box, clear of its frame and its text.
    const QPoint inside = box->mapTo(page.get(), QPoint(6, 6)) * shot.devicePixelRatio();
    const QColor window = page->palette().color(QPalette::Window);
    const QColor drawn = shot.pixelColor(inside);
    // Lightness runs from 0 to 255, so 2 is a narrow margin; a see-through box would mix in the
    // dimming behind it.
    EXPECT_LE(std::abs(drawn.lightness() - window.lightness()), 2)
        << "the box is drawn in " << drawn.name().toStdString() << ", the page's colour is "
        << window.name().toStdString();
    // This point near the page's top left corner has to lie outside the box for the comparison to
    // mean anything.
    const QColor dimmed = shot.pixelColor(QPoint(4, 4) * shot.devicePixelRatio());
    EXPECT_GT(drawn.lightness(), dimmed.lightness()) << "the box stands out from the dimmed page";
}

} // namespace
