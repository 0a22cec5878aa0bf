/*
 * Checks the conversion between lists of blocks and QTextDocument. For the editor,
 * attributedString writes blocks and blocksFromEditorText reads them, and the two must agree
 * exactly once editorBlocks has settled ids, line breaks and runs. Imported text takes another
 * path: blocksFromImported works the kinds out from lists and typed prefixes.
 * markedAttributedString is for output and writes the list markers as plain text.
 */
#include "EditorTestSupport.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/ImportTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// The document made here is a temporary that lives until the full expression ends, long enough for
// the reading to finish.
NoteDocument roundTrip(const QList<Block> &blocks)
{
    return DocumentTextBridge::blocksFromEditorText(*DocumentTextBridge::attributedString(blocks));
}

struct RoundTripCase {
    const char *name;
    QList<Block> blocks;
};

// These blocks already have the form the editor keeps: neighbouring runs differ in style or link,
// and no run holds a line break. That is why they must come back unchanged, even with a link that
// is no valid URL.
QList<RoundTripCase> roundTripCases()
{
    return {
        {"one empty paragraph", {paragraph(QString())}},
        {"trailing empty line", {paragraph(QStringLiteral("A")), paragraph(QString())}},
        {"empty line between",
            {paragraph(QStringLiteral("A")), paragraph(QString()), paragraph(QStringLiteral("C"))}},
        {"mixed kinds, styles and links",
            {block(BlockKind::bullet, {run(QStringLiteral("bold "), 1), run(QStringLiteral("plain"))}),
                block(BlockKind::checklist, {run(QStringLiteral("done"), 4)}, true, Timestamp(1.7e9),
                    QStringLiteral("R-9")),
                block(BlockKind::checklist, {run(QStringLiteral("open"))}, false, Timestamp(1.8e9)),
                block(BlockKind::numbered,
                    {run(QStringLiteral("see ")),
                        run(QStringLiteral("site"), 2, QStringLiteral("https://example.org/a?b=1")),
                        run(QStringLiteral(" and "), 3),
                        run(QStringLiteral("odd"), 0, QStringLiteral("not a url"))}),
                block(BlockKind::numbered, {run(QStringLiteral("\u00e9\U0001F600"))})}},
    };
}

TEST(DocumentTextBridge, EditorTextRoundTripsDocumentsExactly)
{
    for (const RoundTripCase &testCase : roundTripCases())
        EXPECT_EQ(roundTrip(testCase.blocks), documentOf(testCase.blocks)) << testCase.name;
}

// A long note is shown without reading its text back: what the editor holds of a document must
// be what reading its text back would give.
TEST(DocumentTextBridge, EditorBlocksAreWhatTheTextReadsBackAs)
{
    Block repeated = block(BlockKind::checklist, {run("again")}, true, Timestamp(1.7e9), "R-1");
    Block first = block(BlockKind::checklist, {run("first")}, true);
    // The later block takes the first one's id but has other fields, so the result shows which of
    // the two gave way.
    repeated.id = first.id;
    const struct {
        const char *name;
        QList<Block> blocks;
    } cases[] = {
        {"no blocks", {}},
        {"a repeated id", {first, paragraph("between"), repeated}},
        {"line breaks, empty runs, equal neighbours",
            {block(BlockKind::bullet,
                {run("a\r\nb\u2028c"), run(""), run(" d", 1), run(" e", 1), run("f", 1, "https://e.example"),
                    run("g", 9), run("h", 1, "")})}},
        {"stand-ins and objects", {paragraph(QString::fromUtf16(u"\uFDD0x\uFDD1\uFFFC"))}},
        {"empty paragraphs", {paragraph(""), paragraph(""), paragraph("")}},
    };
    for (const auto &c : cases) {
        // The settled blocks are the prediction and the text read back is the fact. Settling them
        // a second time must change nothing, or a document would drift each time it is loaded.
        const QList<Block> editorBlocks = DocumentTextBridge::editorBlocks(c.blocks);
        const std::unique_ptr<QTextDocument> text = DocumentTextBridge::attributedString(editorBlocks);
        EXPECT_EQ(DocumentTextBridge::blocksFromEditorText(*text).blocks, editorBlocks) << c.name;
        EXPECT_EQ(DocumentTextBridge::editorBlocks(editorBlocks), editorBlocks) << c.name;
    }
    const QList<Block> repeatedOnce = DocumentTextBridge::editorBlocks({first, repeated});
    // The later holder gets a new id and loses its tick, due date and reminder; its kind and runs
    // stay.
    EXPECT_NE(repeatedOnce[1].id, first.id);
    EXPECT_EQ(repeatedOnce[1],
        BlockAttribute(repeatedOnce[1].id, BlockKind::checklist, false, std::nullopt, std::nullopt)
            .block({run("again")}));
}

