/*
 * Checks which words become links and which are marked as misspelt, first on plain strings and
 * then in a shown note view. The string tests fix the exact ranges that the detector and the
 * scanner return. The view tests load paragraphs, type, paste or scroll, and then read the result
 * from the document's runs or from the underlines in the block layouts. Marking after a load comes
 * later through the event loop, so those tests wait for it, while marking during typing is
 * expected at once.
 */
#include "NoteTextViewFixture.h"
#include "editor/LinkDetector.h"
#include "editor/SpellingScanner.h"
#include "support/Waits.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

TEST(LinkDetector, AddressesOfFourKinds)
{
    const std::pair<const char *, const char *> links[] = {
        {"https://e.example/a?b=c", "https://e.example/a?b=c"},
        {"HTTP://e.example", "HTTP://e.example"},
        {"www.e.example", "https://www.e.example"},
        {"www.e.example/path", "https://www.e.example/path"},
        {"me@e.example", "mailto:me@e.example"},
        {"mailto:me@e.example", "mailto:me@e.example"},
        {"tel:+49-30-123", "tel:+49-30-123"},
    };
    for (const auto &[word, address] : links)
        EXPECT_EQ(LinkDetector::linkAddress(QString(word)), QString(address)) << word;
    for (const char *word :
        {"ftp://e.example", "file:///etc/passwd", "javascript:alert(1)", "e.example", "foo:bar", "http://",
            "www.example", "me@localhost", "tel:abc", "mailto:x", "Mailto:me@e.example"})
        EXPECT_FALSE(LinkDetector::linkAddress(QString(word))) << word;
}

TEST(LinkDetector, FinishedWordsOnly)
{
    // The address holds a bracket pair of its own and is followed by a closing bracket and a full
    // stop. The link must keep "(b)" but drop the outer ")." and so covers 23 characters from
    // position 5.
    const QString text = "see (https://e.example/a_(b)). and me@e.example";
    using Link = LinkDetector::Link;
    // A paste of the whole line: both words are finished.
    EXPECT_EQ(LinkDetector::finishedLinks(text, {0, int(text.size())}, false),
        (QList<Link> {{{5, 23}, "https://e.example/a_(b)"}, {{35, 12}, "mailto:me@e.example"}}));
    // Typing the last character: the word at the caret is not finished.
    EXPECT_EQ(LinkDetector::finishedLinks(text, {int(text.size()) - 1, 1}, true), QList<Link> {});
    // Typing the space after the first address finishes it; untouched words are left.
    const QString typed = "https://e.example more";
    // The changed range {17, 1} is the space itself. It touches the end of the address at 0 to 17,
    // which is enough to finish that word, while "more" lies outside the change.
    EXPECT_EQ(
        LinkDetector::finishedLinks(typed, {17, 1}, true), (QList<Link> {{{0, 17}, "https://e.example"}}));
}

TEST(SpellingScanner, ChecksWordsOfALanguageOutsideLinks)
{
    FakeSpellChecker checker;
    checker.misspelled = {"teh", "wrd", "speling", "abc123", "snake_case", "e", "example", "me"};
    // Each word here that is not expected in the result is still listed as misspelt, so its
    // absence proves that it was skipped and not found correct. The range {4, 3} passes "wrd" off
    // as a link; the other skipped words hold a digit, an underscore or an address.
    const QString text = "teh wrd abc123 snake_case me@e.example https://e.example www.e.example speling";
    const QList<TextRange> found = SpellingScanner::misspelledWords(text, {{4, 3}}, checker);
    EXPECT_EQ(found, (QList<TextRange> {{0, 3}, {71, 7}}));
    // Without the link range "wrd" at 4 is reported. The last argument is the caret: 2 lies within
    // "teh", so that word is dropped.
    EXPECT_EQ(SpellingScanner::misspelledWords(text, {}, checker, 2), (QList<TextRange> {{4, 3}, {71, 7}}))
        << "the word being typed is left out";
    // Without a dictionary for the language nothing can be judged, so no word may be reported,
    // even those listed as misspelt.
    checker.dictionary = false;
    EXPECT_TRUE(SpellingScanner::misspelledWords(text, {}, checker).isEmpty());
}

class SpellingTest : public NoteTextViewTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up before its members are used here. The view has to be shown
        // because checking is limited to the text in sight.
        NoteTextViewTest::SetUp();
        spelling.misspelled = {"teh", "wrod", "helo"};
        view->show();
    }
    // The words drawn with a wavy underline.
    QStringList marked(int blockNumber = 0) const
    {
        QStringList words;
        const QTextBlock block = view->document()->findBlockByNumber(blockNumber);
        for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
            if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                words.append(block.text().mid(range.start, range.length));
        }
        return words;
    }
};

