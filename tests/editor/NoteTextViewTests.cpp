/*
 * Drives the editor with loads, keys, undo and outside changes, and compares the document it
 * reports with the one expected, in several tests also with a fresh reading of the editor's own
 * text, so that the two cannot drift apart. A long note is built in slices while events are
 * handled, so those tests wait for isBuilding to turn false before they read the finished text.
 * The random test near the end checks long mixed histories against a small model of which value a
 * field must show. Change counts start at the fixture's last load.
 */
#include "NoteTextViewFixture.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/LongParagraphs.h"
#include "editor/LongWordWrapping.h"
#include "editor/NoteTextView.h"
#include "platform/signals/TerminationSignal.h"
#include "support/Waits.h"

#include <QAbstractTextDocumentLayout>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <variant>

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
        // An empty list loads as one paragraph whose id the editor makes up, so there is nothing
        // to compare with beforehand. What was loaded then stands as the expectation for the two
        // checks after the first.
        const NoteDocument expected = blocks.isEmpty() ? document() : documentOf(blocks);
        EXPECT_EQ(document(), expected);
        EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*view->document()), expected);
        view->normalizeBlocks();
        EXPECT_EQ(document(), expected) << "normalising a loaded text changes nothing";
        // Neither the load nor the normalising may leave a step that the user could undo.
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

