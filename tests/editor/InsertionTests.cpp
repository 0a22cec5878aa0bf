/*
 * Drives the note view through the ways text and blocks can enter it: keys, input method,
 * clipboard, context menu, drop and direct calls. The tests load blocks, place the selection, act,
 * and read the result back as a document or as lines. Many also count undo steps and changes,
 * because one user action must stay one step even when it needs further fixes to the blocks. The
 * view and the change counter belong to the fixture and are used again by each load.
 */
#include "NoteTextViewFixture.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextBlock>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

const Timestamp due(1.75e9);

// The result is a bare pointer that needs an owner: the clipboard takes over what setMimeData
// gets, and drop deletes what it is handed.
QMimeData *textData(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    return data;
}

// Drags data from another application onto the viewport and drops it at a text position.
void drop(NoteTextView &view, QMimeData *data, int position)
{
    QTextCursor at(view.document());
    at.setPosition(position);
    // Drop events carry a point in the viewport, not a text position, so the position is turned
    // into the middle of the caret's rectangle there.
    const QPoint point = view.cursorRect(at).center();
    // The enter event comes first, as in a real drag, where the target sees the data before it is
    // dropped.
    QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &enter);
    QDropEvent event(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &event);
    // The events only borrow the data. sendEvent returns once the event is handled, so nothing
    // needs it any more.
    delete data;
}

void commitInputMethodText(NoteTextView &view, const QString &text)
{
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&view, &event);
}

TEST_F(NoteTextViewTest, EveryWayInIsOneUndoStepWithTheNormalisersFixes)
{
    struct Path {
        const char *name;
        std::function<void()> act;
    };
    // Each path splits a checked item with a due date: the fix gives the second half a fresh id.
    const Path paths[] = {
        {"Return", [this] { key(Qt::Key_Return); }},
        {"input-method commit", [this] { commitInputMethodText(*view, "x\ny"); }},
        {"paste",
            [this] {
                QApplication::clipboard()->setMimeData(textData("x\ny"));
                key(Qt::Key_V, Qt::ControlModifier);
            }},
        {"paste from the context menu",
            [this] {
                QApplication::clipboard()->setMimeData(textData("x\ny"));
                // createContextMenu gives the menu to its caller, so the unique_ptr frees it after
                // the action has run.
                std::unique_ptr<QMenu> menu(view->createContextMenu({}));
                menu->findChild<QAction *>("edit-paste")->trigger();
            }},
        {"drop", [this] { drop(*view, textData("x\ny"), 2); }},
        {"command",
            [this] {
                view->insertBlocks({paragraph("x"), paragraph("y")});
            }},
    };
    const Block item = block(BlockKind::checklist, {run("abcd")}, true, due, "R1");
    for (const Path &path : paths) {
        load({item, paragraph("tail")});
        const NoteDocument before = document();
        // The caret goes between b and c of "abcd".
        select(2, 2);
        path.act();
        const NoteDocument after = document();
        EXPECT_EQ(undoSteps(), 1) << path.name;
        EXPECT_EQ(changes, 1) << path.name;
        // Each path brings exactly one break: Return leaves "ab" and "cd", the others "abx" and
        // "ycd". With the tail that makes three blocks.
        ASSERT_EQ(after.blocks.size(), 3) << path.name;
        EXPECT_EQ(after.blocks[0].id, item.id) << path.name;
        EXPECT_NE(after.blocks[1].id, item.id) << path.name;
        EXPECT_FALSE(after.blocks[1].isChecked || after.blocks[1].dueDate) << path.name;

        // Undo and redo are held to the whole document, not just its text, so the fixes to the
        // second half must go and come back with the break.
        view->undo();
        EXPECT_EQ(document(), before) << path.name;
        view->redo();
        EXPECT_EQ(document(), after) << path.name;
    }
}

TEST_F(NoteTextViewTest, DeletingBetweenTwoEmptyListLinesIsOneStep)
{
    load({block(BlockKind::bullet, {}), block(BlockKind::bullet, {})});
    const NoteDocument before = document();
    select(0, 0);
    // Deletes the one break between the two lines. The line left over also turns from a bullet
    // into a paragraph, and both effects must share one undo step.
    key(Qt::Key_Delete);
    ASSERT_EQ(document().blocks.size(), 1);
    EXPECT_EQ(document().blocks[0].kind, BlockKind::paragraph);
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(changes, 1);
    view->undo();
    EXPECT_EQ(document(), before);
    // The undo itself counts as the second change.
    EXPECT_EQ(changes, 2);
}