TEST_F(SpellingTest, MisspeltWordsAreMarkedOutsideTheTextOnceChecked)
{
    // "wrod" stands twice in the second paragraph, once as a link and once as plain text, so a
    // single mark shows that the link was passed over.
    load({paragraph("teh cat"),
        block(BlockKind::paragraph, {run("wrod", 0, "https://e.example"), run(" wrod")})});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !marked(0).isEmpty(); }, generousWaitMs));
    EXPECT_EQ(marked(0), QStringList {"teh"});
    EXPECT_EQ(marked(1), QStringList {"wrod"}) << "link text is not checked";
    EXPECT_EQ(view->misspelledWord(1), (TextRange {0, 3}));
    EXPECT_FALSE(view->misspelledWord(5));
    // Marking must not count as an edit: no undo step appears and no change is reported, or merely
    // opening a note would alter it.
    EXPECT_EQ(view->document()->availableUndoSteps(), 0);
    EXPECT_EQ(changes, 0);

    // Learning a word has to reach marks that are already drawn, without any edit to the text to
    // prompt a new check.
    spelling.addToDictionary("teh");
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked(0).isEmpty(); }, generousWaitMs));

    view->setSpellChecker(nullptr);
    load({paragraph("teh")});
    view->checkVisibleSpelling();
    EXPECT_TRUE(marked(0).isEmpty()) << "no checker marks nothing";
}

// A paragraph past the longest checked is data, not prose: it is left unmarked, at no cost.
TEST_F(SpellingTest, ParagraphsTooLongForProseAreNotChecked)
{
    // Swapping one character for a space keeps the length, so with "teh " in front the first
    // paragraph is exactly at the limit and the second is one character over it.
    const auto filler = [](int length) { return QString(length, u'a').replace(40, 1, u' '); };
    const QString longest = "teh " + filler(NoteTextView::longestCheckedParagraph - 4);
    load({paragraph(longest), paragraph(longest + "a")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }, generousWaitMs));
    // Each paragraph is brought into view and checked directly. Without this the second could be
    // unmarked just because it was out of sight or its check had not yet run.
    for (int paragraph : {0, 1}) {
        view->setTextCursor(QTextCursor(view->document()->findBlockByNumber(paragraph)));
        view->ensureCursorVisible();
        view->checkVisibleSpelling();
    }
    EXPECT_EQ(marked(0), QStringList {"teh"});
    EXPECT_TRUE(marked(1).isEmpty());
}

TEST_F(SpellingTest, TheContextMenuCorrectsAndLearnsTheWordUnderIt)
{
    load({paragraph("a teh cat")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !marked().isEmpty(); }, generousWaitMs));
    // The menu depends on the word under the given point, so each call builds a new one. The
    // caller owns it, hence the unique_ptr.
    const auto menuAt = [&](int position) {
        QTextCursor at(view->document());
        at.setPosition(position);
        return std::unique_ptr<QMenu>(view->createContextMenu(view->cursorRect(at).center()));
    };
    const auto texts = [](const QMenu &menu) {
        QStringList result;
        for (const QAction *action : menu.actions())
            result.append(action->text());
        return result;
    };
    EXPECT_FALSE(texts(*menuAt(8)).contains("Add to Dictionary")) << "not over a misspelt word";

    std::unique_ptr<QMenu> menu = menuAt(3);
    // The fake checker's suggestion comes first, and the empty text is the separator that sets
    // these entries apart from the usual ones.
    ASSERT_EQ(texts(*menu).mid(0, 3), (QStringList {"teh!", "Add to Dictionary", QString()}));
    menu->actions().at(0)->trigger();
    EXPECT_EQ(lines(), QStringList {"a teh! cat"});
    // A correction is an ordinary edit, unlike a mark: it is reported once and one undo takes it
    // back.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(undoSteps(), 1);
    view->undo();
    EXPECT_EQ(lines(), QStringList {"a teh cat"});

    menu = menuAt(3);
    menu->actions().at(1)->trigger();
    EXPECT_FALSE(spelling.misspelled.contains("teh"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return marked().isEmpty(); }, generousWaitMs));
    EXPECT_EQ(lines(), QStringList {"a teh cat"});
}