// One huge word would take Qt minutes to wrap at word boundaries: such a note wraps anywhere,
// for as long as it holds the word.
TEST_F(NoteTextViewTest, ANoteWithAHugeWordWrapsAnywhereWhileItHoldsIt)
{
    // The mode is held twice, by the editor and by its document's default option, and each look at
    // it checks that they agree.
    const auto wrapMode = [this] {
        EXPECT_EQ(view->wordWrapMode(), view->document()->defaultTextOption().wrapMode());
        return view->wordWrapMode();
    };
    // One character over the limit and exactly at the limit, so the tests hit both sides of the
    // boundary.
    const QString huge(LongWordWrapping::longestWordAtBoundaries + 1, u'x');
    const QString longest(LongWordWrapping::longestWordAtBoundaries, u'x');

    // Together the two words are longer than the limit, but the limit is for a single word, so
    // this text still wraps at word boundaries.
    load({paragraph("short words"), paragraph(longest + " " + longest)});
    EXPECT_EQ(wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    load({paragraph("short words"), paragraph(huge)});
    EXPECT_EQ(wrapMode(), QTextOption::WrapAnywhere) << "loaded";

    load({paragraph("short words"), paragraph(longest)});
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    key(Qt::Key_X);
    EXPECT_EQ(wrapMode(), QTextOption::WrapAnywhere) << "typed";
    view->undo();
    EXPECT_EQ(wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere) << "undone";
    view->redo();
    EXPECT_EQ(wrapMode(), QTextOption::WrapAnywhere) << "redone";
    // "short words" and its separator take 12 positions, so the long word starts at 12. The space
    // goes in 500 characters later and leaves two parts, neither of them over the limit.
    select(12 + 500, 12 + 500);
    key(Qt::Key_Space);
    EXPECT_EQ(wrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere) << "split by a space";
}

// Lines of every kind, more than `length` characters of editor text in all.
QList<Block> linesLongerThan(qsizetype length, qsizetype *textLength = nullptr)
{
    QList<Block> blocks;
    // Starts at -1 because the last paragraph has no separator after it. Two lines of 15
    // characters give -1 + 16 + 16 = 31, which is 15 + 1 + 15.
    qsizetype written = -1;
    for (int i = 0; written <= length; ++i) {
        blocks.append(
            block(allBlockKinds[i % allBlockKinds.size()], {run(QStringLiteral("line %1 of words").arg(i))}));
        written += blocks.last().plainText().size() + 1;
    }
    if (textLength)
        *textLength = written;
    return blocks;
}

// However long a note, loading it holds the window up only for its start; the whole text takes
// its place once events were handled. Until then the start is read and selected as any text,
// and keys that edit wait for the whole text, in order, rather than being lost.
TEST_F(NoteTextViewTest, ALongNoteShowsItsStartAtOnceAndTheWholeTextSoonAfter)
{
    qsizetype length = 0;
    // More text than is loaded in one go, so that the editor has to start building in slices.
    const QList<Block> blocks
        = linesLongerThan(NoteTextView::loadedAtOnce + NoteTextView::shownAtOnce, &length);
    view->show();
    load(blocks);
    ASSERT_TRUE(view->isBuilding());
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_LE(view->textLength(), NoteTextView::shownAtOnce);
    EXPECT_EQ(document(), documentOf(blocks)) << "the document is whole from the start";

    // Text inserted by a call and an undo do nothing while the text is being built, unlike keys,
    // which are held. The finished text below has no "typed" in it.
    view->insertText("typed", NoteTextView::InsertionSource::typing);
    view->undo();
    NoteDocument patched = documentOf(blocks);
    patched.blocks[3].isChecked = true;
    // Even an outside change of a single tick, which a finished text would take as a patch, is
    // refused during the build.
    EXPECT_FALSE(view->applyExternalDocument(patched));
    // Moves to the start of the second line and selects its first letter. Neither key edits, and
    // nothing is held yet, so both act at once.
    key(Qt::Key_Down);
    key(Qt::Key_Right, Qt::ShiftModifier);
    const int anchor = view->textCursor().anchor();
    EXPECT_GT(anchor, 0);
    EXPECT_EQ(view->textCursor().position(), anchor + 1) << "the start is read and selected as any text";
    // Once the text is there, "x" replaces the selected letter, "y" follows it, and Shift with
    // Left selects the "y" backwards. That puts the anchor at anchor + 2 and the caret at anchor +
    // 1, as checked after the build.
    key(Qt::Key_X);
    key(Qt::Key_Y);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(view->hasHeldInput());
    EXPECT_EQ(view->textCursor().position(), anchor + 1) << "a move after a held key waits for it";
    EXPECT_EQ(document(), documentOf(blocks));
    EXPECT_EQ(changes, 0);

    // The wait handles events, and the slices are built in the course of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }, generousWaitMs));
    EXPECT_FALSE(view->hasHeldInput());
    EXPECT_EQ(view->textLength(), length + 1) << "the selected letter became the two typed";
    QStringList expected;
    for (const Block &block : blocks)
        expected.append(block.plainText());
    // The caret was in the second paragraph, so its first letter is the one replaced. The others
    // have to come through unchanged.
    expected[1].replace(0, 1, QStringLiteral("xy"));
    EXPECT_TRUE(lines() == expected);
    EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*view->document()), document());
    EXPECT_FALSE(view->isReadOnly());
    EXPECT_EQ(view->textCursor().anchor(), anchor + 2);
    EXPECT_EQ(view->textCursor().position(), anchor + 1);
    // The two held letters each report a change when they are applied. Building the text reports
    // none.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(undoSteps(), 1) << "the typing is one step";

    // A load while the text is built replaces it for good; keys held meanwhile go into the new text.
    load(blocks);
    ASSERT_TRUE(view->isBuilding());
    key(Qt::Key_Z);
    // Replaces the unfinished text with one short enough to be loaded in one go, while the "z" is
    // still waiting.
    load({paragraph("short")});
    EXPECT_FALSE(view->isBuilding());
    QCoreApplication::processEvents();
    // The caret came from the second line and was clamped to 5, the end of "short", which is where
    // the held letter lands.
    EXPECT_EQ(lines(), QStringList {"shortz"});

    // Before a quit, what waits goes into the start as it was typed, and the rest follows it,
    // also the rest of a paragraph the start cut.
    QList<Block> cut = {paragraph("first"), paragraph(QString(NoteTextView::loadedAtOnce, u'w'))};
    // A run in another style at the far end of the long paragraph, so the part that the start cut
    // off has its own style to carry over.
    cut[1].runs.append(run("!", 1));
    cut.append(blocks);
    load(cut);
    ASSERT_TRUE(view->isBuilding());
    // Between "fi" and "rst": the "q" and the Return turn "first" into "fiq" and "rst".
    select(2, 2);
    key(Qt::Key_Q);
    key(Qt::Key_Return);
    // Applies the held keys right away, with no events handled in between, and the text is still
    // being built afterwards.
    view->applyHeldInput();
    EXPECT_FALSE(view->hasHeldInput());
    EXPECT_EQ(changes, 2);
    QList<Block> typed = cut;
    typed[0] = paragraph("fiq");
    typed.insert(1, paragraph("rst"));
    EXPECT_EQ(document().blocks.size(), typed.size());
    // Compares content without ids, because the paragraph split off by the Return and the ones
    // made here for the comparison have ids of their own.
    EXPECT_TRUE(document().hasSameContent(documentOf(typed)));
    // The split added one paragraph, so what was at index 1 is now at index 2. From there on the
    // loaded blocks have to be the same ones.
    EXPECT_EQ(document().blocks.mid(2), documentOf(cut).blocks.mid(1)) << "ids and all";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }, generousWaitMs));
    // The editor holds a very long paragraph as several pieces, so the pieces are joined before
    // the text is compared with what was typed.
    const NoteDocument built {
        1, LongParagraphs::joined(DocumentTextBridge::blocksFromEditorText(*view->document()).blocks)};
    EXPECT_TRUE(built.hasSameContent(documentOf(typed)));
}

