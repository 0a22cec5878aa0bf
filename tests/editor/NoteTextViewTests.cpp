#include "NoteTextViewFixture.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/NoteTextView.h"

#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

const Timestamp due(1.75e9);

TEST_F(NoteTextViewTest, DocumentsSurviveLoadingAndReading)
{
    const QList<QList<Block>> documents = {
        {},
        {paragraph(QString())},
        {paragraph("A"), paragraph(QString())},
        {block(BlockKind::bullet, {run("b ", 1), run("link", 2, "https://e.example")}),
            block(BlockKind::checklist, {run("done", 4)}, true, due, "R1"), paragraph(QString()),
            block(BlockKind::numbered, {run("n")})},
    };
    for (const QList<Block> &blocks : documents) {
        load(blocks);
        const NoteDocument expected = blocks.isEmpty() ? document() : documentOf(blocks);
        EXPECT_EQ(document(), expected);
        EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*view->document()), expected);
        view->normalizeBlocks();
        EXPECT_EQ(document(), expected) << "normalising a loaded text changes nothing";
        EXPECT_EQ(view->document()->availableUndoSteps(), 0);
    }
    load({});
    ASSERT_EQ(document().blocks.size(), 1);
    EXPECT_EQ(document().blocks[0].kind, BlockKind::paragraph);
    EXPECT_EQ(view->previousParagraphCount(), 1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(view->document()->defaultFont(), EditorStyle::fontTable()[0]);
    EXPECT_EQ(view->document()->rootFrame()->frameFormat().leftMargin(), 12);
}

TEST_F(NoteTextViewTest, ParagraphsAndTheTrailingLine)
{
    load({});
    QList<ParagraphInfo> all = view->allParagraphs();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].isTrailing);
    EXPECT_EQ(all[0].range, (TextRange {0, 0}));
    EXPECT_EQ(all[0].block, view->trailingBlock());

    load({paragraph("abc")});
    all = view->allParagraphs();
    ASSERT_EQ(all.size(), 1);
    EXPECT_FALSE(all[0].isTrailing || all[0].isTerminated);
    EXPECT_EQ(all[0].block, view->trailingBlock());
    EXPECT_EQ(view->paragraphs({3, 0}).size(), 1);
    EXPECT_FALSE(view->hasTrailingLine());

    const Block last = paragraph(QString());
    load({paragraph("abc"), last});
    all = view->allParagraphs();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].range, (TextRange {0, 4}));
    EXPECT_EQ(all[0].contentRange, (TextRange {0, 3}));
    EXPECT_TRUE(all[0].isTerminated);
    EXPECT_EQ(all[1].range, (TextRange {4, 0}));
    EXPECT_TRUE(all[1].isTrailing);
    EXPECT_EQ(view->trailingBlock().id(), last.id);
    const QList<ParagraphInfo> atEnd = view->paragraphs({4, 0});
    ASSERT_EQ(atEnd.size(), 1);
    EXPECT_TRUE(atEnd[0].isTrailing);
    EXPECT_EQ(view->paragraphs({0, 4}).size(), 2);
    EXPECT_EQ(view->paragraphs({1, 0}).size(), 1);
    EXPECT_EQ(view->paragraph(last.id)->range, (TextRange {4, 0}));
    EXPECT_FALSE(view->paragraph(QUuid::createUuid()));
}

TEST_F(NoteTextViewTest, SplitKeepsTheItemInTheFirstHalfAndUndoRedoRestoreIt)
{
    const Block item = block(BlockKind::checklist, {run("abcd")}, true, due, "R1");
    const Block tail = paragraph("tail");
    load({item, tail});
    select(2, 2);
    key(Qt::Key_Return);

    NoteDocument split = document();
    ASSERT_EQ(lines(), (QStringList {"ab", "cd", "tail"}));
    EXPECT_EQ(split.blocks[0], BlockAttribute::of(item).block({run("ab")}));
    const Block &second = split.blocks[1];
    EXPECT_NE(second.id, item.id);
    EXPECT_EQ(second.kind, BlockKind::checklist);
    EXPECT_FALSE(second.isChecked || second.dueDate || second.reminderID);
    EXPECT_GE(changes, 1);

    view->undo();
    EXPECT_EQ(document(), documentOf({item, tail}));
    EXPECT_TRUE(view->document()->isRedoAvailable());

    view->redo();
    EXPECT_EQ(document(), split) << "redo brings back the same new id";
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(document(), documentOf({item, tail}));
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(document(), split);
}

TEST_F(NoteTextViewTest, JoiningKeepsTheFirstParagraphsAttribute)
{
    const Block first = block(BlockKind::bullet, {run("ab")});
    const Block second = block(BlockKind::checklist, {run("cd")}, true);
    load({first, second});
    select(3, 3);
    key(Qt::Key_Backspace);
    ASSERT_EQ(document().blocks.size(), 1);
    EXPECT_EQ(document().blocks[0], BlockAttribute::of(first).block({run("abcd")}));

    load({first, second});
    select(2, 2);
    key(Qt::Key_Delete);
    EXPECT_EQ(document().blocks, QList<Block> {BlockAttribute::of(first).block({run("abcd")})});
}