TEST_F(SpellingTest, TheWordBeingTypedIsMarkedOnceFinished)
{
    load({paragraph(QString())});
    QTest::keyClicks(view.get(), "helo");
    EXPECT_TRUE(marked().isEmpty());
    // The count is taken before the space so that the check below proves a new lookup, made when
    // the word ends.
    const int lookups = spelling.lookups;
    QTest::keyClicks(view.get(), " ");
    EXPECT_EQ(marked(), QStringList {"helo"});
    EXPECT_GT(spelling.lookups, lookups);

    // Typing, deleting and retyping the last letter leaves the caret at the end of "teh", which
    // therefore still counts as being typed. Moving the caret away is enough to finish it; no
    // further character is needed.
    QTest::keyClicks(view.get(), "teh");
    key(Qt::Key_Backspace);
    QTest::keyClicks(view.get(), "h");
    EXPECT_EQ(marked(), QStringList {"helo"}) << "deleting inside the word keeps it unfinished";
    key(Qt::Key_Home);
    EXPECT_EQ(marked(), (QStringList {"helo", "teh"})) << "leaving the word finishes it";
}

TEST_F(SpellingTest, OnlyWhatIsShownIsChecked)
{
    QList<Block> blocks;
    for (int i = 0; i < 400; ++i)
        blocks.append(paragraph(QStringLiteral("line %1 teh").arg(i)));
    load(blocks);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !marked(0).isEmpty(); }, generousWaitMs));
    // Each of the 400 lines holds two plain words, so looking them all up would take 800 lookups.
    // A count under 100 shows that lines out of sight were left for later.
    EXPECT_LT(spelling.lookups, 100);
    EXPECT_TRUE(marked(399).isEmpty());
    // Lay out the whole text, which Qt otherwise does bit by bit, so that its end can be shown.
    view->document()->documentLayout()->blockBoundingRect(view->document()->lastBlock());
    // Lets the scroll bar take up the new height before its maximum is read; with a stale maximum
    // the view would stop short of the last line.
    QApplication::processEvents();
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !marked(399).isEmpty(); }, generousWaitMs));
}

TEST_F(SpellingTest, AddressesBecomeLinksWhenTheirWordEndsInOneStepWithTheTyping)
{
    load({paragraph(QString())});
    QTest::keyClicks(view.get(), "see www.e.example");
    EXPECT_EQ(document().blocks[0].runs, QList<TextRun> {run("see www.e.example")}) << "not finished yet";
    QTest::keyClicks(view.get(), ". ok");
    EXPECT_EQ(document().blocks[0].runs,
        (QList<TextRun> {run("see "), run("www.e.example", 0, "https://www.e.example"), run(". ok")}));
    // Turning the word into a link joins the typing's undo step. Otherwise the first undo would
    // remove the link alone and leave the text.
    EXPECT_EQ(undoSteps(), 1);
    view->undo();
    EXPECT_EQ(lines(), QStringList {""});

    load({paragraph(QString())});
    QTest::keyClicks(view.get(), "me@e.example");
    // Return finishes the word just as a space does, and the link stays in the paragraph it was
    // typed in.
    key(Qt::Key_Return);
    EXPECT_EQ(document().blocks[0].runs, (QList<TextRun> {run("me@e.example", 0, "mailto:me@e.example")}));
    QTest::keyClicks(view.get(), "ftp://e.example javascript:alert(1) ");
    EXPECT_EQ(document().blocks[1].runs, QList<TextRun> {run("ftp://e.example javascript:alert(1) ")});
}

TEST_F(SpellingTest, PastedAddressesBecomeLinks)
{
    load({paragraph("x")});
    select(1, 1);
    // The clipboard takes ownership of the data, so it is not deleted here.
    auto *data = new QMimeData;
    data->setText(" go to https://e.example/a\ntel:+4930123");
    QApplication::clipboard()->setMimeData(data);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(document().blocks[0].runs,
        (QList<TextRun> {run("x go to "), run("https://e.example/a", 0, "https://e.example/a")}));
    EXPECT_EQ(document().blocks[1].runs, (QList<TextRun> {run("tel:+4930123", 0, "tel:+4930123")}));
    QTest::keyClicks(view.get(), "9");
    EXPECT_EQ(document().blocks[1].runs.last(), run("9")) << "typing after a pasted link is not linked";
    // One step is the paste together with both of its links, the other is the typed "9".
    EXPECT_EQ(undoSteps(), 2);
}

} // namespace