TEST_F(NoteTextViewTest, TypingAndDeletingRunOnInOneStepUntilTheCaretMoves)
{
    load({paragraph("")});
    QTest::keyClicks(view.get(), "abc");
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines(), QStringList {"a"});
    EXPECT_EQ(undoSteps(), 2) << "the typing, then the deleting";
    // Moving the caret ends the run of deletions, so the x typed next opens a third step instead
    // of joining an earlier one.
    key(Qt::Key_Left);
    QTest::keyClicks(view.get(), "x");
    EXPECT_EQ(undoSteps(), 3);
    // The steps come off in reverse: the x, then both deletions together, then the three typed
    // letters together.
    view->undo();
    EXPECT_EQ(lines(), QStringList {"a"});
    view->undo();
    EXPECT_EQ(lines(), QStringList {"abc"});
    view->undo();
    EXPECT_EQ(lines(), QStringList {""});
}

TEST_F(NoteTextViewTest, ReturnWithShiftOrOnTheKeypadBreaksTheParagraph)
{
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_Return, Qt::ShiftModifier},
        {Qt::Key_Enter, Qt::KeypadModifier},
        {Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier},
    };
    for (const auto &[pressed, modifiers] : keys) {
        load({paragraph("ab")});
        select(1, 1);
        key(pressed, modifiers);
        EXPECT_EQ(lines(), (QStringList {"a", "b"})) << modifiers.toInt();
    }
}

TEST_F(NoteTextViewTest, OnlyRealParagraphBreaksEndAParagraph)
{
    // Qt's text documents use U+FDD0 and U+FDD1 internally as frame markers, and its plain-text
    // conversion turns them into line breaks. A note may hold them as ordinary characters, so
    // reading it back must not split there.
    const QString markers = QString::fromUtf16(u"a\uFDD0b\uFDD1");
    const QList<Block> stored = {paragraph(markers), paragraph("c")};
    load(stored);
    EXPECT_EQ(document(), documentOf(stored));
    EXPECT_EQ(view->document()->blockCount(), 2);

    // Typed next to them and committed, they stay what they were.
    select(4, 4);
    // Position 4 is the end of the first paragraph's four characters, right behind U+FDD1.
    key(Qt::Key_X);
    EXPECT_EQ(lines(), (QStringList {markers + "x", "c"}));

    // Coming in as text, the same: LF, CR, CRLF and U+2029 break, other line breaks are spaces.
    load({paragraph("")});
    // Traced through: U+2028 becomes the space after U+FDD0, CRLF is one break and not two, CR,
    // U+2029 and LF break before 2's successors 3, 4 and 5, and the vertical tab becomes the space
    // in "5 6".
    view->insertText(
        QString::fromUtf16(u"1\uFDD0\u2028\r\n2\r3\u20294\n5\u000B6"), NoteTextView::InsertionSource::paste);
    EXPECT_EQ(lines(), (QStringList {QString::fromUtf16(u"1\uFDD0 "), "2", "3", "4", "5 6"}));

    // Copied and pasted back, too.
    view->selectAll();
    // The paste replaces the whole selection with its own copy, so a break lost or added in either
    // direction would show in the lines.
    view->copy();
    view->paste();
    EXPECT_EQ(lines(), (QStringList {QString::fromUtf16(u"1\uFDD0 "), "2", "3", "4", "5 6"}));
}

TEST_F(NoteTextViewTest, PasteAndDropBringPlainTextOnly)
{
    // Holds an image and HTML but no plain text. Each use needs a new object, because the
    // clipboard and drop both dispose of theirs.
    const auto richData = [] {
        auto *data = new QMimeData;
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        data->setImageData(image);
        data->setHtml("<p><b>x</b><img src=\"data:image/png;base64,AAAA\">y</p>");
        return data;
    };
    load({block(BlockKind::paragraph, {run("ab", 1)})});
    select(1, 1);
    QApplication::clipboard()->setMimeData(richData());
    view->paste();
    EXPECT_EQ(lines(), QStringList {"ab"}) << "nothing without plain text";
    EXPECT_EQ(undoSteps(), 0);
    drop(*view, richData(), 1);
    EXPECT_EQ(lines(), QStringList {"ab"});

    QMimeData *both = richData();
    // U+FFFC is the character Qt puts where an embedded object stands. It must not get into the
    // note: this text arrives as "xy", and the dropped one below as "z", with a space between it
    // and the word it lands before.
    both->setText(QString::fromUtf16(u"x\uFFFCy"));
    QApplication::clipboard()->setMimeData(both);
    view->paste();
    drop(*view, textData(QString::fromUtf16(u"\uFFFCz")), 0);
    EXPECT_EQ(lines(), QStringList {"z axyb"});
    EXPECT_EQ(document().blocks[0].runs, (QList<TextRun> {run("z "), run("a", 1), run("xy"), run("b", 1)}))
        << "plain text, in no style of the rich text nor of the text around it";
}

