#include "NoteTextViewFixture.h"
#include "editor/EditorPasteboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

const Timestamp due(1.75e9);

class PasteboardTest : public NoteTextViewTest {
protected:
    static const QMimeData &clipboard() { return *QApplication::clipboard()->mimeData(); }
    static QByteArray clipboardData(const char *type) { return clipboard().data(QString::fromLatin1(type)); }
    static void offer(const QList<std::pair<QString, QByteArray>> &formats)
    {
        auto *data = new QMimeData;
        for (const auto &[type, bytes] : formats)
            data->setData(type, bytes);
        QApplication::clipboard()->setMimeData(data);
    }
    static std::pair<QString, QByteArray> text(const QString &plain)
    {
        return {"text/plain", plain.toUtf8()};
    }
};

TEST_F(PasteboardTest, PartOfOneListLineCopiesAsItsCharactersAndPastesByWhereItGoes)
{
    load({block(BlockKind::bullet, {run("milk"), run("shake", 1)}), paragraph("abcd"), paragraph("")});
    select(2, 6);
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "lksh");
    const std::optional<QList<Block>> copied
        = Block::listFromJson(clipboardData(EditorPasteboard::blocksType));
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->size(), 1);
    EXPECT_EQ(copied->first().kind, BlockKind::bullet);
    EXPECT_EQ(copied->first().runs, (QList<TextRun> {run("lk"), run("sh", 1)}));
    const QByteArray rtf = clipboardData(EditorPasteboard::rtfType);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_FALSE(rtf.contains("\\u8226")) << "no bullet for part of a line";
    EXPECT_EQ(clipboardData(EditorPasteboard::rtfAlternateType), rtf);

    select(15, 15);
    view->pasteKeepingFormatting();
    EXPECT_EQ(document().blocks[2].kind, BlockKind::bullet) << "on an empty line the block keeps its kind";
    select(11, 11);
    view->pasteKeepingFormatting();
    EXPECT_EQ(lines(), (QStringList {"milkshake", "alkshbcd", "lksh"}));
    EXPECT_EQ(document().blocks[1].kind, BlockKind::paragraph) << "within a paragraph it joins the paragraph";
    EXPECT_EQ(document().blocks[1].runs, (QList<TextRun> {run("alk"), run("sh", 1), run("bcd")}));
}

TEST_F(PasteboardTest, WholeItemsCopyAsMarkdownBlocksAndMarkedRtf)
{
    const Block done = block(BlockKind::checklist, {run("done")}, true, due, "R1");
    const Block open = block(BlockKind::checklist, {run("open")});
    load({done, open, paragraph("")});
    select(0, 9);
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "- [x] done\n- [ ] open");
    EXPECT_EQ(Block::listFromJson(clipboardData(EditorPasteboard::blocksType)), (QList<Block> {done, open}));
    const QByteArray rtf = clipboardData(EditorPasteboard::rtfType);
    EXPECT_TRUE(rtf.contains("\\u9745") && rtf.contains("\\u9744")) << rtf.constData();

    select(10, 10);
    view->pasteKeepingFormatting();
    const NoteDocument pasted = document();
    ASSERT_EQ(lines(), (QStringList {"done", "open", "done", "open"}));
    for (int i : {2, 3}) {
        const Block &copy = pasted.blocks[i];
        const Block &original = pasted.blocks[i - 2];
        EXPECT_NE(copy.id, original.id);
        EXPECT_EQ(copy.kind, BlockKind::checklist);
        EXPECT_EQ(copy.isChecked, original.isChecked);
        EXPECT_EQ(copy.dueDate, original.dueDate);
        EXPECT_FALSE(copy.reminderID);
    }
    EXPECT_EQ(undoSteps(), 1);

    // The last line with its final newline touches the empty line after it too.
    load({paragraph("a"), block(BlockKind::bullet, {run("b")}), paragraph("")});
    select(2, 4);
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "- b\n");
    // An empty list line that the selection only ends on brings no marker along.
    load({block(BlockKind::bullet, {run("b")}), block(BlockKind::numbered, {})});
    view->selectAll();
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "- b\n");
    EXPECT_EQ(
        Block::listFromJson(clipboardData(EditorPasteboard::blocksType))->last().kind, BlockKind::numbered);
}