// Paragraphs cost the editor more than characters do: a note of many short ones is built a
// slice at a time too, however few characters it holds.
TEST_F(NoteTextViewTest, ANoteOfManyShortParagraphsShowsItsStartAtOnceAndTheWholeTextSoonAfter)
{
    QList<Block> blocks;
    // Empty and one-letter paragraphs in turn keep the number of characters low while the number
    // of paragraphs is three times what is loaded at once.
    for (qsizetype i = 0; i < 3 * NoteTextView::paragraphsAtOnce; ++i)
        blocks.append(paragraph(i % 2 ? "a" : ""));
    load(blocks);
    ASSERT_TRUE(view->isBuilding());
    EXPECT_LE(view->document()->blockCount(), NoteTextView::paragraphsAtOnce);
    EXPECT_EQ(document(), documentOf(blocks));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }));
    EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*view->document()), documentOf(blocks));
    EXPECT_FALSE(view->isReadOnly());
}

// What a save takes is the text as it was then, encoded on another thread while typing goes on,
// and the text after more typing encodes as its document, paragraphs in pieces joined.
TEST_F(NoteTextViewTest, TheStoredBlocksTakenForASaveKeepTheTextAsItWas)
{
    QList<Block> blocks;
    // Enough paragraphs for several chunks, so the keys at the start and at the end fall far
    // apart. The long paragraph added after them is over the longest piece, which makes the
    // joining part of the test.
    for (qsizetype i = 0; i < 3 * BlockChunks::chunkLength; ++i)
        blocks.append(paragraph(QString::number(i)));
    blocks.append(paragraph(QString(LongParagraphs::longestPiece + 10, u'w')));
    load(blocks);
    // The keys below have to act at once. During the build they would be held.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }, generousWaitMs));
    const BlockChunks taken = view->storedBlocks();
    // The expected bytes are taken before the first key, from the document and not from the stored
    // blocks, so the two ways of encoding check each other.
    const QByteArray before = document().encodedData();
    // The thread reads the taken blocks by reference while the keys below change the editor. That
    // works only if typing does not touch what was taken.
    std::unique_ptr<QThread> encoder(QThread::create([&] { (void)taken.encoded(); }));
    encoder->start();
    select(1, 1);
    key(Qt::Key_X);
    QTextCursor end = view->textCursor();
    end.movePosition(QTextCursor::End);
    view->setTextCursor(end);
    key(Qt::Key_Y);
    // The thread has to be done before the taken blocks go out of scope, and a QThread must not be
    // destroyed while it runs.
    encoder->wait();
    EXPECT_EQ(taken.encoded().data, before);
    const NoteDocument now = document();
    EXPECT_EQ(now.blocks[0].plainText(), "0x");
    EXPECT_TRUE(now.blocks.last().plainText().endsWith(u"wy"));
    const EncodedDocument saved = view->storedBlocks().encoded();
    // The chunks have to give the same bytes as encoding the whole document, or a save would
    // depend on the way it was taken.
    EXPECT_EQ(saved.data, now.encodedData());
    EXPECT_EQ(saved.plainText, now.plainText());
}

// The process must end promptly when asked to, however long the note being loaded: the
// request is heard between two slices of the text, long before the last one, also when the
// note is one paragraph.
TEST_F(NoteTextViewTest, AQuitAskedForWhileALongNoteLoadsIsHeardBeforeItIsBuilt)
{
    // The first case has many paragraphs to pause between. The second has just one, of 11 times
    // loadedAtOnce characters, so the build has to pause inside it.
    const QList<std::pair<const char *, QList<Block>>> cases {
        {"lines", linesLongerThan(8 * NoteTextView::loadedAtOnce)},
        {"one paragraph", {paragraph(QStringLiteral("many words ").repeated(NoteTextView::loadedAtOnce))}},
    };
    for (const auto &[name, blocks] : cases) {
        SCOPED_TRACE(name);
        load(blocks);
        ASSERT_TRUE(view->isBuilding());
        TerminationSignal termination;
        // The result converts to false when installing worked. It has to work before the signal is
        // raised, as SIGTERM would otherwise end the test process.
        ASSERT_FALSE(termination.install());
        QSignalSpy heard(&termination, &TerminationSignal::received);
        ASSERT_EQ(::raise(SIGTERM), 0);
        // Waiting runs the event loop, which brings the signal and also builds slices, so the two
        // compete here.
        ASSERT_TRUE(heard.wait(generousWaitMs));
        // Had the build gone on to its end first, the quit would have been heard too, but late.
        EXPECT_TRUE(view->isBuilding());
    }
}

