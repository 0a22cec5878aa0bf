/*
 * Runs the note view's copy, cut, paste and drop and checks what arrives: blocks, runs, lines,
 * undo steps and the count of changes. The usual path is to load a note, place the selection by
 * document offset, put formats on the system clipboard and paste. A long paste goes in from the
 * event loop, so tests wait for it to end before they judge the result. Two tests hand the view a
 * clipboard content of their own, to control when a read returns. The clipboard belongs to the
 * process, so tests set it up before they rely on it.
 */
#include "NoteTextViewFixture.h"
#include "editor/EditorPasteboard.h"
#include "platform/services/ServicesProvider.h"
#include "support/Waits.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <chrono>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>

using namespace editortest;

namespace {

// A fixed moment, so that the date of a pasted item can be compared with that of the item copied.
const Timestamp due(1.75e9);

class PasteboardTest : public NoteTextViewTest {
protected:
    // Borrowed from the clipboard and good only until its contents change, so the tests ask again
    // after a copy instead of keeping the reference.
    static const QMimeData &clipboard() { return *QApplication::clipboard()->mimeData(); }
    // A type that is not on the clipboard gives an empty array, so a missing flavour shows up as a
    // failed comparison and not as an error here.
    static QByteArray clipboardData(const char *type) { return clipboard().data(QString::fromLatin1(type)); }
    // Replaces everything on the clipboard with these formats alone. A type given twice keeps its
    // last bytes.
    static void offer(const QList<std::pair<QString, QByteArray>> &formats)
    {
        auto *data = new QMimeData;
        for (const auto &[type, bytes] : formats)
            data->setData(type, bytes);
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
    }
    static std::pair<QString, QByteArray> text(const QString &plain)
    {
        return {"text/plain", plain.toUtf8()};
    }
    void waitForPaste()
    {
        // The wait handles events, which the remaining pieces of a paste need to go in. A failed
        // ASSERT leaves this helper only: the test that called it runs on and fails at its own
        // checks too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isPasting(); }, 60'000));
    }
};

// Another application's clipboard as the X server's reader gives it: read on any thread, each
// read held until the owner is let go.
class OwnerClipboard final : public ClipboardContent {
public:
    OwnerClipboard(std::map<QString, QByteArray> formats, std::shared_future<void> letGo)
        : m_formats(std::move(formats))
        , m_letGo(std::move(letGo))
    { }

    bool hasFormat(const QString &format) override { return m_formats.count(format) > 0; }
    Read read(const QString &format, qsizetype bound) override
    {
        // The wait has an end, so a test that stops before it lets the owner go does not leave a
        // reading thread stuck. After the timeout the read answers as usual.
        m_letGo.wait_for(std::chrono::milliseconds(generousWaitMs));
        if (!hasFormat(format))
            return {};
        const QByteArray &data = m_formats.at(format);
        // Data of exactly the bound is handed over. One byte more gives no data but sets the flag,
        // which sets "too large" apart from "not offered".
        return data.size() > bound ? Read {std::nullopt, true} : Read {data, false};
    }
    // Content from elsewhere is held to the size limits. The application's own copy is not, as
    // EveryNoteTheApplicationHoldsPastesWhole shows.
    bool isOwnCopy() const override { return false; }
    bool readsOnAnyThread() const override { return true; }

private:
    // Reads may come from another thread, and as the map is const after construction they need no
    // lock.
    const std::map<QString, QByteArray> m_formats;
    const std::shared_future<void> m_letGo;
};

TEST_F(PasteboardTest, PartOfOneListLineCopiesAsItsCharactersAndPastesByWhereItGoes)
{
    load({block(BlockKind::bullet, {run("milk"), run("shake", 1)}), paragraph("abcd"), paragraph("")});
    // "milkshake" fills offsets 0 to 9, so 2 to 6 takes "lk" from the first run and "sh" from the
    // styled one: a selection across two runs within one line.
    select(2, 6);
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "lksh");
    const std::optional<QList<Block>> copied
        = Block::listFromJson(clipboardData(EditorPasteboard::blocksType));
    // The checks below dereference the optional and take its first block, so the test has to stop
    // here if the JSON did not read.
    ASSERT_TRUE(copied);
    ASSERT_EQ(copied->size(), 1);
    EXPECT_EQ(copied->first().kind, BlockKind::bullet);
    EXPECT_EQ(copied->first().runs, (QList<TextRun> {run("lk"), run("sh", 1)}));
    const QByteArray rtf = clipboardData(EditorPasteboard::rtfType);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_FALSE(rtf.contains("\\u8226")) << "no bullet for part of a line";
    EXPECT_EQ(clipboardData(EditorPasteboard::rtfAlternateType), rtf);