TEST_F(PasteboardTest, PasteKeepingFormattingTakesTheFirstFlavourThatReads)
{
    const QByteArray rtf = "{\\rtf1\\ansi {\\b rich}\\par}";
    const std::pair<QString, QByteArray> html {"text/html", "<ul><li>from <i>html</i></li></ul>"};
    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> formats;
        QList<Block> expected;
    };
    const Case cases[] = {
        {"blocks first",
            {{EditorPasteboard::blocksType,
                 EditorPasteboard::encodedBlocks({block(BlockKind::bullet, {run("own")})})},
                {"text/rtf", rtf}, text("plain")},
            {block(BlockKind::bullet, {run("own")})}},
        {"unreadable blocks fall through to RTF",
            {{EditorPasteboard::blocksType, "[{\"k\":7}"}, {"text/rtf", rtf}, html},
            {block(BlockKind::paragraph, {run("rich", 1)})}},
        {"RTF under the other name", {{"application/rtf", rtf}, text("plain")},
            {block(BlockKind::paragraph, {run("rich", 1)})}},
        {"HTML", {html, text("plain")}, {block(BlockKind::bullet, {run("from "), run("html", 2)})}},
        {"plain text with list lines", {text("- one\n[x] two")},
            {block(BlockKind::bullet, {run("one")}), block(BlockKind::checklist, {run("two")}, true)}},
    };
    for (const Case &c : cases) {
        load({paragraph("")});
        offer(c.formats);
        view->pasteKeepingFormatting();
        NoteDocument result = document();
        for (qsizetype i = 0; i < result.blocks.size() && i < c.expected.size(); ++i)
            result.blocks[i].id = c.expected[i].id;
        if (result.blocks.size() > c.expected.size() && result.blocks.last().plainText().isEmpty())
            result.blocks.removeLast();
        EXPECT_EQ(result.blocks, c.expected) << c.name;
    }
}

TEST_F(PasteboardTest, PlainPasteReadsOnlyTextAndNothingPastesNothing)
{
    load({paragraph("")});
    offer({{"text/rtf", "{\\rtf1 {\\b rich}}"}, text("- one\n2. two")});
    view->paste();
    EXPECT_EQ(document().blocks[0].kind, BlockKind::bullet);
    EXPECT_EQ(document().blocks[1].kind, BlockKind::numbered);
    EXPECT_EQ(lines(), (QStringList {"one", "two"}));

    load({paragraph("ab")});
    select(1, 1);
    auto *image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QApplication::clipboard()->setMimeData(image);
    view->paste();
    view->pasteKeepingFormatting();
    QApplication::clipboard()->clear();
    view->paste();
    view->pasteKeepingFormatting();
    offer({text(QString())});
    view->paste();
    view->pasteKeepingFormatting();
    EXPECT_EQ(lines(), QStringList {"ab"});
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(PasteboardTest, EmptySelectionsLeaveTheClipboardAndTextAlone)
{
    load({paragraph("abc")});
    offer({text("kept")});
    select(1, 1);
    view->copySelection();
    view->cut();
    key(Qt::Key_C, Qt::ControlModifier);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard().text(), "kept");
    EXPECT_EQ(lines(), QStringList {"abc"});

    select(0, 2);
    view->cut();
    EXPECT_EQ(clipboard().text(), "ab");
    EXPECT_EQ(lines(), QStringList {"c"});
    view->undo();
    EXPECT_EQ(lines(), QStringList {"abc"});
}

TEST_F(PasteboardTest, AMegabyteOfTextPastesAsOneUndoStep)
{
    QString big;
    for (int i = 0; big.size() < 1 << 20; ++i)
        big += QStringLiteral("line %1 of the pasted text\n").arg(i);
    load({paragraph("")});
    offer({text(big)});
    view->paste();
    EXPECT_EQ(document().blocks.size(), big.count(u'\n') + 1);
    EXPECT_EQ(changes, 1);
    view->undo();
    EXPECT_EQ(lines(), QStringList {""});
}

} // namespace
