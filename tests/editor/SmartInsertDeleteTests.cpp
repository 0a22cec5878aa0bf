/*
 * Checks that deleting, cutting and pasting whole words leaves single spaces between the words
 * that remain. Two table tests ask the rules directly for a range or a pair of spaces, without a
 * view. The last test drives the same rules through a live note view and the clipboard. Its steps
 * build on the text and clipboard left by the step before, so their order and positions hang
 * together.
 */
#include "NoteTextViewFixture.h"
#include "editor/SmartInsertDelete.h"

#include <QApplication>
#include <QClipboard>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

TEST(SmartInsertDelete, DeletingWholeWordsTakesOneSpaceAlong)
{
    struct Case {
        const char *text;
        TextRange selection;
        TextRange deleted;
    };
    // Ranges are {start, length}. The space after the word is preferred: {2, 4} in "a word here"
    // grows to {2, 5}. Where none follows, as before a comma or at the end, the one in front goes
    // instead, so {4, 4} in "end word" becomes {3, 5}.
    const Case cases[] = {
        {"a word here", {2, 4}, {2, 5}},
        {"word here", {0, 4}, {0, 5}},
        {"end word", {4, 4}, {3, 5}},
        {"end word.", {4, 4}, {3, 5}},
        {"a word, here", {2, 4}, {1, 5}},
        {"(word here)", {1, 4}, {1, 5}},
        {"two words here", {0, 9}, {0, 10}},
        {"word", {0, 4}, {0, 4}},
        // Not whole words, or no space beside them: nothing more.
        {"a word here", {3, 2}, {3, 2}},
        {"a word here", {1, 5}, {1, 5}},
        {"a,word;here", {2, 4}, {2, 4}},
        {"a word here", {2, 0}, {2, 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SmartInsertDelete::deletionRange(c.text, c.selection), c.deleted) << c.text;
}

TEST(SmartInsertDelete, AWordInsertedBesideAWordIsSpacedApart)
{
    using Spaces = SmartInsertDelete::Spaces;
    struct Case {
        const char *text;
        int position;
        const char *inserted;
        Spaces spaces;
    };
    // The two flags ask for a space before and after the inserted text. Position 6 in "hello
    // world" already has a space on its left, so "big" needs one on its right alone; position 5 is
    // the mirror case.
    const Case cases[] = {
        {"hello world", 6, "big", {false, true}},
        {"hello world", 5, "big", {true, false}},
        {"hello", 5, "big", {true, false}},
        {"world", 0, "big", {false, true}},
        {"(world)", 1, "big", {false, true}},
        {"word.", 4, "big", {true, false}},
        // Inside a word, next to spaces or punctuation, or with spaces or punctuation of its own.
        {"hello", 3, "big", {}},
        {"a  b", 2, "big", {}},
        {"hello world", 5, " big", {false, false}},
        {"hello world", 6, "big.", {false, false}},
        {"hello", 5, "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SmartInsertDelete::insertionSpaces(c.text, c.position, c.inserted), c.spaces)
            << c.text << " at " << c.position;
}

TEST_F(NoteTextViewTest, DeletingAndPastingWordsKeepsSingleSpaces)
{
    load({paragraph("one two three")});
    select(4, 7);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines(), QStringList {"one three"});
    EXPECT_EQ(undoSteps(), 1);

    // Cut and paste a word back between two others.
    select(4, 9);
    // No space follows "three", so the cut removes the one before it, yet the clipboard gets the
    // bare word.
    view->cut();
    EXPECT_EQ(lines(), QStringList {"one"});
    EXPECT_EQ(QApplication::clipboard()->text(), "three");
    select(0, 0);
    view->paste();
    EXPECT_EQ(lines(), QStringList {"three one"});
    // The caret lands after the added space: five letters and one space make 6.
    EXPECT_EQ(view->textCursor().position(), 6);
    select(5, 5);
    key(Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(lines(), QStringList {"three three one"});

    // Typing over a word replaces exactly the word.
    select(6, 11);
    QTest::keyClicks(view.get(), "x");
    EXPECT_EQ(lines(), QStringList {"three x one"});
    // Pasting into the middle of a word, or several lines, adds nothing.
    QApplication::clipboard()->setText("ab");
    select(1, 1);
    view->paste();
    QApplication::clipboard()->setText("c\nd");
    // Position 11 lies between the "o" and "n" of "one", because "ab" has just made the first word
    // two characters longer.
    select(11, 11);
    view->paste();
    EXPECT_EQ(lines(), (QStringList {"tabhree x oc", "dne"}));
}

} // namespace