TEST_F(NoteTextViewTest, ParagraphsAndTheTrailingLine)
{
    load({});
    // An empty text still has one paragraph, at 0 with length 0, and it counts as trailing.
    QList<ParagraphInfo> all = view->allParagraphs();
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].isTrailing);
    EXPECT_EQ(all[0].range, (TextRange {0, 0}));
    EXPECT_EQ(all[0].block, view->trailingBlock());

    load({paragraph("abc")});
    all = view->allParagraphs();
    ASSERT_EQ(all.size(), 1);
    // A last paragraph with text is neither trailing nor terminated, yet trailingBlock still gives
    // its attribute.
    EXPECT_FALSE(all[0].isTrailing || all[0].isTerminated);
    EXPECT_EQ(all[0].block, view->trailingBlock());
    EXPECT_EQ(view->paragraphs({3, 0}).size(), 1);
    EXPECT_FALSE(view->hasTrailingLine());

    const Block last = paragraph(QString());
    load({paragraph("abc"), last});
    all = view->allParagraphs();
    ASSERT_EQ(all.size(), 2);
    // The range takes in the separator and the content range does not: "abc" is 0 to 3, its
    // separator makes that 4, and the empty last paragraph starts at 4.
    EXPECT_EQ(all[0].range, (TextRange {0, 4}));
    EXPECT_EQ(all[0].contentRange, (TextRange {0, 3}));
    EXPECT_TRUE(all[0].isTerminated);
    EXPECT_EQ(all[1].range, (TextRange {4, 0}));
    EXPECT_TRUE(all[1].isTrailing);
    EXPECT_EQ(view->trailingBlock().id(), last.id);
    const QList<ParagraphInfo> atEnd = view->paragraphs({4, 0});
    ASSERT_EQ(atEnd.size(), 1);
    EXPECT_TRUE(atEnd[0].isTrailing);
    // This range ends where the last paragraph begins and counts as touching it. A caret at 1
    // touches the first alone.
    EXPECT_EQ(view->paragraphs({0, 4}).size(), 2);
    EXPECT_EQ(view->paragraphs({1, 0}).size(), 1);
    EXPECT_EQ(view->paragraph(last.id)->range, (TextRange {4, 0}));
    // An unknown id gives no paragraph instead of a default one.
    EXPECT_FALSE(view->paragraph(QUuid::createUuid()));
}

// The editor looks up a range without listing all paragraphs. This compares its answers with the
// plain filter over the full list, for small texts with empty paragraphs at the start, in the
// middle and at the end.
TEST_F(NoteTextViewTest, RangeLookupsAgreeWithAWalkOverEveryParagraph)
{
    for (const QStringList &texts :
        {QStringList {""}, {"abc"}, {"abc", ""}, {"a", "", "b"}, {"a", "b", ""}, {"", ""}}) {
        QList<Block> blocks;
        for (const QString &text : texts)
            blocks.append(paragraph(text));
        load(blocks);
        const int length = view->textLength();
        const QList<ParagraphInfo> all = view->allParagraphs();
        // Takes each start with each end from there on, carets included. "abc" has length 3, which
        // makes 4 + 3 + 2 + 1 = 10 ranges.
        for (int location = 0; location <= length; ++location) {
            for (int end = location; end <= length; ++end) {
                const TextRange range {location, end - location};
                EXPECT_EQ(view->paragraphs(range), ParagraphInfo::touchedBy(all, range, length))
                    << texts.join('|').toStdString() << " " << location << "+" << range.length;
            }
        }
    }
}

TEST_F(NoteTextViewTest, VisibleParagraphsAreThoseWithLinesInTheArea)
{
    QList<Block> blocks;
    for (int i = 0; i < 200; ++i)
        blocks.append(paragraph(QStringLiteral("line %1").arg(i)));
    load(blocks);
    // The scroll bar needs a laid out text before its maximum means anything.
    view->show();
    // Halfway down, so there are paragraphs to leave out both above and below the area.
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    const QRect area = view->viewport()->rect();
    // Block bounds are in document coordinates, so the viewport's rectangle is moved down by the
    // amount scrolled.
    const QRectF shown = QRectF(area).translated(0, view->verticalScrollBar()->value());
    QList<ParagraphInfo> expected;
    for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next()) {
        const QRectF bounds = view->document()->documentLayout()->blockBoundingRect(block);
        // Both comparisons are strict: a paragraph that merely touches the edge of the area has no
        // line in it.
        if (bounds.bottom() > shown.top() && bounds.top() < shown.bottom())
            expected.append(view->paragraph(block));
    }
    ASSERT_GT(expected.size(), 3);
    EXPECT_GT(expected.first().range.location, 0);
    EXPECT_EQ(view->paragraphs(area), expected);
}

