/*
 * Drives the import window through its real widgets while a fake bridge plays Gnote. A test fills
 * the bridge with note names, bodies or errors, opens the window, waits for the list to load, then
 * picks notes and presses Import; the results are read from the store, the recorded bridge calls
 * and the recorded alerts. Loading and importing finish through the event loop, so tests wait for
 * a phase or for the view to go. The bridge has to be filled before the window opens or reloads,
 * and a view must not be used after an import that succeeded.
 */
#include "NotesAppSyncFixture.h"
#include "QtPrinters.h"
#include "notesapp/GnoteNoteXml.h"
#include "notesapp/NotesAppImportView.h"
#include "notesapp/NotesAppImportWindowController.h"
#include "support/Waits.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

using Phase = NotesAppImportView::Phase;

// The import window over the fake bridge, holding `count` notes named "Note 1", ...
class ImportViewTest : public NotesAppSyncTest {
protected:
    // Adds to what the bridge already holds. Ids run from "id1", and each body is just its name,
    // so an imported note's title tells which one it was.
    void offerNotes(int count)
    {
        for (int i = 1; i <= count; ++i) {
            const QString id = QStringLiteral("id%1").arg(i);
            const QString name = QStringLiteral("Note %1").arg(i);
            bridge->notes.append({id, name});
            bridge->bodies.insert(id, GnoteNoteXml::write(name, NoteDocument::fromPlainText(name), {}));
        }
    }

    // Gives a view that has finished loading, whether it loaded or failed. The reference is good
    // only until the window closes; after that, call this again for the new view.
    NotesAppImportView &openWindow()
    {
        sync->showImportWindow();
        NotesAppImportView *view = sync->importWindow()->view();
        // ASSERT_TRUE would not compile here, since it returns without a value and this method has
        // to return a view.
        EXPECT_TRUE(view);
        EXPECT_TRUE(QTest::qWaitFor([view] { return view->phase().kind != Phase::Kind::loading; }, 60000));
        return *view;
    }

    // The texts the list widget shows, in row order, rather than the notes the view holds.
    QStringList rows(const NotesAppImportView &view) const
    {
        QStringList texts;
        for (int row = 0; row < view.list()->count(); ++row)
            texts.append(view.list()->item(row)->text());
        return texts;
    }

    // A finished import closes the window, which lets the view go.
    void importAndWait(NotesAppImportView &view)
    {
        // The guard is set before the click because the view may be gone by the time the wait
        // looks at it; it then reads as null. The wait ends on success, when the view goes, and
        // also on failure, when the view stays and stops importing. Callers have to check which of
        // the two happened.
        const QPointer<NotesAppImportView> watched(&view);
        view.importButton()->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !watched || !watched->isImporting(); }, 60000));
    }

    QDialog *window() const { return sync->importWindow()->window(); }
};

TEST_F(ImportViewTest, ListsTheNotesAndImportsThePickedOne)
{
    // The second note has no name, so the list must fall back to "Untitled note". Only its body is
    // supplied, because it is the one that gets imported.
    bridge->notes = {{QStringLiteral("a"), QStringLiteral("Shopping")}, {QStringLiteral("b"), QString()}};
    bridge->bodies.insert(QStringLiteral("b"),
        GnoteNoteXml::write(
            QStringLiteral("Nameless"), NoteDocument::fromPlainText(u"Nameless\n- one\n- two"), {}));
    NotesAppImportView &view = openWindow();
    EXPECT_EQ(window()->windowTitle(), QStringLiteral("Import from Gnote"));
    EXPECT_EQ(window()->size(), QSize(420, 460));
    EXPECT_TRUE(window()->isVisible());
    EXPECT_EQ(bridge->calls.last().limit, 200);
    EXPECT_EQ(rows(view), (QStringList {QStringLiteral("Shopping"), QStringLiteral("Untitled note")}));
    EXPECT_EQ(view.searchField()->accessibleName(), QStringLiteral("Search Gnote"));
    EXPECT_EQ(view.list()->accessibleName(), QStringLiteral("Gnote"));
    // Nothing is selected yet, so there is nothing to import.
    EXPECT_FALSE(view.importButton()->isEnabled());
    EXPECT_EQ(view.importButton()->text(), QStringLiteral("Import"));

    // Selected through the widget as a user would, to show that a row maps back to the right note
    // id.
    view.list()->item(1)->setSelected(true);
    EXPECT_EQ(view.selection(), QSet<QString> {QStringLiteral("b")});
    EXPECT_TRUE(view.importButton()->isEnabled());
    importAndWait(view);
    ASSERT_EQ(store->notes().size(), 1);
    // The title comes from the body, not from the empty name in the list. "- one" and "- two"
    // became list items, so their markers are not part of the plain text.
    EXPECT_EQ(store->notes()[0]->plainText(), QStringLiteral("Nameless\none\ntwo"));
    // A finished import closes the window and drops its view.
    EXPECT_FALSE(window()->isVisible());
    // The dialog outlives its view, which may go only once the event loop has run.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !sync->importWindow()->view(); }, 60000));
}

