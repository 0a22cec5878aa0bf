/*
 * Checks the popover as a user meets it: the real StatusItemController opens it, and the tests
 * type, press keys and click on parts found by object name. The fixture stands in for the
 * application, so opened notes are collected in shownNotes and other requests in calls. Notes live
 * in m_store; the view filters them by its query and passes the result to the list model, which
 * follows the store while the popover is open. Whatever a view reads when it is built, such as
 * hotkeys or a replaced updater, must be set up before open().
 */
#include "TrayFixture.h"
#include "editor/OverlayScroller.h"
#include "support/FakeSoftwareUpdater.h"
#include "support/ShownTexts.h"
#include "support/TabStops.h"
#include "tray/NoteListModel.h"
#include "tray/PopoverBanner.h"
#include "tray/PopoverView.h"
#include "tray/PopoverWindow.h"
#include "tray/RecentlyDeletedView.h"
#include "tray/ToggleSwitch.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

namespace {

// Adds the opening of the popover to the tray fixture, along with shortcuts for finding its parts
// and sending keys to them.
class PopoverViewTest : public TrayFixture {
protected:
    // The view as the status item opens it, on screen with the keyboard in the search field.
    PopoverView &open()
    {
        // Replaces the controller of an earlier call, which is destroyed here. Views and parts
        // obtained from that call must not be used afterwards, so a test that opens twice fetches
        // its parts again.
        item = std::make_unique<StatusItemController>(*this, m_windowSystem);
        statusItem = item.get();
        item->install();
        item->showPopover();
        return *item->popoverView();
    }