TEST_F(NoteTextViewTest, BlockLookupFollowsEdits)
{
    const Block first = paragraph("ab");
    const Block second = block(BlockKind::checklist, {run("cd")});
    load({first, second});
    // "ab" and its separator come first, so "cd" starts at 3. The Return below adds one more
    // separator and moves it to 4.
    EXPECT_EQ(view->paragraph(second.id)->range, (TextRange {3, 2}));
    select(1, 1);
    key(Qt::Key_Return);
    EXPECT_EQ(view->paragraph(second.id)->range, (TextRange {4, 2}));
    EXPECT_EQ(view->paragraph(second.id)->block, BlockAttribute::of(second));
    // The text is now "a", "b", "cd", with the second separator at 3. Taking 3 to 6 removes that
    // separator and "cd", so the whole paragraph goes and its id with it.
    select(3, 6);
    key(Qt::Key_Delete);
    EXPECT_FALSE(view->paragraph(second.id));
    view->undo();
    // Undo has to bring back the id along with the text, or whoever holds the id would lose the
    // paragraph.
    EXPECT_EQ(view->paragraph(second.id)->range, (TextRange {4, 2}));
    // A null id matches no paragraph.
    EXPECT_FALSE(view->paragraph(QUuid()));
}

TEST_F(NoteTextViewTest, SplitKeepsTheItemInTheFirstHalfAndUndoRedoRestoreIt)
{
    const Block item = block(BlockKind::checklist, {run("abcd")}, true, due, "R1");
    const Block tail = paragraph("tail");
    load({item, tail});
    select(2, 2);
    key(Qt::Key_Return);

    // Kept for the comparisons after redo. New ids are random, so a redo that made another one
    // would show up as a difference.
    NoteDocument split = document();
    ASSERT_EQ(lines(), (QStringList {"ab", "cd", "tail"}));
    // The first half keeps id, tick, due date and reminder. The second is a new item of the same
    // kind without them, so a reminder does not end up on two items.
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
    // The same undo and redo once more, this time through the keys.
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
    // Position 3 is the start of "cd": two letters and a separator lie before it.
    select(3, 3);
    // The first Backspace at the start of an item ends its list formatting, the second joins.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    ASSERT_EQ(document().blocks.size(), 1);
    EXPECT_EQ(document().blocks[0], BlockAttribute::of(first).block({run("abcd")}));

    load({first, second});
    // Delete at the end of the first item joins with one key, since there is no list formatting to
    // end first.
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
    // Equal with its id: Return at the end leaves the old item as it is and gives the new id to
    // the added one.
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
    // With several lines cleared no single kind is left to keep, so the rest is a plain paragraph.
    // Undo has to restore the bullets and their ids.
    EXPECT_EQ(document().blocks[0].kind, BlockKind::paragraph);
    EXPECT_TRUE(document().blocks[0].runs.isEmpty());
    view->undo();
    EXPECT_EQ(document(), before);

    load({block(BlockKind::bullet, {run("a")})});
    // Behind the letter, so Backspace deletes it. At the start of the item it would end the list
    // formatting instead.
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
    // "item" and its separator take 5 positions, so 6 is the end of "b", and the key makes it
    // "bx".
    select(6, 6);
    key(Qt::Key_X);
    // A selection inside the very item that is patched, to show that the patch leaves it alone.
    select(1, 3);
    const int undoSteps = view->document()->availableUndoSteps();
    changes = 0;

    Block ticked = item;
    ticked.isChecked = true;
    ticked.dueDate = due;
    ticked.reminderID = QStringLiteral("R7");
    // The text has to match what the editor shows, the typed "x" included. With any other text the
    // patch would be refused.
    const NoteDocument outside = documentOf({ticked, BlockAttribute::of(text).block({run("bx")})});
    ASSERT_TRUE(view->applyExternalDocument(outside));
    EXPECT_EQ(document(), outside);
    EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*view->document()), outside);
    // Were the patch a step of its own, the user's next undo would take back somebody else's tick.
    EXPECT_EQ(view->document()->availableUndoSteps(), undoSteps);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(view->textCursor().selectionStart(), 1);
    EXPECT_EQ(view->textCursor().selectionEnd(), 3);

    // The typing before the patch is still the one step to undo, and the tick stays.
    view->undo();
    // The undo takes away the "x" alone. The ticked item keeps its new state, although it came
    // after the step now undone.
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
    // Starts from a fresh copy each time, so the one edit passed in is the sole difference from
    // the editor's document.
    const auto changed = [&](auto edit) {
        NoteDocument other = documentOf({item, text});
        edit(other);
        return other;
    };
    // Text, style, link, kind, number of blocks and ids are beyond a patch. The caller gets false
    // and has to load the document instead.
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
    // A document with no difference is accepted, so it does not cause a needless load.
    EXPECT_TRUE(view->applyExternalDocument(documentOf({item, text})));
    EXPECT_EQ(document(), documentOf({item, text}));
}

