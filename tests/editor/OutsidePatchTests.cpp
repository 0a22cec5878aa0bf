#include "NoteTextViewFixture.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"

#include <QTextBlock>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

const Timestamp due(1.75e9);

// A checklist item between two paragraphs, and the same note as another device sends it back:
// the item ticked, given a due date and linked to a reminder.
class OutsidePatchTest : public NoteTextViewTest {
protected:
    void SetUp() override
    {
        NoteTextViewTest::SetUp();
        original = documentOf(
            {paragraph("above"), block(BlockKind::checklist, {run("item")}), paragraph("below")});
        patched = original;
        Block &item = patched.blocks[1];
        item.isChecked = true;
        item.dueDate = due;
        item.reminderID = QStringLiteral("R7");
        view->load(original);
    }

    // The block format of the item, wherever it is now.
    QTextBlockFormat itemFormat() const
    {
        for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next()) {
            if (EditorStyle::blockAttribute(block.blockFormat())->id() == original.blocks[1].id)
                return block.blockFormat();
        }
        return {};
    }

    NoteDocument original;
    NoteDocument patched;
};

TEST_F(OutsidePatchTest, UndoBringsBackTheOutsideValuesNotTheOldOnes)
{
    struct Edit {
        const char *name;
        int anchor;
        int position;
        Qt::Key key;
    };
    // "above\nitem\nbelow": the item's line is 6..11.
    const Edit edits[] = {
        {"delete the item's line", 6, 11, Qt::Key_Delete},
        {"join into it from the line above", 5, 5, Qt::Key_Delete},
        {"select all and delete", 0, 16, Qt::Key_Delete},
    };
    for (const Edit &edit : edits) {
        view->load(original);
        ASSERT_TRUE(view->applyExternalDocument(patched)) << edit.name;
        select(edit.anchor, edit.position);
        key(edit.key);
        const NoteDocument edited = document();
        view->undo();
        EXPECT_EQ(document(), patched) << edit.name;
        EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*view->document()), patched) << edit.name;
        EXPECT_EQ(itemFormat().rightMargin(), EditorStyle::dueDateTailIndent) << edit.name;
        view->redo();
        EXPECT_EQ(document(), edited) << edit.name;
        view->undo();
        EXPECT_EQ(document(), patched) << edit.name;
    }
}

TEST_F(OutsidePatchTest, EditsMadeBeforeThePatchUndoUnderIt)
{
    // Typing into the item, then the patch, then undoing the typing: the text goes, the patch stays.
    select(10, 10);
    key(Qt::Key_S);
    NoteDocument typed = patched;
    typed.blocks[1].runs = {run("items")};
    ASSERT_TRUE(view->applyExternalDocument(typed));
    view->undo();
    EXPECT_EQ(document(), patched);
    view->redo();
    EXPECT_EQ(document(), typed);
}

TEST_F(OutsidePatchTest, AUserChangeAfterThePatchWinsAndOneBeforeItLoses)
{
    const auto item = [this] { return view->paragraph(original.blocks[1].id).value(); };
    // Before: the user gives the item a due date; then the outside ticks it.
    view->setBlockAttributes({{item(), item().block.with(std::optional(due))}});
    NoteDocument ticked = original;
    ticked.blocks[1].isChecked = true;
    ticked.blocks[1].dueDate = due;
    ASSERT_TRUE(view->applyExternalDocument(ticked));
    view->undo();
    NoteDocument tickedOnly = original;
    tickedOnly.blocks[1].isChecked = true;
    EXPECT_EQ(document(), tickedOnly) << "the due date goes, the tick from outside stays";
    EXPECT_EQ(itemFormat().rightMargin(), 0);
    view->redo();
    EXPECT_EQ(document(), ticked);

    // After: the user unticks it; undo brings the outside tick back, redo the user's.
    view->setBlockAttributes({{item(), item().block.withChecked(false)}});
    NoteDocument unticked = ticked;
    unticked.blocks[1].isChecked = false;
    EXPECT_EQ(document(), unticked);
    view->undo();
    EXPECT_EQ(document(), ticked);
    view->redo();
    EXPECT_EQ(document(), unticked);
}

TEST_F(OutsidePatchTest, TheTextItselfHoldsThePatchedValues)
{
    const int steps = undoSteps();
    select(1, 8);
    ASSERT_TRUE(view->applyExternalDocument(patched));
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_FALSE(view->document()->isRedoAvailable());
    EXPECT_EQ(view->textCursor().selectionStart(), 1);
    EXPECT_EQ(view->textCursor().selectionEnd(), 8);
    EXPECT_EQ(changes, 0);

    // What a copy of the item's line carries (from the break before it, which brings its format).
    select(5, 11);
    QTextDocument copy;
    QTextCursor(&copy).insertFragment(view->textCursor().selection());
    EXPECT_TRUE(DocumentTextBridge::blocksFromEditorText(copy).blocks.contains(patched.blocks[1]));
}

TEST_F(OutsidePatchTest, ADueDateSetOrRemovedFromOutsideSetsTheBadgeRoom)
{
    EXPECT_EQ(itemFormat().rightMargin(), 0);
    ASSERT_TRUE(view->applyExternalDocument(patched));
    EXPECT_EQ(itemFormat().rightMargin(), EditorStyle::dueDateTailIndent);
    ASSERT_TRUE(view->applyExternalDocument(original));
    EXPECT_EQ(itemFormat().rightMargin(), 0);
    EXPECT_EQ(document(), original);
}

} // namespace