    template <typename T> T *part(PopoverView &view, const char *name)
    {
        // Searches all levels below the view. A missing part fails the test by name, and the
        // caller gets null.
        T *found = view.findChild<T *>(QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    QStringList titles(const PopoverView &view)
    {
        // Reads the rows from the model in their order, so this shows what the filter has let
        // through and how it is sorted, without regard to what fits on screen.
        QStringList shown;
        for (int row = 0; row < view.model().rowCount(); ++row)
            shown.append(view.model().index(row).data().toString());
        return shown;
    }
    void type(PopoverView &view, const QString &keys)
    {
        // Adds to the text already in the field: "ga" followed by "rx" makes the query "garx".
        QTest::keyClicks(part<QLineEdit>(view, "search"), keys);
    }
    void press(QWidget *target, Qt::Key key) { QTest::keyClick(target, key); }

    // Owns the controller, while statusItem in the base fixture just points to it. open()
    // therefore sets both, one right after the other.
    std::unique_ptr<StatusItemController> item;
};

TEST_F(PopoverViewTest, TypingFiltersTheListRowByRowAndClearingBringsItBack)
{
    addNote(QStringLiteral("Groceries: milk"), 30);
    addNote(QStringLiteral("Garden plans"), 20);
    addNote(QStringLiteral("Café list"), 10);
    PopoverView &view = open();
    // The number given to addNote() is an age in seconds, so the note made last, at 10, is the
    // newest and comes first.
    EXPECT_EQ(titles(view), (QStringList {"Café list", "Garden plans", "Groceries: milk"}));
    auto *clear = part<QToolButton>(view, "clearSearch");
    EXPECT_FALSE(clear->isVisible());

    QSignalSpy resets(&view.model(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(&view.model(), &QAbstractItemModel::rowsRemoved);
    type(view, QStringLiteral("ga"));
    EXPECT_EQ(titles(view), QStringList {"Garden plans"});
    EXPECT_TRUE(clear->isVisible());
    type(view, QStringLiteral("rx"));
    EXPECT_EQ(titles(view), QStringList());
    // Replaces the whole query instead of adding to it, and finds "Café list" although both case
    // and accent differ.
    view.setQuery(QStringLiteral("CAFE"));
    EXPECT_EQ(titles(view), QStringList {"Café list"});
    EXPECT_EQ(resets.count(), 0) << "a keystroke changes rows, never the whole list";
    // At least one and not an exact number, because how many signals a removal takes depends on
    // which rows are neighbours.
    EXPECT_GE(removals.count(), 1);

    clear->click();
    EXPECT_EQ(view.query(), QString());
    EXPECT_EQ(titles(view).size(), 3);
    // Spaces only: the store trims them and lists everything; the clear button still shows.
    view.setQuery(QStringLiteral("  "));
    EXPECT_EQ(titles(view).size(), 3);
    EXPECT_TRUE(clear->isVisible());
}

TEST_F(PopoverViewTest, EmptyStateTellsNoNotesFromNoMatch)
{
    struct Case {
        bool withNote;
        QString query;
        QString text;
        bool newNoteButton;
    };
    // The cases without a note come first, since the store is not emptied in between. Two spaces
    // find nothing here because there are no notes, but they still count as a query: the text
    // quotes them as typed and offers no new note. The last case checks that a query with a
    // placeholder and markup is shown literally.
    const Case cases[] = {
        {false, QString(), QStringLiteral("No notes yet"), true},
        {false, QStringLiteral("  "), QStringLiteral("No notes match “  ”"), false},
        {true, QStringLiteral("zzz"), QStringLiteral("No notes match “zzz”"), false},
        {true, QStringLiteral("%1 & <b>"), QStringLiteral("No notes match “%1 & <b>”"), false},
    };
    for (const Case &c : cases) {
        // The note is added once and serves both of the later cases.
        if (c.withNote && m_store->notes().isEmpty())
            addNote(QStringLiteral("Groceries"));
        PopoverView &view = open();
        view.setQuery(c.query);
        auto *empty = part<QWidget>(view, "emptyState");
        EXPECT_TRUE(empty->isVisible()) << c.query.toStdString();
        EXPECT_FALSE(part<QListView>(view, "notes")->isVisible());
        EXPECT_EQ(part<QLabel>(view, "emptyText")->text(), c.text);
        EXPECT_EQ(part<QPushButton>(view, "emptyNewNote")->isVisible(), c.newNoteButton)
            << c.query.toStdString();
    }
    // The empty state's New Note makes a note.
    m_store->trash(*m_store->notes().first(), ChangeOrigin::app, Timestamp(start));
    // The last note is now in the trash, so a newly opened popover has an empty list and no query,
    // the one state that shows the button.
    PopoverView &view = open();
    part<QPushButton>(view, "emptyNewNote")->click();
    // The trashed note is not among notes(), so the one counted is the new one.
    EXPECT_EQ(m_store->notes().size(), 1);
}

TEST_F(PopoverViewTest, ArrowsAndReturnOpenTheChosenNote)
{
    auto older = addNote(QStringLiteral("Groceries"), 20);
    auto newer = addNote(QStringLiteral("Garden"), 10);
    PopoverView &view = open();
    auto *search = part<QLineEdit>(view, "search");
    auto *list = part<QListView>(view, "notes");

    // Down moves into the list on the first result; Down again moves the selection.
    press(search, Qt::Key_Down);
    // With ages of 10 and 20 seconds, "Garden" is on top and is the first result.
    EXPECT_EQ(view.selection(), newer->id());
    EXPECT_EQ(view.focus(), PopoverView::Field::list);
    press(list, Qt::Key_Down);
    EXPECT_EQ(view.selection(), older->id());

    // Return in the search field opens the selected note, not the first one.
    view.setFocusField(PopoverView::Field::search);
    // The focus was moved back without touching the selection, which is still on the older note in
    // the second row.
    press(search, Qt::Key_Return);
    EXPECT_EQ(shownNotes, QList<QUuid> {older->id()});
    EXPECT_FALSE(item->isPopoverShown());

    // Nothing selected: the first result.
    PopoverView &again = open();
    press(part<QLineEdit>(again, "search"), Qt::Key_Return);
    EXPECT_EQ(shownNotes.last(), newer->id());

    // No result: nothing happens and the popover stays.
    PopoverView &third = open();
    // Leaves neither a selection nor a first result, so Return has nothing to open and Down has no
    // row to move to. The count of 2 below is what the two earlier openings left.
    third.setQuery(QStringLiteral("nothing like it"));
    press(part<QLineEdit>(third, "search"), Qt::Key_Return);
    press(part<QLineEdit>(third, "search"), Qt::Key_Down);
    EXPECT_EQ(shownNotes.size(), 2);
    EXPECT_TRUE(item->isPopoverShown());
    EXPECT_EQ(third.focus(), PopoverView::Field::search);

    // Return in the list opens the selected row.
    third.setQuery(QString());
    // Needed before Return: Down gives the list both the keyboard and a selected row.
    press(part<QLineEdit>(third, "search"), Qt::Key_Down);
    press(part<QListView>(third, "notes"), Qt::Key_Return);
    EXPECT_EQ(shownNotes.last(), newer->id());
}

TEST_F(PopoverViewTest, SelectionOutlivesAQueryThatHidesIt)
{
    addNote(QStringLiteral("Groceries"), 20);
    auto garden = addNote(QStringLiteral("Garden"), 10);
    PopoverView &view = open();
    view.setSelection(garden->id());
    view.setQuery(QStringLiteral("gro"));
    // selection() keeps the id as it was set, while selectedNote() gives a note only if that id is
    // among the rows shown. This is why clearing the query brings the selection back without
    // setting it again.
    EXPECT_EQ(view.selectedNote(), nullptr) << "hidden by the query: no selection";
    EXPECT_EQ(view.selection(), garden->id());
    view.setQuery(QString());
    EXPECT_EQ(view.selectedNote(), garden);
    EXPECT_EQ(part<QListView>(view, "notes")->currentIndex().row(), 0);
}

TEST_F(PopoverViewTest, DeleteKeyTrashesTheSelectedNoteAndTheCountFollows)
{
    auto blank = addNote(QString(), 20);
    auto written = addNote(QStringLiteral("Groceries"), 10);
    PopoverView &view = open();
    auto *count = part<QToolButton>(view, "recentlyDeleted");
    EXPECT_EQ(count->text(), QStringLiteral("Recently Deleted (0)"));
    EXPECT_FALSE(count->isEnabled());
    auto *list = part<QListView>(view, "notes");

    // Selects the first row, which is the newer note, the one with text.
    press(part<QLineEdit>(view, "search"), Qt::Key_Down);
    press(list, Qt::Key_Backspace);
    EXPECT_TRUE(written->isDeleted());
    EXPECT_EQ(count->text(), QStringLiteral("Recently Deleted (1)"));
    EXPECT_TRUE(count->isEnabled());
    EXPECT_TRUE(item->isPopoverShown());
    // The note without text is still listed, under its substitute title.
    EXPECT_EQ(titles(view), QStringList {"Empty note"});

    // A blank note is purged at once: the count stays.
    view.setSelection(blank->id());
    press(list, Qt::Key_Delete);
    // The store no longer knows the id at all, unlike the note above, which is kept as deleted and
    // counted.
    EXPECT_EQ(m_store->note(blank->id()), nullptr);
    EXPECT_EQ(count->text(), QStringLiteral("Recently Deleted (1)"));

    // Nothing selected: the key passes on and nothing is deleted.
    addNote(QStringLiteral("Garden"));
    // The deleted note was the selected one and no other took its place, so the new note must
    // survive this key.
    press(list, Qt::Key_Backspace);
    EXPECT_EQ(m_store->notes().size(), 1);
}

TEST_F(PopoverViewTest, RowsReadAsDrawnToAssistiveTechnologiesAndOfferDeleteNote)
{
    auto plain = addNote(QStringLiteral("Groceries"), 3 * 3600, NoteColor::blue);
    auto marked = addNote(QString(), 60, NoteColor::pink);
    marked->setClickThrough(true);
    marked->setPinned(true);
    m_store->save();
    PopoverView &view = open();
    // Set after opening, but before the names are read. A name contains the age of the note, which
    // has to be measured from start to give 1 minute and 3 hours.
    view.model().setClock([] { return Timestamp(start); });
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(part<QListView>(view, "notes"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->childCount(), 2);

    // At 60 seconds the marked note is newer than the other and so comes first, although it was
    // added last.
    QAccessibleInterface *first = list->child(0);
    QAccessibleInterface *second = list->child(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->role(), QAccessible::Button);
    // The name is put together from colour, title and date, with the badges at the end; the second
    // row has no badges and its name stops at the date.
    EXPECT_EQ(first->text(QAccessible::Name),
        QStringLiteral("Pink, Empty note, Edited 1 minute ago, Click-through, Pinned"));
    EXPECT_EQ(second->text(QAccessible::Name), QStringLiteral("Blue, Groceries, Edited 3 hours ago"));
    EXPECT_EQ(list->indexOfChild(second), 1);
    // Compares pointers: asking twice must give the same object, since a screen reader may hold on
    // to the one it got first.
    EXPECT_EQ(list->child(1), second) << "a row keeps its element";

    QAccessibleActionInterface *actions = second->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_EQ(actions->actionNames(),
        (QStringList {QAccessibleActionInterface::pressAction(), QStringLiteral("Delete Note")}));
    actions->doAction(QStringLiteral("Delete Note"));
    EXPECT_TRUE(plain->isDeleted());
    EXPECT_TRUE(item->isPopoverShown());
    // The object for the removed row can still be asked, and answers that it is no longer valid.
    EXPECT_FALSE(second->isValid()) << "the row is gone with its note";

    ASSERT_EQ(list->childCount(), 1);
    // With the other row gone, the marked note is the only child and is opened by the same action
    // a press would use.
    list->child(0)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(shownNotes, QList<QUuid> {marked->id()});
}

TEST_F(PopoverViewTest, ListFollowsTheStoreWhileOpen)
{
    auto note = addNote(QStringLiteral("Groceries"), 20);
    PopoverView &view = open();
    // The query stays in force for notes that arrive later: "Old notes" contains the letter and
    // joins the list, "Unrelated" does not.
    view.setQuery(QStringLiteral("o"));
    addNote(QStringLiteral("Old notes"), 10);
    addNote(QStringLiteral("Unrelated"), 5);
    EXPECT_EQ(titles(view), (QStringList {"Old notes", "Groceries"}));

    // An edit elsewhere moves the note up and redraws its row.
    QSignalSpy redrawn(&view.model(), &QAbstractItemModel::dataChanged);
    // Dated after start, and so newer than both notes, which were made before it. The edited note
    // therefore moves from the second row to the first.
    m_store->updateDocument(NoteDocument::fromPlainText(u"Groceries and more"), *note, ChangeOrigin::editor,
        Timestamp(start + 10));
    EXPECT_EQ(titles(view), (QStringList {"Groceries and more", "Old notes"}));
    EXPECT_GE(redrawn.count(), 1);

    // A deletion that comes in from the cloud has to change the list and the count just as one
    // made here does.
    m_store->trash(*note, ChangeOrigin::cloud, Timestamp(start + 20));
    EXPECT_EQ(titles(view), QStringList {"Old notes"});
    EXPECT_EQ(part<QToolButton>(view, "recentlyDeleted")->text(), QStringLiteral("Recently Deleted (1)"));
}

TEST_F(PopoverViewTest, BannersShowUnderTheirConditionsUpdateFirst)
{
    PopoverView &view = open();
    auto *update = part<PopoverBanner>(view, "updateBanner");
    auto *privacy = part<PopoverBanner>(view, "privacyBanner");
    EXPECT_FALSE(update->isVisible());
    EXPECT_FALSE(privacy->isVisible());

    m_updates->setUpdateIsWaiting(true);
    // With this both banners have their reason to show, so the order of the two can be checked.
    recordVisibleFinding();
    EXPECT_TRUE(update->isVisible());
    EXPECT_TRUE(privacy->isVisible());
    EXPECT_LT(update->y(), privacy->y());
    EXPECT_EQ(privacy->findChild<QLabel *>(QStringLiteral("bannerText"))->text(),
        QStringLiteral(
            "On this computer, notes can be seen when the whole screen is shared. Hide them first."));

    // Each condition of the privacy warning counts.
    m_settings->setHideFromScreenSharing(false);
    // The first condition: the warning is shown only while notes are meant to be hidden from
    // screen sharing.
    EXPECT_FALSE(privacy->isVisible());
    m_settings->setHideFromScreenSharing(true);
    m_settings->setPrivacyCheckSystemVersion(QStringLiteral("Another system"));
    // The second condition: a finding made on another system version does not count. Recording it
    // again brings the banner back.
    EXPECT_FALSE(privacy->isVisible());
    recordVisibleFinding();
    EXPECT_TRUE(privacy->isVisible());

    // "Hide All" hides the notes, and the warning goes with them.
    privacy->button()->click();
    // The banner's button changes the same setting as the hide/show row, so the icon's label
    // follows as well, and the popover stays open.
    EXPECT_TRUE(m_settings->notesHidden());
    EXPECT_FALSE(privacy->isVisible());
    EXPECT_EQ(item->currentLabel(), QStringLiteral("Lumivane, notes hidden"));
    EXPECT_TRUE(item->isPopoverShown());
}

TEST_F(PopoverViewTest, InstallClosesThePopoverAndAsksTheUpdater)
{
    // Stays null until configure() has the controller make its updater. The object then belongs to
    // the controller, and this pointer is used just to look at it.
    FakeSoftwareUpdater *updater = nullptr;
    UpdateController::Options options;
    options.signingKey = QStringLiteral("key");
    options.makeUpdater = [&updater](UpdaterDelegate &) {
        auto made = std::make_unique<FakeSoftwareUpdater>();
        updater = made.get();
        return made;
    };
    // Replaces the fixture's controller before open(), so that the view is built with the one that
    // has the fake updater.
    m_updates = std::make_unique<UpdateController>(options);
    m_updates->configure();
    ASSERT_TRUE(updater);
    m_updates->setUpdateIsWaiting(true);
    PopoverView &view = open();
    part<PopoverBanner>(view, "updateBanner")->button()->click();
    EXPECT_FALSE(item->isPopoverShown());
    EXPECT_EQ(updater->userChecks, 1);
}

TEST_F(PopoverViewTest, SwitchesActOnAllNotesAndShowTheirHotkeys)
{
    m_services.hotkeys.setShortcut(HotkeyShortcuts::toggleClickThrough, std::nullopt);
    auto note = addNote(QStringLiteral("Groceries"));
    // Set on this one note and not for all, so that the switch further down has to take single
    // notes into account.
    note->setClickThrough(true);
    m_store->save();
    PopoverView &view = open();

    auto *hint = part<QLabel>(view, "toggleNotesHint");
    EXPECT_EQ(hint->text(), QStringLiteral("Ctrl+Alt+H"));
    EXPECT_EQ(hint->accessibleName(), QStringLiteral("Hotkey Ctrl+Alt+H"));
    // The shortcut was removed before opening, and the label is hidden rather than left empty.
    EXPECT_FALSE(part<QLabel>(view, "toggleClickThroughHint")->isVisible()) << "no shortcut, no hint";
    EXPECT_EQ(part<QToolButton>(view, "newNote")->toolTip(), QStringLiteral("New Note (Ctrl+Alt+N)"));

    auto *hideAll = part<QPushButton>(view, "hideAll");
    EXPECT_EQ(hideAll->accessibleName(), QStringLiteral("Hide All Notes"));
    // One button works both ways, and its name tells what the next click will do.
    hideAll->click();
    EXPECT_TRUE(m_settings->notesHidden());
    EXPECT_EQ(hideAll->accessibleName(), QStringLiteral("Show All Notes"));
    EXPECT_TRUE(item->iconShowsNotesHidden());
    // The popover must stay although the notes disappear behind it.
    EXPECT_TRUE(item->isPopoverShown());
    // Hiding the note that had the keyboard must not leave the application without it.
    EXPECT_EQ(m_windowSystem.keyboardTakenBy, item->popover()->windowHandle());
    hideAll->click();
    EXPECT_FALSE(m_settings->notesHidden());

    // One note's own click-through shows as on; turning it off clears that note's too.
    auto *clickThrough = part<ToggleSwitch>(view, "clickThrough");
    EXPECT_TRUE(clickThrough->isChecked());
    clickThrough->click();
    EXPECT_FALSE(note->isClickThrough());
    EXPECT_FALSE(clickThrough->isChecked());
    EXPECT_EQ(item->currentLabel(), QStringLiteral("Lumivane"));
    // From off, the switch sets the setting for all notes; the click before it had to clear the
    // flag of the single note too, or the switch would have stayed on.
    clickThrough->click();
    EXPECT_TRUE(m_settings->clickThroughAll());
    EXPECT_EQ(item->currentLabel(), QStringLiteral("Lumivane, click-through on"));
}

TEST_F(PopoverViewTest, SharingSwitchSaysUnderItAndInItsTipThatX11CannotHideNotes)
{
    PopoverView &view = open();
    auto *caveat = part<QLabel>(view, "sharingCaveat");
    EXPECT_TRUE(caveat->isVisible());
    // This text is always visible under the switch, while the longer reason is in the tip alone.
    EXPECT_EQ(caveat->text(), QStringLiteral("Not possible on X11: hide all notes before you share."));
    const QString tip = part<ToggleSwitch>(view, "hideFromScreenSharing")->toolTip();
    EXPECT_TRUE(Qt::mightBeRichText(tip)) << "rich text wraps; plain text runs on in one line";
    EXPECT_TRUE(tip.contains(QLatin1String("X11 has no way to keep a window out of screen sharing")))
        << tip.toStdString();
}

// Tab reaches the list and the hide/show row; each shows that it has the keyboard.
TEST_F(PopoverViewTest, KeyboardFocusShowsOnTheListAndTheHideRow)
{
    addNote(QStringLiteral("Groceries"));
    PopoverView &view = open();
    // The casts give both entries one type, without which the braces could not be used as a range.
    for (QWidget *part : {static_cast<QWidget *>(this->part<QListView>(view, "notes")),
             static_cast<QWidget *>(this->part<QPushButton>(view, "hideAll"))}) {
        // The keyboard is in the search field after opening, so this is the look without focus.
        const QImage unfocused = part->grab().toImage();
        part->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(part->hasFocus()) << part->objectName().toStdString();
        EXPECT_NE(part->grab().toImage(), unfocused) << part->objectName().toStdString();
    }
}

TEST_F(PopoverViewTest, EveryTabStopShowsThatItHasTheKeyboardAndEveryTextReads)
{
    addNote(QStringLiteral("Groceries"));
    // A note without text adds a row with the substitute title, so that title is checked for
    // contrast too.
    addNote(QString());
    // Brings up the privacy banner, so that its button and text are part of the check.
    recordVisibleFinding();
    PopoverView &view = open();
    view.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.window()));
    // Gives the walk along the tab stops a known start, with focus that came by the keyboard, as a
    // Tab press would give it.
    part<QLineEdit>(view, "search")->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(invisibleTabStops(), QStringList {});
    // The hotkey hints recede on purpose, in the tertiary colour.
    const QStringList hints {
        HotkeyShortcuts::text(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_H)),
        HotkeyShortcuts::text(QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_T))};
    expectReadableTexts(view, {}, hints);
}

TEST_F(PopoverViewTest, AnOverflowingListScrollsUnderTheNotesThinScrollerAndKeepsItsWidth)
{
    // Enough rows that they do not fit in the list's height, which the check for scrolling relies
    // on.
    for (int i = 0; i < 12; ++i)
        addNote(QStringLiteral("Note %1").arg(i), i);
    PopoverView &view = open();
    auto *list = part<QListView>(view, "notes");
    const auto *scroller = list->findChild<OverlayScroller *>();
    ASSERT_TRUE(scroller);
    EXPECT_TRUE(scroller->isScrollable());
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    // The scroller lies over the rows and takes no width from them; a normal scroll bar with its
    // own space would make the viewport narrower than the list.
    EXPECT_EQ(list->viewport()->width(), list->width());
}

TEST_F(PopoverViewTest, OpeningOrCreatingWhileHiddenShowsNotesAndTheNormalIcon)
{
    auto note = addNote(QStringLiteral("Groceries"));
    m_settings->setNotesHidden(true);
    PopoverView &view = open();
    item->updateIcon();
    EXPECT_TRUE(item->iconShowsNotesHidden());
    // Goes to the viewport, since that is the widget in which a list view receives the mouse and
    // in whose coordinates visualRect() answers.
    QTest::mouseClick(part<QListView>(view, "notes")->viewport(), Qt::LeftButton, {},
        part<QListView>(view, "notes")->visualRect(view.model().index(0)).center());
    EXPECT_EQ(shownNotes, QList<QUuid> {note->id()});
    // Opening one note also ends the hiding, so the icon set to hidden before has to change back.
    EXPECT_FALSE(item->iconShowsNotesHidden());
    EXPECT_EQ(item->currentLabel(), QStringLiteral("Lumivane"));
    EXPECT_FALSE(item->isPopoverShown());

    m_settings->setNotesHidden(true);
    PopoverView &again = open();
    part<QToolButton>(again, "newNote")->click();
    // The new note joins the first one, and making it closes the popover just as opening one does.
    EXPECT_EQ(m_store->notes().size(), 2);
    EXPECT_FALSE(item->isPopoverShown());
}

TEST_F(PopoverViewTest, FooterReachesRecentlyDeletedSettingsAndQuit)
{
    addTrashedNote(QStringLiteral("Old"), start);
    PopoverView &view = open();
    part<QToolButton>(view, "recentlyDeleted")->click();
    ASSERT_TRUE(view.showingDeleted());
    RecentlyDeletedView *page = view.deletedPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rows().size(), 1);
    // On this page Escape goes back to the notes and leaves the popover open; on the main page, at
    // the end of this test, the same key closes it.
    press(page, Qt::Key_Escape);
    EXPECT_FALSE(view.showingDeleted());
    EXPECT_TRUE(item->isPopoverShown());
    EXPECT_EQ(view.focus(), PopoverView::Field::search);

    // The offscreen platform delivers no shortcuts to a popup: the keys are checked here, and
    // the end-to-end tests press them.
    QSignalSpy quit(&view, &PopoverView::quitRequested);
    auto *settings = part<QToolButton>(view, "settings");
    EXPECT_EQ(settings->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    settings->click();
    EXPECT_EQ(calls, QStringList {"openSettings"});
    auto *quitButton = part<QToolButton>(view, "quit");
    EXPECT_EQ(quitButton->shortcut(), QKeySequence(QKeySequence::Quit));
    quitButton->click();
    // The button is judged by the signal the view sends, which is caught here by the spy.
    EXPECT_EQ(quit.count(), 1);

    // Escape on the main page closes the popover.
    press(part<QLineEdit>(view, "search"), Qt::Key_Escape);
    EXPECT_FALSE(item->isPopoverShown());
}

} // namespace