TEST_F(NoteTextViewTest, LoadingClampsTheCaretAndEmptiesUndo)
{
    load({paragraph("a long first line"), paragraph("second")});
    // The key replaces three characters from 12 on and leaves the caret at 13, beyond the end of
    // the next text.
    select(12, 15);
    key(Qt::Key_X);
    EXPECT_TRUE(view->document()->isUndoAvailable());

    // Calls the editor directly, because the fixture's load would set the count of changes back to
    // 0.
    view->load(documentOf({paragraph("short")}));
    EXPECT_FALSE(view->textCursor().hasSelection());
    // 13 is clamped to 5, the length of "short".
    EXPECT_EQ(view->textCursor().position(), 5);
    EXPECT_FALSE(view->document()->isUndoAvailable());
    EXPECT_FALSE(view->document()->isRedoAvailable());
    EXPECT_EQ(changes, 1) << "only the typing notified";

    select(2, 4);
    view->load(documentOf({paragraph("longer text")}));
    // The selection from 2 to 4 would fit the new text, but loading drops it and puts the caret at
    // its start.
    EXPECT_EQ(view->textCursor().position(), 2);
}

TEST_F(NoteTextViewTest, AFirstTextIsTypedIntoAtItsStart)
{
    std::unique_ptr<NoteTextView> awaiting(
        NoteTextView::makeEditor(nullptr, NoteTextView::Initially::awaitingLoad));
    awaiting->resize(300, 200);
    awaiting->load(documentOf({paragraph("first"), block(BlockKind::bullet, {run("second", 1)})}));
    // A cursor still bound to another document would move and type there and not in the text on
    // view.
    EXPECT_EQ(awaiting->textCursor().document(), awaiting->document());
    EXPECT_EQ(awaiting->textCursor().position(), 0);
    QTest::keyClick(awaiting.get(), Qt::Key_X);
    EXPECT_EQ(awaiting->currentDocument().blocks.first().runs.first().text, QStringLiteral("xfirst"));
}

TEST_F(NoteTextViewTest, AnyStoredDocumentLoadsAndCommits)
{
    Block duplicate = paragraph("one");
    Block again = block(BlockKind::checklist, {run("two")}, true);
    // Two blocks with one id, which loading has to resolve, since paragraphs are looked up by id.
    again.id = duplicate.id;
    // Three kinds of line break inside one run, style bits of which just the 1 survives loading,
    // and an empty run.
    Block odd = block(BlockKind::bullet, {run("line\nbreak\r\nand\u2029more", 8 | 16 | 1), run("", 2)});
    QList<Block> many;
    // One in seven is the same block: 0, 7 and so on up to 2996 make 429 holders of one id.
    for (int i = 0; i < 3000; ++i)
        many.append(i % 7 == 0 ? duplicate : paragraph(QString::number(i)));
    for (const QList<Block> &blocks : {QList<Block> {duplicate, again, odd}, many}) {
        load(blocks);
        const NoteDocument loaded = document();
        ASSERT_EQ(loaded.blocks.size(), blocks.size());
        const QList<QUuid> loadedIDs = idsOf(loaded);
        const QSet<QUuid> ids(loadedIDs.begin(), loadedIDs.end());
        EXPECT_EQ(ids.size(), loaded.blocks.size()) << "ids are made unique";
        // The first holder keeps the id, so a reference from elsewhere still finds a paragraph.
        EXPECT_EQ(loaded.blocks[0].id, duplicate.id) << "the first holder keeps its id";
        select(0, 0);
        key(Qt::Key_A);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(document().blocks.size(), blocks.size());
    }
    EXPECT_EQ(document().blocks[0].plainText(), "aone");
    load({duplicate, again, odd});
    // Each break becomes one space, the two characters of "\r\n" together too, so the block stays
    // one paragraph. The empty run is dropped.
    EXPECT_EQ(document().blocks[2].runs, QList<TextRun> {run("line break and more", 1)});
}

TEST_F(NoteTextViewTest, CheckedItemsAndLinksAreDecoratedOutsideTheText)
{
    load({block(BlockKind::checklist, {run("done")}, true),
        block(BlockKind::paragraph, {run("see "), run("here", 0, "https://e.example")})});
    // Lists the decorated stretches of a paragraph as text, with "_" after those that are
    // underlined, so "here_" is an underlined "here".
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
    // The first letter is gone, and the decoration has to cover what is left, not the old four
    // characters.
    EXPECT_EQ(decorations(0), QStringList {"one"});
    EXPECT_EQ(view->document()->availableUndoSteps(), 1) << "decorations are not edits";
}

// The fields of a block that outside patches and the user both change.
enum class Field { isChecked, dueDate, reminderID };
using FieldValue = std::variant<bool, std::optional<Timestamp>, std::optional<QString>>;

// The variant remembers which type it holds, so an absent due date and an absent reminder are
// different values.
FieldValue valueOf(const Block &block, Field field)
{
    switch (field) {
    case Field::isChecked:
        return block.isChecked;
    case Field::dueDate:
        return block.dueDate;
    case Field::reminderID:
        return block.reminderID;
    }
    return {};
}