    // The empty paragraph starts at 15: 9 characters, a break, 4 characters and another break. It
    // is pasted into before offset 11, as text put in at 11 would move this place.
    select(15, 15);
    view->pasteKeepingFormatting();
    EXPECT_EQ(document().blocks[2].kind, BlockKind::bullet) << "on an empty line the block keeps its kind";
    select(11, 11);
    view->pasteKeepingFormatting();
    EXPECT_EQ(lines(), (QStringList {"milkshake", "alkshbcd", "lksh"}));
    EXPECT_EQ(document().blocks[1].kind, BlockKind::paragraph) << "within a paragraph it joins the paragraph";
    // The paste splits "abcd" after the "a". Plain "a" and "lk" merge into one run, the styled
    // "sh" stays a run of its own, and "bcd" follows without taking on its style.
    EXPECT_EQ(document().blocks[1].runs, (QList<TextRun> {run("alk"), run("sh", 1), run("bcd")}));
}

TEST_F(PasteboardTest, WholeItemsCopyAsMarkdownBlocksAndMarkedRtf)
{
    const Block done = block(BlockKind::checklist, {run("done")}, true, due, "R1");
    const Block open = block(BlockKind::checklist, {run("open")});
    load({done, open, paragraph("")});
    // "done" ends at 4 and "open" spans 5 to 9, so both items are selected whole but the break
    // after the second is not. That is why the copied text ends without a newline.
    select(0, 9);
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "- [x] done\n- [ ] open");
    EXPECT_EQ(Block::listFromJson(clipboardData(EditorPasteboard::blocksType)), (QList<Block> {done, open}));
    const QByteArray rtf = clipboardData(EditorPasteboard::rtfType);
    EXPECT_TRUE(rtf.contains("\\u9745") && rtf.contains("\\u9744")) << rtf.constData();

    // Offset 10 is the empty last line, which the first pasted item takes over. The result
    // therefore has four lines and not five.
    select(10, 10);
    view->pasteKeepingFormatting();
    const NoteDocument pasted = document();
    ASSERT_EQ(lines(), (QStringList {"done", "open", "done", "open"}));
    // Blocks 2 and 3 are the copies of blocks 0 and 1. Tick and due date come along, while the id
    // is new and the reminder is left behind, so a copy shares neither with its original.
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
    // "a" and its break take offsets 0 and 1, so 2 to 4 covers "b" with its break and ends at the
    // start of the empty line.
    select(2, 4);
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "- b\n");
    // An empty list line that the selection only ends on brings no marker along.
    load({block(BlockKind::bullet, {run("b")}), block(BlockKind::numbered, {})});
    view->selectAll();
    view->copySelection();
    EXPECT_EQ(clipboard().text(), "- b\n");
    // The blocks flavour still holds the empty numbered line that the plain text shows only as a
    // final newline.
    EXPECT_EQ(
        Block::listFromJson(clipboardData(EditorPasteboard::blocksType))->last().kind, BlockKind::numbered);
}

// The order tried is the editor's blocks, RTF, HTML and then plain text. A flavour that is there
// but does not read hands over to the next one.
TEST_F(PasteboardTest, PasteKeepingFormattingTakesTheFirstFlavourThatReads)
{
    const QByteArray rtf = "{\\rtf1\\ansi {\\b rich}\\par}";
    const std::pair<QString, QByteArray> html {"text/html", "<ul><li>from <i>html</i></li></ul>"};
    struct Case {
        const char *name;
        QList<std::pair<QString, QByteArray>> formats;
        QList<Block> expected;
    };
    // Where several flavours are offered their texts mostly differ, so the result tells which one
    // was read. The JSON of the second case lacks its closing bracket and cannot be parsed.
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
        // A paste gives its blocks new ids, which no table can foresee. They are overwritten with
        // the expected ones so that the comparison below is about content, and the double bound
        // keeps the index inside both lists.
        for (qsizetype i = 0; i < result.blocks.size() && i < c.expected.size(); ++i)
            result.blocks[i].id = c.expected[i].id;
        // One empty line may be left after the pasted text. Only a single one at the very end is
        // forgiven: any other extra block still fails the comparison.
        if (result.blocks.size() > c.expected.size() && result.blocks.last().plainText().isEmpty())
            result.blocks.removeLast();
        EXPECT_EQ(result.blocks, c.expected) << c.name;
    }
}