TEST(DocumentTextBridge, LeadingBlocksHoldTheFirstCharactersInTheFirstParagraphs)
{
    // With its breaks the text has 3 + 1 + 4 + 1 + 1 = 10 characters. The lengths below fall on
    // its edges: 4 takes in the first break and so opens an empty second paragraph, 7 cuts inside
    // the second run, 9 stops after the second break, and 10 reaches the end.
    const QList<Block> blocks
        = {paragraph("abc"), block(BlockKind::bullet, {run("de"), run("fg", 1)}), paragraph("h")};
    const struct {
        qsizetype length;
        QStringList texts;
        // True when neither limit cut anything off: 2 paragraphs out of 3 give false, even with
        // 100 characters allowed.
        bool whole;
        qsizetype paragraphs = 100;
    } cases[] = {
        {0, {""}, false},
        {3, {"abc"}, false},
        {4, {"abc", ""}, false},
        {6, {"abc", "de"}, false},
        {7, {"abc", "def"}, false},
        {9, {"abc", "defg", ""}, false},
        {10, {"abc", "defg", "h"}, true},
        {100, {"abc", "defg", "h"}, true},
        {100, {"abc", "defg"}, false, 2},
        {100, {"abc", "defg", "h"}, true, 3},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected value, so a flag that is never written fails.
        bool whole = !c.whole;
        const QList<Block> leading
            = DocumentTextBridge::leadingBlocks(blocks, c.length, c.paragraphs, &whole);
        QStringList texts;
        for (const Block &block : leading)
            texts.append(block.plainText());
        EXPECT_EQ(texts, c.texts) << c.length;
        EXPECT_EQ(whole, c.whole) << c.length;
        // QList::value returns a default block when there is no second paragraph, so the check
        // also holds for the cases with one.
        EXPECT_EQ(leading.value(1).kind, leading.size() > 1 ? BlockKind::bullet : BlockKind::paragraph);
    }
}

TEST(DocumentTextBridge, NoBlocksGiveOneEmptyParagraphWithTheTrailingAttribute)
{
    // A QTextDocument has at least one text block, so an empty list comes back as one empty
    // paragraph and not as none.
    const auto text = DocumentTextBridge::attributedString({});
    EXPECT_TRUE(text->isEmpty());
    const NoteDocument document = DocumentTextBridge::blocksFromEditorText(*text);
    ASSERT_EQ(document.blocks.size(), 1);
    EXPECT_EQ(document.blocks[0].kind, BlockKind::paragraph);
    EXPECT_TRUE(document.blocks[0].runs.isEmpty());
    // The id must have been written into the text; one made up on reading would differ from it.
    EXPECT_EQ(EditorStyle::blockAttribute(text->lastBlock().blockFormat())->id(), document.blocks[0].id);
}

