/*
 * Drives the editor's commands by keys, by the format methods and by menu actions. The tests load
 * blocks, set a selection by character position, where a paragraph break counts as one character,
 * and read the document back. Counts of undo steps and change reports show that a command is one
 * step, or nothing when it has no target. Run styles are numbers that add up: 1 is bold, 2 italic
 * and 4 strikethrough.
 */
#include "NoteTextViewFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

const Timestamp due(1.75e9);

class CommandTest : public NoteTextViewTest {
protected:
    void SetUp() override
    {
        NoteTextViewTest::SetUp();
        view->show();
        view->setFocus();
    }
    QList<BlockKind> kinds() const
    {
        QList<BlockKind> result;
        for (const Block &b : document().blocks)
            result.append(b.kind);
        return result;
    }
    QList<bool> ticks() const
    {
        QList<bool> result;
        for (const Block &b : document().blocks)
            result.append(b.isChecked);
        return result;
    }
    // A separator is written as a dash, so that its place in the menu is compared as well.
    static QStringList titles(const QMenu &menu)
    {
        QStringList result;
        for (const QAction *action : menu.actions())
            result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }
    // Gives the middle of a block's line, where a context menu is opened. The rectangle is
    // dereferenced unchecked, so the block must exist and be laid out.
    QPoint pointIn(int blockNumber) const
    {
        const ParagraphInfo p = view->paragraph(view->document()->findBlockByNumber(blockNumber));
        return view->lineFragmentRect(p)->center().toPoint();
    }
};

TEST_F(CommandTest, InlineStylesToggleOnSelectionsAndForTyping)
{
    load({paragraph("ab")});
    // With no selection Ctrl+B only sets the style for typing, so x comes in bold. The second
    // Ctrl+B ends that, and the plain y joins the plain b after it into one run.
    select(1, 1);
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(changes, 0) << "nothing visible changes at a caret";
    key(Qt::Key_X);
    key(Qt::Key_B, Qt::ControlModifier);
    key(Qt::Key_Y);
    EXPECT_EQ(document().blocks[0].runs, (QList<TextRun> {run("a"), run("x", 1), run("yb")}));

    // Bold is on for a and c but not for b, so the first press adds it to the whole selection: a
    // and b merge as style 1, and c keeps 3. The second press finds bold everywhere and takes 1
    // away, which leaves 0 and 2.
    load({block(BlockKind::paragraph, {run("a", 1), run("b"), run("c", 3)})});
    select(0, 3);
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(document().blocks[0].runs, (QList<TextRun> {run("ab", 1), run("c", 3)}))
        << "some bold: all bold";
    key(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(document().blocks[0].runs, (QList<TextRun> {run("ab"), run("c", 2)})) << "all bold: none";
    // Strikethrough adds 4 to each run and leaves italic alone: 0 becomes 4 and 2 becomes 6.
    key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document().blocks[0].runs, (QList<TextRun> {run("ab", 4), run("c", 6)}));
    EXPECT_EQ(undoSteps(), 3);

    // Only Ctrl and Ctrl+Shift make commands; Caps Lock (an upper-case letter) does not matter.
    const std::pair<Qt::KeyboardModifiers, bool> keys[]
        = {{Qt::ControlModifier | Qt::AltModifier, false}, {Qt::ControlModifier | Qt::MetaModifier, false},
            {Qt::NoModifier, false}, {Qt::ControlModifier | Qt::KeypadModifier, true}};
    for (const auto &[modifiers, handled] : keys) {
        // The return value tells whether the editor took the key as a command. The keypad modifier
        // is ignored, while Alt or Meta next to Ctrl rules the command out.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_B, modifiers, QStringLiteral("B"));
        EXPECT_EQ(view->handleKeyEquivalent(&press), handled) << modifiers.toInt();
    }
}