TEST_F(NoteTextViewTest, ReturnAtTheEndContinuesTheListWithANewItem)
{
    const Block bullet = block(BlockKind::bullet, {run("a")});
    load({bullet});
    select(1, 1);
    key(Qt::Key_Return);
    const NoteDocument result = document();
    ASSERT_EQ(result.blocks.size(), 2);
    EXPECT_EQ(result.blocks[0], bullet);
    EXPECT_EQ(result.blocks[1].kind, BlockKind::bullet);
    EXPECT_NE(result.blocks[1].id, bullet.id);
    EXPECT_EQ(view->trailingBlock().id(), result.blocks[1].id);
}

TEST_F(NoteTextViewTest, ClearingSeveralLinesLeavesAPlainParagraphButOneLineKeepsItsKind)
{
    load({block(BlockKind::bullet, {run("a")}), block(BlockKind::bullet, {run("b")})});
    const NoteDocument before = document();
    view->selectAll();
    key(Qt::Key_Delete);
    ASSERT_EQ(document().blocks.size(), 1);
    EXPECT_EQ(document().blocks[0].kind, BlockKind::paragraph);
    EXPECT_TRUE(document().blocks[0].runs.isEmpty());
    view->undo();
    EXPECT_EQ(document(), before);

    load({block(BlockKind::bullet, {run("a")})});
    select(1, 1);
    key(Qt::Key_Backspace);
    ASSERT_EQ(document().blocks.size(), 1);
    EXPECT_EQ(document().blocks[0].kind, BlockKind::bullet);
}

TEST_F(NoteTextViewTest, TickOnlyOutsideChangeIsPatchedWithoutUndoStepOrNotification)
{
    const Block item = block(BlockKind::checklist, {run("item")});
    const Block text = paragraph("b");
    load({item, text});
    select(6, 6);
    key(Qt::Key_X);
    select(1, 3);
    const int undoSteps = view->document()->availableUndoSteps();
    changes = 0;

    Block ticked = item;
    ticked.isChecked = true;
    ticked.dueDate = due;
    ticked.reminderID = QStringLiteral("R7");
    const NoteDocument outside = documentOf({ticked, BlockAttribute::of(text).block({run("bx")})});
    ASSERT_TRUE(view->applyExternalDocument(outside));
    EXPECT_EQ(document(), outside);
    EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*view->document()), outside);
    EXPECT_EQ(view->document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(view->textCursor().selectionStart(), 1);
    EXPECT_EQ(view->textCursor().selectionEnd(), 3);

    // The typing before the patch is still the one step to undo, and the tick stays.
    view->undo();
    EXPECT_EQ(document(), documentOf({ticked, text}));
    view->redo();
    EXPECT_EQ(document(), outside);
    EXPECT_EQ(view->document()->firstBlock().layout()->formats().size(), 1)
        << "the ticked item is drawn dimmed";
}

TEST_F(NoteTextViewTest, OutsideChangesBeyondPerBlockStateAskForALoad)
{
    const Block item = block(BlockKind::checklist, {run("item")});
    const Block text = block(BlockKind::paragraph, {run("b"), run("c", 1)});
    load({item, text});
    const auto changed = [&](auto edit) {
        NoteDocument other = documentOf({item, text});
        edit(other);
        return other;
    };
    EXPECT_FALSE(
        view->applyExternalDocument(changed([](NoteDocument &d) { d.blocks[1].runs[0].text = "B"; })));
    EXPECT_FALSE(
        view->applyExternalDocument(changed([](NoteDocument &d) { d.blocks[1].runs[1].style = {}; })));
    EXPECT_FALSE(
        view->applyExternalDocument(changed([](NoteDocument &d) { d.blocks[1].runs[0].link = "x:y"; })));
    EXPECT_FALSE(
        view->applyExternalDocument(changed([](NoteDocument &d) { d.blocks[0].kind = BlockKind::bullet; })));
    EXPECT_FALSE(view->applyExternalDocument(changed([](NoteDocument &d) { d.blocks.removeLast(); })));
    EXPECT_FALSE(
        view->applyExternalDocument(changed([](NoteDocument &d) { d.blocks[0].id = QUuid::createUuid(); })));
    EXPECT_TRUE(view->applyExternalDocument(documentOf({item, text})));
    EXPECT_EQ(document(), documentOf({item, text}));
}

TEST_F(NoteTextViewTest, LoadingClampsTheCaretAndEmptiesUndo)
{
    load({paragraph("a long first line"), paragraph("second")});
    select(12, 15);
    key(Qt::Key_X);
    EXPECT_TRUE(view->document()->isUndoAvailable());

    view->load(documentOf({paragraph("short")}));
    EXPECT_FALSE(view->textCursor().hasSelection());
    EXPECT_EQ(view->textCursor().position(), 5);
    EXPECT_FALSE(view->document()->isUndoAvailable());
    EXPECT_FALSE(view->document()->isRedoAvailable());
    EXPECT_EQ(changes, 1) << "only the typing notified";

    select(2, 4);
    view->load(documentOf({paragraph("longer text")}));
    EXPECT_EQ(view->textCursor().position(), 2);
}