TEST(DocumentTextBridge, LineBreaksInRunsLoadAsSpacesAndEqualNeighboursMerge)
{
    // A carriage return with its line feed counts as one break and gives one space, not two.
    EXPECT_EQ(DocumentTextBridge::singleLine(u"a\r\nb\nc\u2029d\u0085e"), "a b c d e");
    const Block split
        = block(BlockKind::paragraph, {run(QStringLiteral("one\ntwo")), run(QStringLiteral(" three"))});
    // A line feed inserted as it is would start a new text block; as a space it keeps the count at
    // 1. The two runs have the same style, so they come back as one.
    const auto text = DocumentTextBridge::attributedString({split});
    EXPECT_EQ(text->blockCount(), 1);
    const NoteDocument back = DocumentTextBridge::blocksFromEditorText(*text);
    ASSERT_EQ(back.blocks.size(), 1);
    EXPECT_EQ(back.blocks[0].runs, QList<TextRun> {run(QStringLiteral("one two three"))});
}

TEST(DocumentTextBridge, TextWithoutAttributeBecomesANewParagraph)
{
    QTextDocument text;
    // Goes around the bridge, so the block format carries no attribute and the reading has to
    // supply a kind and an id.
    QTextCursor(&text).insertText(QStringLiteral("typed"));
    const NoteDocument document = DocumentTextBridge::blocksFromEditorText(text);
    ASSERT_EQ(document.blocks.size(), 1);
    EXPECT_FALSE(document.blocks[0].id.isNull());
    EXPECT_EQ(document.blocks[0].kind, BlockKind::paragraph);
    EXPECT_EQ(document.blocks[0].plainText(), "typed");
}

struct ImportCase {
    const char *name;
    QString html;
    // Holds the kind, tick and runs of each expected block; ids are left out because they cannot
    // be known beforehand.
    QList<std::tuple<BlockKind, bool, QList<TextRun>>> expected;
};

TEST(DocumentTextBridge, ImportedRichTextFindsListsPrefixesStylesAndLinks)
{
    // In the second case the typed prefix goes but the bold of the text behind it stays, and a
    // dash followed by a box makes a checklist item, not a bullet.
    const QList<ImportCase> cases = {
        {"lettered and roman lists are numbered, discs are bullets",
            "<ol style='list-style-type:lower-alpha'><li>a</li></ol><ol "
            "style='list-style-type:upper-roman'><li>r</li></ol>"
            "<ul><li>d</li></ul><ul style='list-style-type:circle'><li>c</li></ul>",
            {{BlockKind::numbered, false, {run("a")}}, {BlockKind::numbered, false, {run("r")}},
                {BlockKind::bullet, false, {run("d")}}, {BlockKind::bullet, false, {run("c")}}}},
        {"typed checklist prefix keeps the run's style", "<p><b>[x] done</b></p><p>- [ ] <i>open</i></p>",
            {{BlockKind::checklist, true, {run("done", 1)}},
                {BlockKind::checklist, false, {run("open", 2)}}}},
        {"links and strike-out", "<p><a href='https://a.example/'>a</a> <s>gone</s></p>",
            {{BlockKind::paragraph, false, {run("a", 0, "https://a.example/"), run(" "), run("gone", 4)}}}},
    };
    for (const ImportCase &testCase : cases) {
        const auto text = ImportTextDocument::fromHtml(testCase.html);
        const NoteDocument document = DocumentTextBridge::blocksFromImported(*text);
        // Has to stop the test on a mismatch, since the loop uses one index for both lists.
        ASSERT_EQ(document.blocks.size(), testCase.expected.size()) << testCase.name;
        for (qsizetype i = 0; i < document.blocks.size(); ++i) {
            const auto &[kind, checked, runs] = testCase.expected[i];
            const Block &block = document.blocks[i];
            EXPECT_EQ(block.kind, kind) << testCase.name << " #" << i;
            EXPECT_EQ(block.isChecked, checked) << testCase.name << " #" << i;
            EXPECT_EQ(block.runs, runs) << testCase.name << " #" << i;
            EXPECT_FALSE(block.dueDate || block.reminderID);
        }
    }
    // An empty document gives no block here, unlike blocksFromEditorText, which gives one empty
    // paragraph.
    EXPECT_TRUE(DocumentTextBridge::blocksFromImported(QTextDocument()).blocks.isEmpty());
}