// What the rule says a block shows: for each field, the latest outside value, unless a change the
// user made after that patch is in effect (not undone), in which case the latest such change.
class PatchRule {
public:
    // Keeps just the latest patch of a field, together with a revision one higher than any before
    // it.
    void patched(QUuid id, Field field, FieldValue value)
    {
        m_patches[{id, field}] = {std::move(value), ++m_revision};
    }
    // Notes the current revision without raising it. A change made after patch 3 carries 3 and
    // counts as newer than that patch, until patch 4 outranks it.
    void userChanged(QUuid id, Field field, FieldValue value, int commandsAfter)
    {
        m_userChanges.append({id, field, std::move(value), m_revision, commandsAfter});
    }
    // A new edit made at this point of the history drops the changes that were undone before it.
    void editedAt(int commandsBefore)
    {
        // A change recorded at command count 6 is dropped when a new edit starts from 5, because
        // redo can no longer bring it back.
        m_userChanges.removeIf(
            [&](const UserChange &change) { return change.commandsAfter > commandsBefore; });
    }
    // Without a patch the rule has nothing to say about the field. Otherwise say a patch has
    // revision 1 and the user then ticks the item as command 3: at 3 commands the tick is
    // expected, and undone to 2 the patched value, not the one from before the patch.
    std::optional<FieldValue> expected(QUuid id, Field field, int commands) const
    {
        const auto patch = m_patches.constFind({id, field});
        if (patch == m_patches.constEnd())
            return std::nullopt;
        std::optional<FieldValue> result = patch->first;
        // Changes are stored in the order they were made, so the last one that passes is the
        // latest still in effect.
        for (const UserChange &change : m_userChanges) {
            if (change.id == id && change.field == field && change.revision >= patch->second
                && change.commandsAfter <= commands)
                result = change.value;
        }
        return result;
    }
    bool hasPatches() const { return !m_patches.isEmpty(); }

private:
    struct UserChange {
        QUuid id;
        Field field;
        FieldValue value;
        int revision;
        // The number of undo steps right after the change. While the history stands at this number
        // or higher, the change is in effect.
        int commandsAfter;
    };
    QMap<std::pair<QUuid, Field>, std::pair<FieldValue, int>> m_patches;
    QList<UserChange> m_userChanges;
    int m_revision = 0;
};