TEST_F(ImportViewTest, SearchIgnoresBlanksCaseAndAccents)
{
    bridge->notes = {{QStringLiteral("1"), QStringLiteral("Caf\u00e9 menu")},
        {QStringLiteral("2"), QStringLiteral("Cafeteria")}, {QStringLiteral("3"), QStringLiteral("Garden")}};
    NotesAppImportView &view = openWindow();
    // A query of blanks filters nothing. " CAFE " is trimmed and finds both names, with and
    // without the accent, while "café m" reaches past the word and leaves just the first. The last
    // query matches nothing, and the checks after the loop depend on it coming last.
    const std::pair<QString, QStringList> cases[] = {
        {QStringLiteral("   "),
            {QStringLiteral("Caf\u00e9 menu"), QStringLiteral("Cafeteria"), QStringLiteral("Garden")}},
        {QStringLiteral(" CAFE "), {QStringLiteral("Caf\u00e9 menu"), QStringLiteral("Cafeteria")}},
        {QStringLiteral("caf\u00e9 m"), {QStringLiteral("Caf\u00e9 menu")}},
        {QStringLiteral("nothing"), {}},
    };
    for (const auto &[query, expected] : cases) {
        view.searchField()->setText(query);
        QStringList names;
        for (const NotesAppNoteSummary &note : view.filteredNotes())
            names.append(note.name);
        EXPECT_EQ(names, expected) << query.toStdString();
    }
    // Nothing listed: the empty text, and no Select All.
    EXPECT_TRUE(view.emptyLabel()->isVisibleTo(&view));
    EXPECT_EQ(view.emptyLabel()->text(), QStringLiteral("No notes found"));
    EXPECT_FALSE(view.selectAllButton()->isVisibleTo(&view));
}

TEST_F(ImportViewTest, OnlySelectedNotesTheSearchShowsAreImported)
{
    offerNotes(12);
    NotesAppImportView &view = openWindow();
    // Of these three, "Note 1" and "Note 11" contain the text searched for below, and "Note 2"
    // does not.
    view.setSelection({QStringLiteral("id1"), QStringLiteral("id2"), QStringLiteral("id11")});
    // The label counts the selection from two notes up; a single note gives plain "Import".
    EXPECT_EQ(view.importButton()->text(), QStringLiteral("Import 3 Notes"));
    view.searchField()->setText(QStringLiteral("Note 1"));
    // "Note 1" matches 1, 10, 11 and 12.
    EXPECT_EQ(rows(view).size(), 4);
    // Selected notes the search hides stay selected.
    EXPECT_EQ(view.selection().size(), 3);
    importAndWait(view);
    QStringList imported;
    for (const auto &note : store->notes())
        imported.append(note->title());
    // Sorted because the order of notes in the store is not what is tested.
    imported.sort();
    EXPECT_EQ(imported, (QStringList {QStringLiteral("Note 1"), QStringLiteral("Note 11")}));
}

TEST_F(ImportViewTest, SelectAllTakesExactlyWhatIsListed)
{
    offerNotes(12);
    NotesAppImportView &view = openWindow();
    // Select All must replace this selection and not add to it: the search hides id2, so it has to
    // be gone afterwards.
    view.setSelection({QStringLiteral("id2")});
    view.searchField()->setText(QStringLiteral("Note 1"));
    ASSERT_TRUE(view.selectAllButton()->isVisibleTo(&view));
    view.selectAllButton()->click();
    EXPECT_EQ(view.selection(),
        (QSet<QString> {
            QStringLiteral("id1"), QStringLiteral("id10"), QStringLiteral("id11"), QStringLiteral("id12")}));
    // The rows in the widget must agree with the ids held by the view.
    EXPECT_EQ(view.list()->selectedItems().size(), 4);

    // Ctrl+A outside the search field does the same.
    view.searchField()->clear();
    // Shortcuts reach only the active window, so the key press below would be lost without this.
    QApplication::setActiveWindow(window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window(), generousWaitMs));
    // In the search field Ctrl+A would select the typed text instead.
    view.list()->setFocus();
    QTest::keyClick(view.list(), Qt::Key_A, Qt::ControlModifier);
    // A button's shortcut presses it visibly first.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.selection().size() == 12; }, 60000));
}

