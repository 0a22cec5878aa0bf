/*
 * Checks the pass that gives the paragraphs of an editor text attributes with ids of their own.
 * The texts are built from blocks, normalized over a character range together with the previous
 * paragraph count, and read back through the bridge or straight from the block formats. The count
 * after one pass goes in as the previous count of the next.
 */
#include "EditorTestSupport.h"
#include "editor/BlockNormalizer.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"

#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

TEST(BlockNormalizer, MakesIdsUniqueKeepingTheFirstHolderAndWritesNothingTwice)
{
    Block first = block(BlockKind::checklist, {run("a")}, true, Timestamp(5), "R");
    Block copy = first;
    copy.runs = {run("b")};
    const auto text = DocumentTextBridge::attributedString({first, copy});
    QTextCursor cursor(text.get());
    cursor.movePosition(QTextCursor::End);
    // The empty format leaves the third paragraph without an attribute; insertBlock without an
    // argument would copy the format of the paragraph before.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("no attribute"));

    // With writes off the pass still counts the three paragraphs, but the duplicate id stays for
    // the next call to find.
    const BlockNormalizer::Result looked
        = BlockNormalizer::normalize(*text, 0, text->characterCount(), 1, BlockNormalizer::Writes::none);
    EXPECT_FALSE(looked.wrote);
    EXPECT_EQ(looked.paragraphCount, 3);

    const BlockNormalizer::Result result = BlockNormalizer::normalize(
        *text, 0, text->characterCount(), 1, BlockNormalizer::Writes::standalone);
    EXPECT_TRUE(result.wrote);
    const NoteDocument document = DocumentTextBridge::blocksFromEditorText(*text);
    ASSERT_EQ(document.blocks.size(), 3);
    EXPECT_EQ(document.blocks[0], first);
    EXPECT_NE(document.blocks[1].id, first.id);
    EXPECT_EQ(document.blocks[1].kind, BlockKind::checklist);
    EXPECT_FALSE(document.blocks[1].isChecked || document.blocks[1].dueDate || document.blocks[1].reminderID);
    EXPECT_EQ(document.blocks[2].kind, BlockKind::paragraph);
    // Reading back makes up an id for a paragraph without one, so equal ids prove that the
    // attribute was written into the text.
    EXPECT_EQ(document.blocks[2].id, EditorStyle::blockAttribute(text->lastBlock().blockFormat())->id());

    EXPECT_FALSE(
        BlockNormalizer::normalize(*text, 0, text->characterCount(), 3, BlockNormalizer::Writes::standalone)
            .wrote);
}

TEST(BlockNormalizer, AClearedTextBecomesAPlainParagraphOnlyWhenItHadSeveralLines)
{
    const Block bullet = block(BlockKind::bullet, {});
    // The text and the range are the same both times and only the previous count differs. With 1
    // the empty bullet stays a bullet, with 2 it becomes a paragraph, and the id survives either
    // way.
    for (const int previousCount : {1, 2}) {
        const auto text = DocumentTextBridge::attributedString({bullet});
        BlockNormalizer::normalize(*text, 0, 0, previousCount, BlockNormalizer::Writes::standalone);
        const BlockKind kind = EditorStyle::blockAttribute(text->firstBlock().blockFormat())->kind();
        EXPECT_EQ(kind, previousCount == 1 ? BlockKind::bullet : BlockKind::paragraph);
        EXPECT_EQ(EditorStyle::blockAttribute(text->firstBlock().blockFormat())->id(), bullet.id);
    }
}

} // namespace