TEST_F(NoteTextViewTest, RandomEditsUndosRedosAndOutsidePatchesKeepEveryRule)
{
    // A fixed seed repeats the same sequence in each run, so the step named in a failure can be
    // reached again.
    QRandomGenerator random(4242);
    load({block(BlockKind::checklist, {run("alpha")}, true, due, "R1"),
        block(BlockKind::bullet, {run("beta")}), paragraph("gamma"),
        block(BlockKind::numbered, {run("delta", 1)})});
    const NoteDocument initial = document();
    const Field fields[] = {Field::isChecked, Field::dueDate, Field::reminderID};
    PatchRule rule;
    // Serves as the position in the history: undo lowers it and redo raises it again.
    const auto commands = [&] { return view->document()->availableUndoSteps(); };
    const auto someDueDate = [&] { return std::optional(Timestamp(1.7e9 + random.bounded(1000))); };

    // Another device or the task list changes one field of one block.
    const auto patch = [&](int step) {
        // Starts from the document as it stands, so one field of one block is the sole difference
        // and the patch has to be accepted.
        NoteDocument theirs = document();
        Block &target = theirs.blocks[random.bounded(int(theirs.blocks.size()))];
        const Field field = fields[random.bounded(3)];
        if (field == Field::isChecked)
            target.isChecked = !target.isChecked;
        else if (field == Field::dueDate)
            target.dueDate = target.dueDate ? std::nullopt : someDueDate();
        else
            target.reminderID = target.reminderID ? std::nullopt : std::optional(QString::number(step));
        rule.patched(target.id, field, valueOf(target, field));
        // The patch may leave no trace in what the user can undo, redo or has selected, so all of
        // that is noted before it.
        const QTextCursor selection = view->textCursor();
        const int before = commands();
        const bool canRedo = view->document()->isRedoAvailable();
        ASSERT_TRUE(view->applyExternalDocument(theirs)) << "step " << step;
        EXPECT_EQ(document(), theirs) << "step " << step;
        EXPECT_EQ(commands(), before) << "step " << step;
        EXPECT_EQ(view->document()->isRedoAvailable(), canRedo) << "step " << step;
        EXPECT_EQ(view->textCursor(), selection) << "step " << step;
    };
    // The user ticks or unticks an item, or sets or clears its due date.
    const auto changeField = [&] {
        // Adding 1 lets the very end of the text be picked too. An empty range touches at least
        // one paragraph, so first() has something to return.
        const ParagraphInfo target
            = view->paragraphs({int(random.bounded(view->textLength() + 1)), 0}).first();
        const bool tick = random.bounded(2) == 0;
        const BlockAttribute changed = tick
            ? target.block.withCheckedToggled()
            : target.block.with(target.block.dueDate() ? std::nullopt : someDueDate());
        // Has to come before the edit, while the count still tells where the history was. The
        // change itself is recorded after it, with the new count.
        rule.editedAt(commands());
        view->setBlockAttributes({{target, changed}});
        const Block written = changed.block();
        const Field field = tick ? Field::isChecked : Field::dueDate;
        rule.userChanged(written.id, field, valueOf(written, field), commands());
    };
    const auto check = [&](int step) {
        const NoteDocument shown = document();
        // Compares the document the editor keeps with one read afresh from its text, which shows
        // at once when one of them missed a step.
        ASSERT_EQ(shown, DocumentTextBridge::blocksFromEditorText(*view->document())) << "step " << step;
        const QList<QUuid> ids = idsOf(shown);
        ASSERT_EQ(QSet<QUuid>(ids.begin(), ids.end()).size(), ids.size()) << "step " << step;
        // Clearing a text of several lines leaves a plain empty paragraph, its fields cleared.
        const bool cleared = shown.blocks.size() == 1 && shown.blocks[0].kind == BlockKind::paragraph
            && shown.blocks[0].runs.isEmpty();
        for (const Block &block : shown.blocks) {
            for (const Field field : fields) {
                // A field without a patch gives no expectation here. The comparison with the final
                // document further down covers those.
                const std::optional<FieldValue> expected = rule.expected(block.id, field, commands());
                if (expected && !cleared) {
                    ASSERT_TRUE(valueOf(block, field) == *expected)
                        << "step " << step << " field " << int(field);
                }
            }
        }
    };

    const Qt::Key keys[] = {Qt::Key_A, Qt::Key_B, Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete};
    for (int step = 0; step < 400; ++step) {
        // Of 14 outcomes, two each go to undo, redo, patches and field changes, and the other six
        // to keys.
        const int choice = int(random.bounded(14));
        if (choice <= 1) {
            key(Qt::Key_Z, Qt::ControlModifier);
        } else if (choice <= 3) {
            view->redo();
        } else if (choice <= 5) {
            patch(step);
        } else if (choice <= 7) {
            changeField();
        } else {
            const int length = view->textLength();
            const int anchor = int(random.bounded(length + 1));
            // One time in four the other end is random as well, which gives a selection in either
            // direction. Otherwise it is a plain caret.
            select(anchor, random.bounded(4) == 0 ? int(random.bounded(length + 1)) : anchor);
            const int before = commands();
            // Taken before the key, which may join the paragraph into another or end its list
            // formatting.
            const ParagraphInfo atCaret = view->paragraphs({view->textCursor().selectionStart(), 0}).first();
            key(keys[random.bounded(int(std::size(keys)))]);
            // A key may have no effect, such as Backspace at the very start of a plain text. The
            // history then stays as it was, and so does the model.
            if (commands() != before) {
                rule.editedAt(before);
                // Return or Backspace that ended a list item cleared its fields.
                const std::optional<ParagraphInfo> now = view->paragraph(atCaret.block.id());
                // The same id had a list kind before the key and is a plain paragraph now. Its
                // fields as they are count as the user's own changes, or the model would still
                // expect the patched values.
                if (now && atCaret.block.kind() != BlockKind::paragraph
                    && now->block.kind() == BlockKind::paragraph) {
                    for (const Field field : fields)
                        rule.userChanged(
                            now->block.id(), field, valueOf(now->block.block(), field), commands());
                }
            }
        }
        check(step);
    }
    ASSERT_TRUE(rule.hasPatches());
    const NoteDocument final = document();
    // Walks back through the whole history and checks the rule at each stop. The -1 in a message
    // marks this part of the run.
    while (view->document()->isUndoAvailable()) {
        view->undo();
        check(-1);
    }
    // Just the ids are compared with the start, because patched fields keep their outside values
    // when the edits around them are undone.
    ASSERT_EQ(idsOf(document()), idsOf(initial));
    while (view->document()->isRedoAvailable())
        view->redo();
    // Going all the way down and up again has to end in the same document, ids and patched fields
    // included.
    EXPECT_EQ(document(), final);
}

TEST_F(NoteTextViewTest, TrailingBlockChangesAreUndoable)
{
    const Block first = paragraph("a");
    load({first, paragraph(QString())});
    const BlockAttribute before = view->trailingBlock();
    // The last line has no text, so its attribute is all that can tell the states before and after
    // apart.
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
    // Without the break the four letters would be one step, and the first undo would take them
    // all.
    view->breakUndoGroup();
    QTest::keyClicks(view.get(), "cd");
    view->undo();
    EXPECT_EQ(lines(), QStringList {"ab"});
    view->undo();
    EXPECT_EQ(lines(), QStringList {""});
}

} // namespace