// Ten notes go through without a question and eleven do not, so both sides of the limit are tried.
TEST_F(ImportViewTest, MoreThanTenNotesAskFirst)
{
    offerNotes(11);
    NotesAppImportView &view = openWindow();
    QSet<QString> ten;
    for (int i = 1; i <= 10; ++i)
        ten.insert(QStringLiteral("id%1").arg(i));
    view.setSelection(ten);
    importAndWait(view);
    EXPECT_TRUE(alerts.presented.isEmpty());
    EXPECT_EQ(store->notes().size(), 10);

    // The first import closed the window, so this is a new view with a freshly loaded list.
    NotesAppImportView &again = openWindow();
    again.selectAll();
    EXPECT_EQ(again.importButton()->text(), QStringLiteral("Import 11 Notes"));
    // The answer is the index of the button pressed: 1 is "Cancel" and 0 is "Import 11 Notes".
    alerts.answers = {1};
    again.importButton()->click();
    ASSERT_EQ(alerts.presented.size(), 1);
    const Alert &confirmation = alerts.presented[0];
    EXPECT_EQ(confirmation.messageText, QStringLiteral("Import 11 notes?"));
    EXPECT_EQ(confirmation.informativeText,
        QStringLiteral(
            "Each one becomes its own floating note on your screen. You can collapse, hide or delete them "
            "afterwards."));
    EXPECT_EQ(
        confirmation.buttons, (QStringList {QStringLiteral("Import 11 Notes"), QStringLiteral("Cancel")}));
    // Escape and the close button answer "Cancel", the last button.
    EXPECT_FALSE(confirmation.cancelButton);
    EXPECT_FALSE(again.isImporting());
    // Still the ten from the first import: cancelling happens before any body is fetched.
    EXPECT_EQ(callsOf("noteBody"), 10);

    alerts.answers = {0};
    importAndWait(again);
    // Ten from before plus eleven now, as notes that were imported earlier are copied again.
    EXPECT_EQ(store->notes().size(), 21);
}

TEST_F(ImportViewTest, AFailedNoteShowsTheErrorAndTryAgainKeepsTheSelection)
{
    offerNotes(4);
    // The second of four notes fails, so there is one note before it and two after it.
    bridge->bodyErrors.insert(QStringLiteral("id2"), NotesAppError::timedOut());
    NotesAppImportView &view = openWindow();
    view.selectAll();
    importAndWait(view);
    EXPECT_EQ(view.phase(), Phase::failed(NotesAppError::timedOut()));
    EXPECT_EQ(view.failureLabel()->text(), NotesAppError::timedOut().message());
    EXPECT_TRUE(window()->isVisible());
    // id1 was imported and stays, id2 failed, and id3 and id4 were not asked for. Notes are
    // fetched one after another and the first error ends the run.
    EXPECT_EQ(store->notes().size(), 1);
    EXPECT_EQ(callsOf("noteBody"), 2);

    bridge->bodyErrors.clear();
    // This loads the list again and does not resume the import. The selection has to outlast the
    // reload, both as ids and as selected rows.
    view.tryAgainButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.phase().kind == Phase::Kind::loaded; }, 60000));
    EXPECT_EQ(view.selection().size(), 4);
    EXPECT_EQ(view.list()->selectedItems().size(), 4);
    // Each import is a copy: the first note is copied a second time.
    importAndWait(view);
    EXPECT_EQ(store->notes().size(), 5);
}

TEST_F(ImportViewTest, ALoadThatFailsOffersTryAgain)
{
    bridge->listError = NotesAppError::notesUnavailable();
    NotesAppImportView &view = openWindow();
    EXPECT_EQ(view.phase(), Phase::failed(NotesAppError::notesUnavailable()));
    EXPECT_EQ(view.failureLabel()->text(), QStringLiteral("Gnote could not be reached."));
    EXPECT_TRUE(view.tryAgainButton()->isVisibleTo(&view));

    // The error has to be gone before the button is pressed, or the second load would fail as
    // well. The note is added only now, so its row proves that the list was fetched again.
    bridge->listError.reset();
    offerNotes(1);
    view.tryAgainButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.phase().kind == Phase::Kind::loaded; }, 60000));
    EXPECT_EQ(rows(view), QStringList {QStringLiteral("Note 1")});
}

TEST_F(ImportViewTest, ClosingWhileLoadingDropsTheAnswerAndOpeningLoadsAnew)
{
    offerNotes(2);
    // Keeps the bridge from answering, so the window can be closed while its request is still
    // open.
    bridge->holdAnswers = true;
    sync->showImportWindow();
    QPointer<NotesAppImportView> first = sync->importWindow()->view();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->phase().kind, Phase::Kind::loading);
    QTest::keyClick(window(), Qt::Key_Escape);
    EXPECT_FALSE(window()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first; }, 60000));
    // The answer arrives after its view is gone, so whatever receives it must not touch that view.
    bridge->releaseAnswers();

    bridge->holdAnswers = false;
    NotesAppImportView &second = openWindow();
    // One call for each opening: the late answer is not reused for the second window.
    EXPECT_EQ(callsOf("recentNotes"), 2);
    EXPECT_EQ(rows(second).size(), 2);
    EXPECT_TRUE(second.selection().isEmpty());

    second.cancelButton()->click();
    EXPECT_FALSE(window()->isVisible());
}

} // namespace