TEST_F(NoteTextViewTest, AnyStoredDocumentLoadsAndCommits)
{
    Block duplicate = paragraph("one");
    Block again = block(BlockKind::checklist, {run("two")}, true);
    again.id = duplicate.id;
    Block odd = block(BlockKind::bullet, {run("line\nbreak\r\nand\u2029more", 8 | 16 | 1), run("", 2)});
    QList<Block> many;
    for (int i = 0; i < 3000; ++i)
        many.append(i % 7 == 0 ? duplicate : paragraph(QString::number(i)));
    for (const QList<Block> &blocks : {QList<Block> {duplicate, again, odd}, many}) {
        load(blocks);
        const NoteDocument loaded = document();
        ASSERT_EQ(loaded.blocks.size(), blocks.size());
        const QList<QUuid> loadedIDs = idsOf(loaded);
        const QSet<QUuid> ids(loadedIDs.begin(), loadedIDs.end());
        EXPECT_EQ(ids.size(), loaded.blocks.size()) << "ids are made unique";
        EXPECT_EQ(loaded.blocks[0].id, duplicate.id) << "the first holder keeps its id";
        select(0, 0);
        key(Qt::Key_A);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(document().blocks.size(), blocks.size());
    }
    EXPECT_EQ(document().blocks[0].plainText(), "aone");
    load({duplicate, again, odd});
    EXPECT_EQ(document().blocks[2].runs, QList<TextRun> {run("line break and more", 1)});
}

TEST_F(NoteTextViewTest, CheckedItemsAndLinksAreDecoratedOutsideTheText)
{
    load({block(BlockKind::checklist, {run("done")}, true),
        block(BlockKind::paragraph, {run("see "), run("here", 0, "https://e.example")})});
    const auto decorations = [&](int blockNumber) {
        QStringList spans;
        const QTextBlock block = view->document()->findBlockByNumber(blockNumber);
        for (const QTextLayout::FormatRange &range : block.layout()->formats())
            spans.append(block.text().mid(range.start, range.length)
                + (range.format.fontUnderline() ? QStringLiteral("_") : QString()));
        return spans;
    };
    EXPECT_EQ(decorations(0), QStringList {"done"});
    EXPECT_EQ(decorations(1), QStringList {"here_"});
    select(0, 0);
    key(Qt::Key_Delete);
    EXPECT_EQ(decorations(0), QStringList {"one"});
    EXPECT_EQ(view->document()->availableUndoSteps(), 1) << "decorations are not edits";
}

TEST_F(NoteTextViewTest, RandomEditsKeepIdsUniqueAndUndoRedoReplayThemExactly)
{
    QRandomGenerator random(4242);
    const auto uniqueIDs = [&] {
        const QList<QUuid> ids = idsOf(document());
        return QSet<QUuid>(ids.begin(), ids.end()).size() == ids.size();
    };
    load({block(BlockKind::checklist, {run("alpha")}, true, due, "R1"),
        block(BlockKind::bullet, {run("beta")}), paragraph("gamma"),
        block(BlockKind::numbered, {run("delta", 1)})});
    const NoteDocument initial = document();
    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete};
    for (int step = 0; step < 150; ++step) {
        const int length = view->textLength();
        const int anchor = int(random.bounded(length + 1));
        const int position = random.bounded(4) == 0 ? int(random.bounded(length + 1)) : anchor;
        select(anchor, position);
        if (random.bounded(10) == 0)
            key(Qt::Key_Z, Qt::ControlModifier);
        else
            key(keys[random.bounded(int(std::size(keys)))]);
        ASSERT_TRUE(uniqueIDs()) << "step " << step;
    }
    key(Qt::Key_Z);
    const NoteDocument final = document();
    while (view->document()->isUndoAvailable())
        view->undo();
    EXPECT_EQ(document(), initial);
    while (view->document()->isRedoAvailable())
        view->redo();
    EXPECT_EQ(document(), final);
}

TEST_F(NoteTextViewTest, TrailingBlockChangesAreUndoable)
{
    const Block first = paragraph("a");
    load({first, paragraph(QString())});
    const BlockAttribute before = view->trailingBlock();
    const BlockAttribute checklist = before.with(BlockKind::checklist);
    view->setTrailingBlock(checklist);
    EXPECT_EQ(view->trailingBlock(), checklist);
    EXPECT_EQ(changes, 1);
    view->undo();
    EXPECT_EQ(view->trailingBlock(), before);
    view->redo();
    EXPECT_EQ(view->trailingBlock(), checklist);
}

TEST_F(NoteTextViewTest, BreakingTheUndoGroupSeparatesTheNextKeyFromEarlierTyping)
{
    load({paragraph(QString())});
    QTest::keyClicks(view.get(), "ab");
    view->breakUndoGroup();
    QTest::keyClicks(view.get(), "cd");
    view->undo();
    EXPECT_EQ(lines(), QStringList {"ab"});
    view->undo();
    EXPECT_EQ(lines(), QStringList {""});
}

} // namespace