TEST_F(PasteboardTest, PlainPasteReadsOnlyTextAndNothingPastesNothing)
{
    load({paragraph("")});
    // The RTF holds a different text without list markers, so the two list kinds below can come
    // only from the plain text.
    offer({{"text/rtf", "{\\rtf1 {\\b rich}}"}, text("- one\n2. two")});
    view->paste();
    EXPECT_EQ(document().blocks[0].kind, BlockKind::bullet);
    EXPECT_EQ(document().blocks[1].kind, BlockKind::numbered);
    EXPECT_EQ(lines(), (QStringList {"one", "two"}));

    load({paragraph("ab")});
    select(1, 1);
    // Three clipboards with nothing to paste follow: an image without text, an empty clipboard,
    // and a text flavour of zero bytes. Each is tried with both kinds of paste.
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
    // Unchanged lines alone would not show an empty undo step or a change reported for nothing, so
    // both counts are checked as well.
    EXPECT_EQ(undoSteps(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(PasteboardTest, EmptySelectionsLeaveTheClipboardAndTextAlone)
{
    load({paragraph("abc")});
    // This text is the marker: had a copy or cut without a selection written to the clipboard,
    // even an empty text, it would be gone.
    offer({text("kept")});
    select(1, 1);
    view->copySelection();
    view->cut();
    key(Qt::Key_C, Qt::ControlModifier);
    key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(clipboard().text(), "kept");
    EXPECT_EQ(lines(), QStringList {"abc"});

    // With a real selection cut does both halves of its work, and a single undo brings the text
    // back.
    select(0, 2);
    view->cut();
    EXPECT_EQ(clipboard().text(), "ab");
    EXPECT_EQ(lines(), QStringList {"c"});
    view->undo();
    EXPECT_EQ(lines(), QStringList {"abc"});
}

// Lines of text, `length` characters in all; the last line has text.
QString linesOf(qsizetype length)
{
    QString text;
    // Adds whole lines until there is enough to cut from. The length has to be at least 1, as the
    // closing full stop is put on in any case.
    for (int i = 0; text.size() < length; ++i)
        text += QStringLiteral("line %1 of the pasted text\n").arg(i);
    // One character short, to leave room for the full stop, which also covers a cut that falls
    // right after a newline. For a length of 30 the first line takes 26 characters, "lin" of the
    // next makes 29, and the full stop makes 30.
    text.truncate(length - 1);
    return text + u'.';
}

TEST_F(PasteboardTest, TheLongestPasteComesInAsOneUndoStep)
{
    // Exactly the limit, which is still accepted. The next test goes one character over it.
    const QString longest = linesOf(EditorPasteboard::maximumPasteLength);
    load({paragraph("")});
    offer({text(longest)});
    view->paste();
    // A piece at a time, events handled in between; nothing else edits the note meanwhile.
    EXPECT_TRUE(view->isPasting());
    EXPECT_LT(view->textLength(), longest.size());
    // The change is held back until the last piece is in: none is counted here and one after the
    // wait, not one for each piece.
    EXPECT_EQ(changes, 0);
    view->insertBlocks({paragraph("not now")});
    view->undo();
    waitForPaste();
    // One block for each line, so the block offered in the middle of the paste was turned away and
    // not kept for later.
    EXPECT_EQ(document().blocks.size(), longest.count(u'\n') + 1);
    EXPECT_EQ(view->textLength(), longest.size());
    EXPECT_EQ(changes, 1);
    view->undo();
    EXPECT_EQ(lines(), QStringList {""});
}

TEST_F(PasteboardTest, APasteTooLongIsRefusedWholeAndSaysWhy)
{
    // One character over the limit, in a text that also serves as the source of the blocks, RTF
    // and HTML below.
    const QString tooLong = linesOf(EditorPasteboard::maximumPasteLength + 1);
    const QList<Block> tooManyBlocks = NoteDocument::fromPlainText(tooLong).blocks;
    QString html = QStringLiteral("<p>") + tooLong.toHtmlEscaped() + QStringLiteral("</p>");
    // Done after the escaping, which would otherwise turn these tags into text. Each line becomes
    // a paragraph of its own.
    html.replace(u'\n', QStringLiteral("</p><p>"));
    QList<PasteError> refusals;
    // The callback stays set while the loop loads one note after another. It writes to a local
    // list, so no paste may still be under way when the test ends.
    view->onPasteRefused = [&](PasteError error) { refusals.append(error); };
    const auto drop = [&] {
        auto *data = new QMimeData;
        data->setText(tooLong);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        // A drop follows a drag that has entered the widget, so the enter event goes first.
        QApplication::sendEvent(view->viewport(), &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &event);
        // The events only borrow the data, and sendEvent returns once the event has been handled,
        // so it can be freed now.
        delete data;
    };
    const struct {
        const char *name;
        QList<std::pair<QString, QByteArray>> formats;
        std::function<void()> paste;
        // The usual answer, which a case overrides only where the size of the formatting, not the
        // length of the text, stops the paste.
        PasteError refusal = PasteError::textTooLong;
    } cases[] = {
        {"plain paste", {text(tooLong)}, [&] { view->paste(); }},
        {"plain text keeping formatting", {text(tooLong)}, [&] { view->pasteKeepingFormatting(); }},
        {"the editor's blocks",
            {{EditorPasteboard::blocksType, EditorPasteboard::encodedBlocks(tooManyBlocks)}},
            [&] { view->pasteKeepingFormatting(); }},
        {"RTF", {{"text/rtf", EditorPasteboard::rtf(tooManyBlocks)}},
            [&] { view->pasteKeepingFormatting(); }},
        // HTML with that much text is more than Qt reads in a moment.
        {"HTML", {{"text/html", html.toUtf8()}}, [&] { view->pasteKeepingFormatting(); },
            PasteError::formattingTooLarge},
        {"a drop", {}, drop},
    };
    for (const auto &c : cases) {
        load({paragraph("ab")});
        select(1, 1);
        refusals.clear();
        // The drop brings its own data and lists no formats, so this leaves an empty clipboard for
        // it.
        offer(c.formats);
        c.paste();
        // No wait comes before this check: the refusal has to arrive before the paste returns, and
        // exactly once.
        EXPECT_EQ(refusals, QList {c.refusal}) << c.name;
        // A plain EXPECT_TRUE does not print its operands, so a failure here does not write out a
        // text of this length.
        EXPECT_TRUE(lines() == QStringList {"ab"}) << c.name;
        EXPECT_EQ(undoSteps(), 0) << c.name;
        EXPECT_EQ(changes, 0) << c.name;
    }
}

// Rich flavours too large to read leave the paste to the plain text beside them; with none, the
// paste is refused and says so.
TEST_F(PasteboardTest, RichTextTooLargeToReadFallsThroughToItsPlainTextOrIsRefused)
{
    // The padding alone fills the limit, so the few characters around it push each flavour over.
    // Apart from its size the JSON is a valid empty list, and size is all that can stop it.
    const QByteArray padding(EditorPasteboard::maximumRichTextSize, ' ');
    const std::pair<QString, QByteArray> blocks {EditorPasteboard::blocksType, "[" + padding + "]"};
    const std::pair<QString, QByteArray> rtf {"text/rtf", "{\\rtf1 " + padding + "}"};
    const std::pair<QString, QByteArray> html {
        "text/html", "<p>" + QByteArray(EditorPasteboard::maximumHtmlLength, ' ') + "</p>"};
    load({paragraph("")});
    offer({blocks, rtf, html, text("- plain")});
    view->pasteKeepingFormatting();
    EXPECT_EQ(lines(), QStringList {"plain"});
    // The plain text is read with its list markers here too, as in a paste that had no other
    // flavour.
    EXPECT_EQ(document().blocks[0].kind, BlockKind::bullet);

    QList<PasteError> refusals;
    view->onPasteRefused = [&](PasteError error) { refusals.append(error); };
    for (const auto &flavour : {blocks, rtf, html}) {
        load({paragraph("ab")});
        refusals.clear();
        offer({flavour});
        view->pasteKeepingFormatting();
        EXPECT_EQ(refusals, QList {PasteError::formattingTooLarge}) << flavour.first.toStdString();
        EXPECT_EQ(lines(), QStringList {"ab"});
    }
}

// Elements nested beyond the cap lose their tags, not their text, however large the HTML they
// made.
TEST_F(PasteboardTest, HtmlNestedTooDeeplyPastesItsText)
{
    QByteArray html = "<b>bold</b>";
    // 1.25 MB, small once the tags too deep are gone.
    html += QByteArray("<div>").repeated(250'000);
    html += "deep <i>words</i>";
    load({paragraph("")});
    offer({{"text/html", html}});
    view->pasteKeepingFormatting();
    EXPECT_TRUE(lines() == (QStringList {"bold", "deep words"}));
    EXPECT_TRUE(document().blocks[0].runs == QList {run("bold", 1)});
}

// A note as long as D-Bus takes one copies into another note whole, and so does any longer note
// from the application's own copy.
TEST_F(PasteboardTest, EveryNoteTheApplicationHoldsPastesWhole)
{
    const QString longest = linesOf(ServicesProvider::maximumLength);
    load(NoteDocument::fromPlainText(longest).blocks);
    // A long note is built over several turns of the event loop. Selecting sooner could copy only
    // a part of it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }, 60'000));
    view->selectAll();
    view->copySelection();
    load({paragraph("")});
    view->pasteKeepingFormatting();
    waitForPaste();
    EXPECT_EQ(view->textLength(), longest.size());
    // The second round takes the same copy through the plain text flavour.
    load({paragraph("")});
    view->paste();
    waitForPaste();
    EXPECT_EQ(view->textLength(), longest.size());

    const QString longer = linesOf(EditorPasteboard::maximumPasteLength + 1);
    // The content below works on this object through a pointer, so it is declared first and
    // outlives it.
    QMimeData data;
    data.setText(longer);
    // The second argument marks the data as the application's own copy, which lifts the limit that
    // the same length ran into in the test above.
    MimeClipboardContent own(&data, true);
    EXPECT_EQ(EditorPasteboard::plainBlocks(own).blocks->size(), longer.count(u'\n') + 1);
    // Added after the content was made, which looks at the data when asked and so finds the new
    // flavour.
    data.setData(EditorPasteboard::blocksType,
        EditorPasteboard::encodedBlocks(NoteDocument::fromPlainText(longer).blocks));
    EXPECT_EQ(EditorPasteboard::textLength(*EditorPasteboard::formattedBlocks(own).blocks), longer.size());
}

} // namespace

namespace {

// A long paste into a note where it ends the paragraph it goes into differently.
struct PastePlace {
    const char *name;
    QList<Block> note;
    // Offsets as select takes them. Where the two differ the paste replaces a selection: 1 and 2
    // in "abc" take out the "b".
    int anchor;
    int position;
    QString text;
};

// In the first place "b" follows the last pasted item on its line. In the second the text ends in
// a break, which comes between the last item and the "c" left over. In the third nothing is left
// of the line, and its numbered kind meets pasted items that are bullets.
QList<PastePlace> pastePlaces(const QString &pasted)
{
    return {
        {"into the middle of a line", {paragraph("ab")}, 1, 1, pasted},
        {"ending with a break, over a selection",
            {paragraph("abc"), block(BlockKind::checklist, {run("next")})}, 1, 2, pasted + u'\n'},
        {"onto an empty list line", {block(BlockKind::numbered, {}), paragraph("after")}, 0, 0, pasted},
    };
}

} // namespace

// A paste too long for one turn ends as the same text as one put in at once, wherever it goes, its
// addresses linked to the end; keys pressed meanwhile act after it.
TEST_F(PasteboardTest, ALongPasteGoesInPieceByPieceAsItWouldAtOnce)
{
    QStringList items;
    // Three times what goes in at one turn, so the paste needs several and a seam between pieces
    // falls inside the list.
    for (int i = 0; i < 3 * NoteTextView::paragraphsPastedAtOnce; ++i)
        items.append(QStringLiteral("- item %1 at https://example.org/%1").arg(i));
    const QList<PastePlace> cases = pastePlaces(items.join(u'\n'));
    const auto kinds = [&] {
        QList<BlockKind> result;
        for (const Block &block : document().blocks)
            result.append(block.kind);
        return result;
    };
    for (const auto &c : cases) {
        load(c.note);
        select(c.anchor, c.position);
        // The result of putting all blocks in at once serves as the expectation, so the test need
        // not spell out what each place does with the ends of the text.
        view->insertBlocks(*EditorPasteboard::plainBlocks(c.text).blocks);
        QTest::keyClicks(view.get(), "xy");
        const QStringList atOnce = lines();
        const QList<BlockKind> kindsAtOnce = kinds();

        load(c.note);
        select(c.anchor, c.position);
        offer({text(c.text)});
        view->paste();
        // Without this a paste that went in at one go would pass and the test would prove nothing
        // about pieces.
        ASSERT_TRUE(view->isPasting()) << c.name;
        QTest::keyClicks(view.get(), "xy");
        waitForPaste();
        EXPECT_EQ(lines(), atOnce) << c.name;
        EXPECT_EQ(kinds(), kindsAtOnce) << c.name;
        // Counted since the second load: one for the whole paste and one for each of the two keys.
        EXPECT_EQ(changes, 3) << c.name;
        // The last item goes on with the keys typed.
        const QString address = "https://example.org/" + QString::number(items.size() - 2);
        // The caret is in block 0 in all three places, so item n ends up in block n. The last but
        // one is also near the end of the paste, where a link missed by a late piece would show.
        EXPECT_TRUE(document().blocks[items.size() - 2].runs.contains(run(address, 0, address))) << c.name;
    }
}

// While a paste goes in, the note's text with all of it is at hand for a save that cannot wait: the
// same text it has once the paste is in, wherever the paste goes.
TEST_F(PasteboardTest, TheTextWithAllOfAPasteIsAtHandWhileItGoesIn)
{
    QStringList items;
    for (int i = 0; i < 3 * NoteTextView::paragraphsPastedAtOnce; ++i)
        items.append(QStringLiteral("- item %1").arg(i));
    QList<PastePlace> cases = pastePlaces(items.join(u'\n'));
    // Each line is twice as long as a piece, so the paste has to stop and go on in the middle of a
    // line.
    const QString longLine(2 * NoteTextView::pastedAtOnce, u'w');
    cases.append(
        {"lines longer than a piece", {paragraph("ab")}, 1, 1, QStringList(3, longLine).join(u'\n')});
    // Ids are left out, as the blocks of the two documents need not carry the same ones.
    const auto content = [](const NoteDocument &document) {
        QList<std::pair<BlockKind, QString>> result;
        for (const Block &block : document.blocks)
            result.append({block.kind, block.plainText()});
        return result;
    };
    for (const auto &c : cases) {
        load(c.note);
        select(c.anchor, c.position);
        offer({text(c.text)});
        view->paste();
        ASSERT_TRUE(view->isPasting()) << c.name;
        // Taken when only a part is in. The paste then goes on, so asking for the whole text must
        // not disturb it.
        const NoteDocument whole = view->documentWithPaste();
        waitForPaste();
        EXPECT_TRUE(content(whole) == content(document())) << c.name;
        QSet<QUuid> ids;
        for (const Block &block : whole.blocks)
            ids.insert(block.id);
        // A set drops duplicates, so equal counts mean that no two blocks share an id, even where
        // the paste splits a line of the note.
        EXPECT_EQ(ids.size(), whole.blocks.size()) << c.name;
    }
}

// The owner of the clipboard may take its time: the note answers meanwhile, and what it hands over
// goes where the paste was asked for, or is refused there.
TEST_F(PasteboardTest, APasteWaitsForTheOwnerBesideTheNoteAndGoesWhereItWasAsked)
{
    QList<PasteError> refusals;
    view->onPasteRefused = [&](PasteError error) { refusals.append(error); };
    const struct {
        const char *name;
        QByteArray offered;
        QStringList pasted;
        QList<PasteError> refusals;
    } cases[] = {
        {"a word", "xyz", {"cab xyz"}, {}},
        {"too much", QByteArray(EditorPasteboard::maximumPlainTextSize + 1, 'x'), {"cab"},
            {PasteError::textTooLong}},
    };
    for (const auto &c : cases) {
        // Each round needs a new promise, since a promise can be fulfilled only once.
        std::promise<void> letGo;
        load({paragraph("ab")});
        select(2, 2);
        refusals.clear();
        view->pasteContent(
            std::make_unique<OwnerClipboard>(
                std::map<QString, QByteArray> {{"text/plain", c.offered}}, letGo.get_future().share()),
            NoteTextView::PasteKind::plain);
        // The owner still holds the data, so the call has returned without a result and the note
        // is unchanged.
        EXPECT_EQ(lines(), QStringList {"ab"}) << c.name;
        // The caret leaves the place of the paste and a "c" goes in before it, so the end of "ab"
        // moves from offset 2 to 3. The paste has to follow that place, not the caret or the old
        // number.
        select(0, 0);
        QTest::keyClicks(view.get(), "c");
        letGo.set_value();
        // In the refused case the lines match from the start, so the wait has to look for the
        // refusal as well.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return lines() == c.pasted && refusals == c.refusals; }, generousWaitMs))
            << c.name << ": " << lines().join(u'|').toStdString();
        // After the "c" the caret stood at 1. It returns to the place of the paste even when that
        // is refused: to 3, the end of "cab".
        EXPECT_EQ(view->textCursor().position(), c.pasted.first().size()) << c.name;
    }
}

// HTML that Qt takes a while to read keeps its formatting, read beside the main thread.
TEST_F(PasteboardTest, LargeHtmlReadBesideTheNoteKeepsItsFormatting)
{
    // The cap on nesting must lie above these 250 levels, as the bold text inside them has to keep
    // its style.
    QByteArray html = QByteArray("<div>").repeated(250) + "<p><b>bold</b> words</p>";
    // Goes past the size at which HTML on the ordinary clipboard is refused above. This content
    // may be read on any thread, and is then accepted.
    while (html.size() <= EditorPasteboard::maximumHtmlLength)
        html += "<p>more <i>words</i> of the text</p>";
    load({paragraph("")});
    std::promise<void> letGo;
    // Fulfilled before the paste starts, so reads do not wait for the owner.
    letGo.set_value();
    view->pasteContent(std::make_unique<OwnerClipboard>(
                           std::map<QString, QByteArray> {{"text/html", html}}, letGo.get_future().share()),
        NoteTextView::PasteKind::keepingFormatting);
    // Text alone would be there after the first piece, and isPasting alone would not tell whether
    // anything has arrived yet, so both are needed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->textLength() > 0 && !view->isPasting(); }, 60'000));
    ASSERT_GT(document().blocks.size(), 1);
    EXPECT_TRUE(document().blocks[0].runs == (QList {run("bold", 1), run(" words")}));
    EXPECT_TRUE(document().blocks[1].runs == (QList {run("more "), run("words", 2), run(" of the text")}));
}

// The caret ends after what was pasted, in view as after typing, wherever the paste went.
TEST_F(PasteboardTest, ThePasteKeepsTheCaretInView)
{
    const auto numbered = [](int count) {
        QStringList result;
        for (int i = 1; i <= count; ++i)
            result.append(QStringLiteral("Line %1").arg(i));
        return result;
    };
    QList<Block> longNote;
    for (const QString &line : numbered(300))
        longNote.append(paragraph(line));
    const struct {
        const char *name;
        QList<Block> note;
        QString pasted;
    } cases[] = {
        {"a word at the end", longNote, "word"},
        {"two lines at the end", longNote, "one\ntwo"},
        {"twenty lines at the end", longNote, numbered(20).join(u'\n')},
        {"a long text into an empty note", {paragraph("")}, numbered(300).join(u'\n')},
        {"a text pasted a piece at a time", {paragraph("")}, numbered(3000).join(u'\n')},
    };
    for (const auto &c : cases) {
        load(c.note);
        // The caret starts in view at the end, so a caret out of view afterwards is the doing of
        // the paste.
        view->moveCursor(QTextCursor::End);
        view->ensureCursorVisible();
        offer({text(c.pasted)});
        view->paste();
        waitForPaste();
        // The whole caret has to be inside the viewport: one cut off at the lower edge fails.
        EXPECT_TRUE(view->viewport()->rect().contains(view->cursorRect())) << c.name;
    }
}