TEST_F(CommandTest, BlockKindsAndTicksToggleOverTheSelection)
{
    const Block item = block(BlockKind::checklist, {run("c")}, true, due, "R1");
    load({block(BlockKind::bullet, {run("a")}), paragraph("b"), block(BlockKind::bullet, {run("d")}), item});
    // The lines are a, b, d and c, so 0 to 5 covers the first three and leaves the checklist item
    // at 6 untouched.
    select(0, 5);
    key(Qt::Key_8, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(kinds(),
        (QList<BlockKind> {BlockKind::bullet, BlockKind::bullet, BlockKind::bullet, BlockKind::checklist}));
    // On many layouts Shift+8 arrives as an asterisk, so both keys mean the bullet command. The
    // three lines are bullets by now, hence they turn back into paragraphs.
    key(Qt::Key_Asterisk, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(kinds(),
        (QList<BlockKind> {
            BlockKind::paragraph, BlockKind::paragraph, BlockKind::paragraph, BlockKind::checklist}));

    select(6, 6);
    view->formatBulletList();
    EXPECT_EQ(document().blocks[3], BlockAttribute::of(item).with(BlockKind::bullet).block({run("c")}))
        << "a bullet keeps no tick, due date or reminder";
    view->formatChecklist();
    EXPECT_EQ(document().blocks[3].kind, BlockKind::checklist);
    EXPECT_FALSE(document().blocks[3].isChecked);

    load({block(BlockKind::checklist, {run("a")}, true), paragraph("p"),
        block(BlockKind::checklist, {run("b")}, true), block(BlockKind::checklist, {run("c")})});
    // One item is still open, so the first press ticks the items that need it; the paragraph has
    // no tick and stays false. With the three items ticked, the second press unticks them.
    view->selectAll();
    key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ticks(), (QList<bool> {true, false, true, true}));
    key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(ticks(), (QList<bool> {false, false, false, false}));
    // Position 2 is in the paragraph p, so the undo count stays at the two steps made by the keys.
    select(2, 2);
    view->formatToggleChecked();
    EXPECT_EQ(undoSteps(), 2) << "no item: nothing";
}

TEST_F(CommandTest, ALinkRequestOffersTheLinkAtTheCaret)
{
    // The outer optional says whether the editor asked at all, the inner one whether there is an
    // address to edit.
    std::optional<std::optional<QString>> offered;
    view->onRequestLink = [&](const std::optional<QString> &address, QRect anchor) {
        offered = address;
        EXPECT_GE(anchor.width(), 2);
    };
    load({block(BlockKind::paragraph,
        {run("go "), run("th", 0, "https://a.example"), run("ere", 1, "https://a.example")})});
    // The link covers 3 to 8 in two runs, th and the bold ere, with one address. A caret at 4
    // selects the whole link across the change of style.
    select(4, 4);
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(offered, std::optional<QString>("https://a.example"));
    EXPECT_EQ(view->textCursor().selectionStart(), 3);
    EXPECT_EQ(view->textCursor().selectionEnd(), 8);
    // The address is that of the character after the caret, and at 8 there is none.
    select(8, 8);
    view->formatLink();
    ASSERT_TRUE(offered);
    EXPECT_FALSE(*offered) << "at the very end no address";

    // The character after a caret at the end of a line is the line's end, not the next line's link.
    load({paragraph("plain"), block(BlockKind::paragraph, {run("link", 0, "https://b.example")})});
    select(5, 5);
    key(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(offered);
    EXPECT_FALSE(*offered);
    EXPECT_FALSE(view->textCursor().hasSelection());
    // Position 5 was the end of the first line; 6, past the break, is the first character of the
    // link.
    select(6, 6);
    key(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(offered, std::optional<QString>("https://b.example"));
}

TEST_F(CommandTest, ClipboardAndUndoKeysAreTheEditorsOwn)
{
    load({paragraph("abc")});
    QApplication::clipboard()->setText("kept");
    // Cut and copy without a selection must leave the clipboard alone.
    select(1, 1);
    key(Qt::Key_X, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    select(0, 1);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(lines(), QStringList {"bc"});
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(lines(), QStringList {"abc"});
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(lines(), QStringList {"bc"});
    // Undo and redo do not touch the clipboard, so it still holds the a that was cut, and pasting
    // replaces the whole line with it.
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(lines(), QStringList {"a"});
}

TEST_F(CommandTest, TheContextMenuShowsTheItemsCommandsAndFormat)
{
    load({paragraph("plain"), block(BlockKind::checklist, {run("open")}),
        block(BlockKind::checklist, {run("done")}, true, due)});
    std::unique_ptr<QMenu> plain(view->contextMenu(pointIn(0)));
    EXPECT_EQ(titles(*plain).mid(0, 2), (QStringList {"Format", "-"}));
    std::unique_ptr<QMenu> open(view->contextMenu(pointIn(1)));
    EXPECT_EQ(titles(*open).mid(0, 5), (QStringList {"Mark as Done", "Set Due Date…", "-", "Format", "-"}));
    std::unique_ptr<QMenu> done(view->contextMenu(pointIn(2)));
    EXPECT_EQ(titles(*done).mid(0, 6),
        (QStringList {"Mark as Not Done", "Change Due Date…", "Remove Due Date", "-", "Format", "-"}));

    std::optional<QUuid> asked;
    view->onRequestDueDate = [&](QUuid id, std::optional<Timestamp>, QRect) { asked = id; };
    // The menu is not rebuilt after an action, so the indexes keep to the titles above: 1 changes
    // the due date, 2 removes it and 0 takes the tick off.
    done->actions()[1]->trigger();
    EXPECT_EQ(asked, document().blocks[2].id);
    done->actions()[2]->trigger();
    EXPECT_FALSE(document().blocks[2].dueDate);
    done->actions()[0]->trigger();
    EXPECT_FALSE(document().blocks[2].isChecked);
    EXPECT_TRUE(ticks() == (QList<bool> {false, false, false})) << "only its own item";

    // An item deleted while the menu was open: nothing happens.
    load({paragraph("x")});
    // The count is taken after loading, so that only the two triggers could raise it.
    const int reported = changes;
    open->actions()[0]->trigger();
    open->actions()[1]->trigger();
    EXPECT_EQ(changes, reported);

    // The Format submenu acts on this view.
    select(0, 1);
    QMenu *format = plain->actions()[0]->menu();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(titles(*format),
        (QStringList {"Bold", "Italic", "Strikethrough", "-", "Bulleted List", "Numbered List", "Checklist",
            "Mark as Done or Not Done", "-", "Add Link…"}));
}

TEST_F(CommandTest, AFormatMenuWithoutTargetActsOnTheFocusedEditor)
{
    load({paragraph("ab")});
    select(0, 2);
    std::unique_ptr<QMenu> menu(NoteTextView::makeFormatMenu(nullptr));
    EXPECT_EQ(menu->actions()[0]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_B));
    // QApplication::focusWidget gives a widget only while the application has an active window, so
    // the window is activated before the focus is set. The assertion stops the test where the
    // platform refuses.
    QApplication::setActiveWindow(view.get());
    view->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), view.get());
    menu->actions()[0]->trigger();
    // Index 4 is the bulleted list, since the separator at 3 counts as an action.
    menu->actions()[4]->trigger();
    // The expected block takes its attribute from the document itself, so this line checks the
    // runs alone and the next one the kind.
    EXPECT_EQ(document().blocks[0], BlockAttribute::of(document().blocks[0]).block({run("ab", 1)}));
    EXPECT_EQ(document().blocks[0].kind, BlockKind::bullet);
}

} // namespace