TEST_F(NoteTextViewTest, DroppedTextTurnsListLinesIntoItemsAsAPasteDoes)
{
    load({paragraph("")});
    drop(*view, textData("- one\n[ ] two\n1. three\nfour"), 0);
    const NoteDocument dropped = document();
    ASSERT_EQ(lines(), (QStringList {"one", "two", "three", "four"}));
    // The prefix decides the kind and is taken off the text; "four" has none and stays a
    // paragraph.
    const QList<BlockKind> kinds {
        BlockKind::bullet, BlockKind::checklist, BlockKind::numbered, BlockKind::paragraph};
    for (qsizetype i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(dropped.blocks[i].kind, kinds[i]) << i;
    EXPECT_EQ(undoSteps(), 1);
}

TEST_F(NoteTextViewTest, BlocksInsertedIntoAParagraphJoinItButAnEmptyLineTakesTheFirstBlock)
{
    const Block item = block(BlockKind::checklist, {run("abcd")}, true, due, "R1");
    const Block bullet = block(BlockKind::bullet, {run("X")}, false, std::nullopt, "R2");
    const Block numbered = block(BlockKind::numbered, {run("Y")});

    load({item});
    select(2, 2);
    // The caret splits "abcd", so X joins "ab" and "cd" follows Y. The first line keeps the
    // attributes of the item it was, and the second takes the kind of the last inserted block.
    view->insertBlocks({bullet, numbered});
    NoteDocument result = document();
    ASSERT_EQ(lines(), (QStringList {"abX", "Ycd"}));
    EXPECT_EQ(result.blocks[0], BlockAttribute::of(item).block({run("abX")}));
    EXPECT_EQ(result.blocks[1].kind, BlockKind::numbered);
    EXPECT_NE(result.blocks[1].id, numbered.id) << "inserted blocks are copies";
    // The caret ends up behind Y: "abX" takes positions 0 to 2, the break is 3 and Y is 4.
    EXPECT_EQ(view->textCursor().position(), 5);

    load({paragraph("p"), block(BlockKind::checklist, {}), paragraph("q")});
    const QUuid emptyLine = document().blocks[1].id;
    // "p" and its break take positions 0 and 1, so 2 is the empty checklist line.
    select(2, 2);
    // With no text to join, the bullet takes the line over, kind included. The empty paragraph at
    // the end stands for a break, behind which the old checklist line continues.
    view->insertBlocks({bullet, paragraph("")});
    result = document();
    ASSERT_EQ(lines(), (QStringList {"p", "X", "", "q"}));
    EXPECT_EQ(result.blocks[1].kind, BlockKind::bullet);
    EXPECT_NE(result.blocks[1].id, bullet.id);
    EXPECT_FALSE(result.blocks[1].reminderID) << "a copy is never linked to the original's reminder";
    EXPECT_EQ(result.blocks[2].id, emptyLine) << "the line the blocks went into goes on after them";
    EXPECT_EQ(result.blocks[2].kind, BlockKind::checklist);
    EXPECT_EQ(undoSteps(), 1);

    view->insertBlocks({paragraph("")});
    EXPECT_EQ(undoSteps(), 1) << "an empty block inserts nothing";
}

TEST_F(NoteTextViewTest, UndoAndRedoFromEveryMenuAndKeyTakeTheSamePath)
{
    const Block item = block(BlockKind::checklist, {run("item")});
    Block ticked = item;
    ticked.isChecked = true;
    // Builds a new menu for each use, after the edits before it, so its actions belong to the
    // view's present state.
    const auto viaMenu = [this](const char *name) {
        std::unique_ptr<QMenu> menu(view->createContextMenu({}));
        menu->findChild<QAction *>(name)->trigger();
    };
    const std::pair<std::function<void()>, std::function<void()>> ways[] = {
        {[&] { key(Qt::Key_Z, Qt::ControlModifier); },
            [&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }},
        {[&] { viaMenu("edit-undo"); }, [&] { viaMenu("edit-redo"); }},
        {[&] { view->undo(); }, [&] { view->redo(); }},
    };
    const Block above = paragraph("a");
    for (const auto &[undo, redo] : ways) {
        load({above, item});
        // The tick comes from outside and is no step of the user's, so the undo below has to leave
        // it alone.
        ASSERT_TRUE(view->applyExternalDocument(documentOf({above, ticked})));
        // "a" is position 0, its break 1 and "item" 2 to 5, so the selection covers the break and
        // the whole second line, and Delete leaves one block.
        select(1, 6);
        key(Qt::Key_Delete);
        const NoteDocument deleted = document();
        undo();
        // Undo must lead to the ticked item, not to the one first loaded. value(1) gives a default
        // block if the second is missing, so a failure is reported without reading past the end.
        EXPECT_EQ(document().blocks.value(1), ticked);
        redo();
        EXPECT_EQ(document(), deleted);
        // The deletion, the undo and the redo; the outside update is not counted.
        EXPECT_EQ(changes, 3);
    }
}

} // namespace