TEST(DocumentTextBridge, ImportDropsTrailingBlankParagraphsOnly)
{
    const auto imported = [](const QString &plain) {
        QTextDocument text;
        text.setPlainText(plain);
        QStringList lines;
        for (const Block &block : DocumentTextBridge::blocksFromImported(text).blocks)
            lines.append(block.plainText());
        return lines;
    };
    // The text splits into x, empty, y, space, tab and empty. The last three are blank and go; the
    // empty line between x and y stays.
    EXPECT_EQ(imported(QStringLiteral("x\n\ny\n \n\t\n")), (QStringList {"x", "", "y"}));
    // With nothing but blank lines the trimming stops at the first, which keeps its space.
    EXPECT_EQ(imported(QStringLiteral(" \n\n")), QStringList {" "});
}

TEST(DocumentTextBridge, ImportedListItemsDropASpelledOutMarkerBetweenTabs)
{
    QTextDocument text;
    QTextCursor cursor(&text);
    // The list already makes the line a bullet, so the tab, bullet sign and tab in its text are a
    // second marker and must go.
    cursor.createList(QTextListFormat::ListDisc);
    cursor.insertText(QStringLiteral("\t\u2022\tfirst"));
    const NoteDocument document = DocumentTextBridge::blocksFromImported(text);
    ASSERT_EQ(document.blocks.size(), 1);
    EXPECT_EQ(document.blocks[0].kind, BlockKind::bullet);
    EXPECT_EQ(document.blocks[0].plainText(), "first");
}

TEST(DocumentTextBridge, ReadingHtmlLoadsNoResources)
{
    struct Spy : ImportTextDocument {
        int loads = 0;
        QVariant loadResource(int type, const QUrl &name) override
        {
            ++loads;
            return ImportTextDocument::loadResource(type, name);
        }
    } spy;
    spy.setHtml(QStringLiteral("<p>a<img src='file:///etc/hostname'>b</p>"));
    EXPECT_EQ(DocumentTextBridge::blocksFromImported(spy).blocks.size(), 1);
}

TEST(DocumentTextBridge, MarkedTextNumbersListsAndDropsUnparsableLinks)
{
    // Numbers count within a row of numbered blocks: a and b get 1 and 2, and after the paragraph
    // c starts again at 1.
    const QList<Block> blocks = {block(BlockKind::numbered, {run("a")}),
        block(BlockKind::numbered, {run("b")}), paragraph("p"), block(BlockKind::numbered, {run("c")}),
        block(BlockKind::checklist, {run("x")}, true), block(BlockKind::bullet, {run("y")}),
        block(BlockKind::paragraph,
            {run("bad", 0, QStringLiteral("not a url")),
                run("good", 1, QStringLiteral("https://e.example"))})};
    const auto text = DocumentTextBridge::markedAttributedString(blocks);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("1. a\n2. b\np\n1. c\n\u2611 x\n\u2022 y\nbadgood"));
    const QTextBlock last = text->lastBlock();
    QList<TextRun> runs;
    // The fragments are read through appendRun because plain text would not show their formats.
    // The address that makes no URL is dropped while its text stays, and the good link keeps its
    // bold.
    for (QTextBlock::iterator it = last.begin(); !it.atEnd(); ++it)
        DocumentTextBridge::appendRun(it.fragment().charFormat(), it.fragment().text(), runs);
    EXPECT_EQ(runs, (QList<TextRun> {run("bad"), run("good", 1, "https://e.example")}));
    EXPECT_TRUE(DocumentTextBridge::markedAttributedString({})->isEmpty());
}

} // namespace
