/*
 * Checks how the editor answers keys, clicks, typing and input methods beyond plain text entry.
 * The tests send events to a shown view and read the result from the document, the caret, and the
 * counts of undo steps and change reports. Positions count characters, with a paragraph break as
 * one, and the state of an empty last line is read through trailingBlock. The link test needs
 * Opener, whose slot is found by name, so the generated moc file is included at the end.
 */
#include "NoteTextViewFixture.h"

#include <QApplication>
#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

const Timestamp due(1.75e9);

class EditingTest : public NoteTextViewTest {
protected:
    void SetUp() override
    {
        NoteTextViewTest::SetUp();
        view->show();
    }
    void caretAt(int position) { select(position, position); }
    // Mouse events of a scroll area go to its viewport, and the editor's rectangles are used as
    // points in it without conversion.
    void click(QPointF point) { QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point.toPoint()); }
    // Aims 13 to the right of and 8 below the corner of the item's line. The offsets must follow
    // where the editor puts the checkbox, or the clicks land beside it.
    QPointF checkboxCentre(int blockNumber) const
    {
        const ParagraphInfo item = view->paragraph(view->document()->findBlockByNumber(blockNumber));
        const QRectF line = *view->lineFragmentRect(item);
        return {line.left() + 5 + 8, line.top() + 8};
    }
};

TEST_F(EditingTest, ReturnOnAnEmptyListItemEndsTheList)
{
    for (const BlockKind kind : {BlockKind::bullet, BlockKind::numbered, BlockKind::checklist}) {
        const Block item = block(kind, {}, kind == BlockKind::checklist, std::nullopt, "R1");
        load({paragraph("a"), item, paragraph("b")});
        // The lines are a, empty and b, so 2 is the empty item.
        caretAt(2);
        // The first Return adds no line: the item becomes a paragraph in place and keeps its id.
        // The second one finds a plain line and breaks it.
        key(Qt::Key_Return);
        EXPECT_EQ(lines(), (QStringList {"a", "", "b"})) << rawValue(kind).toStdString();
        EXPECT_EQ(document().blocks[1], BlockAttribute::of(item).with(BlockKind::paragraph).block());
        EXPECT_EQ(undoSteps(), 1);
        key(Qt::Key_Return);
        EXPECT_EQ(lines(), (QStringList {"a", "", "", "b"})) << "a plain empty line breaks";
    }
}

TEST_F(EditingTest, ReturnAtTheStartOfAnItemOpensAFreshItemAboveIt)
{
    const Block item = block(BlockKind::checklist, {run("buy milk")}, true, due, "R1");
    load({paragraph("a"), item});
    caretAt(2);
    key(Qt::Key_Return);
    // Kept in a local because the reference below points into it.
    const NoteDocument after = document();
    ASSERT_EQ(after.blocks.size(), 3);
    const Block &above = after.blocks[1];
    EXPECT_EQ(above.kind, BlockKind::checklist);
    EXPECT_TRUE(above.runs.isEmpty());
    EXPECT_FALSE(above.isChecked || above.dueDate || above.reminderID);
    // The text that moved down is still the same item, so the fresh id goes to the empty line
    // above it.
    EXPECT_NE(above.id, item.id);
    EXPECT_EQ(after.blocks[2], item) << "the item keeps id, tick, due date and reminder";
    EXPECT_EQ(view->textCursor().position(), 3) << "the caret stays at the start of the item's text";
    EXPECT_EQ(undoSteps(), 1);

    // A plain paragraph follows the same rule: the text keeps its id and the empty line above gets
    // another.
    const Block plain = paragraph("text");
    load({plain});
    caretAt(0);
    key(Qt::Key_Return);
    ASSERT_EQ(document().blocks.size(), 2);
    EXPECT_EQ(document().blocks[0].kind, BlockKind::paragraph);
    EXPECT_NE(document().blocks[0].id, plain.id);
    EXPECT_EQ(document().blocks[1], plain);
}

TEST_F(EditingTest, BackspaceAtTheStartOfAnItemEndsItsListFormattingFirst)
{
    const Block item = block(BlockKind::checklist, {run("cd")}, true, due, "R1");
    load({paragraph("ab"), item});
    // Position 3 is the start of cd. The first Backspace only takes the list kind away, with the
    // tick, due date and reminder; the second, now in a plain paragraph, joins the lines.
    caretAt(3);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines(), (QStringList {"ab", "cd"}));
    EXPECT_EQ(document().blocks[1], BlockAttribute::of(item).with(BlockKind::paragraph).block({run("cd")}));
    EXPECT_EQ(undoSteps(), 1);
    key(Qt::Key_Backspace);
    EXPECT_EQ(lines(), QStringList {"abcd"});

    // The empty trailing line of a list turns plain too.
    load({block(BlockKind::bullet, {run("x")}), block(BlockKind::bullet, {})});
    // Position 2 is the empty last line, after x and its break.
    caretAt(2);
    key(Qt::Key_Backspace);
    EXPECT_EQ(view->trailingBlock().kind(), BlockKind::paragraph);
    EXPECT_EQ(lines(), (QStringList {"x", ""}));
}

TEST_F(EditingTest, ACheckboxClickTicksOnlyItsItemAndKeepsTheCaret)
{
    const Block first = block(BlockKind::checklist, {run("one")});
    const Block second = block(BlockKind::checklist, {run("two")}, true);
    load({first, second, paragraph("three")});
    // Position 10 is inside the third line, away from both items, so a caret moved by the click
    // would show.
    caretAt(10);
    click(checkboxCentre(1));
    EXPECT_FALSE(document().blocks[1].isChecked);
    EXPECT_FALSE(document().blocks[0].isChecked);
    EXPECT_EQ(view->textCursor().position(), 10);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(undoSteps(), 1);
    view->undo();
    EXPECT_TRUE(document().blocks[1].isChecked);
    EXPECT_EQ(view->textCursor().position(), 10) << "nor does its undo";

    // A double click arrives as a click, a press, a double click and a release: each click ticks.
    const QPoint box = checkboxCentre(0).toPoint();
    // The item starts unticked, so two clicks tick and untick it. If the double click were
    // swallowed or counted twice, it would end ticked.
    click(box);
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, box);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, box);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(document().blocks[0].isChecked);
    EXPECT_EQ(view->textCursor().position(), 10);
}

TEST_F(EditingTest, TheTrailingLinesCheckboxTicksTheTrailingBlock)
{
    load({paragraph("a"), block(BlockKind::checklist, {})});
    caretAt(0);
    // The last line is empty, so the tick changes no text, yet undo must still bring the old state
    // back.
    click(checkboxCentre(1));
    EXPECT_TRUE(view->trailingBlock().isChecked());
    view->undo();
    EXPECT_FALSE(view->trailingBlock().isChecked());
}

TEST_F(EditingTest, ABadgeClickAsksForTheDueDateEditorAtTheBadge)
{
    const Block item = block(BlockKind::checklist, {run("pay")}, false, due);
    load({item});
    caretAt(1);
    // Stays empty unless the editor asks, which tells a missing call from one with wrong values.
    std::optional<std::tuple<QUuid, std::optional<Timestamp>, QRect>> request;
    view->onRequestDueDate = [&](QUuid id, std::optional<Timestamp> date, QRect anchor) {
        request = {id, date, anchor};
    };
    const QRectF badge = *view->dueBadgeRect(view->allParagraphs().first());
    click(badge.center());
    ASSERT_TRUE(request);
    EXPECT_EQ(std::get<0>(*request), item.id);
    EXPECT_EQ(std::get<1>(*request), due);
    // toAlignedRect rounds outward to whole pixels, so the anchor covers the whole badge.
    EXPECT_EQ(std::get<2>(*request), badge.toAlignedRect());
    EXPECT_EQ(view->textCursor().position(), 1);

    view->onRequestDueDate = nullptr;
    click(badge.center());
    EXPECT_EQ(view->textCursor().position(), 1) << "the click is taken even with no one to ask";
    EXPECT_EQ(changes, 0);
}

TEST_F(EditingTest, UpdatingASelectionThatEndsTheTextConvertsTheTrailingLineInOneStep)
{
    load({paragraph("a"), paragraph("b"), paragraph(QString())});
    // The text ends with an empty paragraph, and only a selection up to textLength reaches it.
    select(0, view->textLength());
    // The three lines change in one call, so they make one undo step and one change report, and a
    // single undo brings them all back.
    view->updateBlocks(
        view->paragraphs({0, view->textLength()}), BlockTransforms::toggleKind(BlockKind::bullet, false));
    for (const Block &block : document().blocks)
        EXPECT_EQ(block.kind, BlockKind::bullet);
    EXPECT_EQ(view->textCursor().selectionEnd(), view->textLength()) << "the selection stays";
    EXPECT_EQ(undoSteps(), 1);
    EXPECT_EQ(changes, 1);
    view->undo();
    for (const Block &block : document().blocks)
        EXPECT_EQ(block.kind, BlockKind::paragraph);
}

TEST_F(EditingTest, ApplyingALink)
{
    load({paragraph("see ")});
    caretAt(4);
    // Without a selection the address itself is inserted as the text. Blanks around it are cut
    // off, and as it names no scheme it gets https.
    view->applyLink(QStringLiteral("  example.org \n"));
    EXPECT_EQ(document().blocks[0].runs,
        (QList<TextRun> {run("see "), run("example.org", 0, QStringLiteral("https://example.org"))}));
    // QTextCursor inserts text with the format of the character before it, which here is the link.
    // The exclamation mark must still come out as a plain run of its own.
    QTest::keyClicks(view.get(), "!");
    EXPECT_EQ(document().blocks[0].runs.last(), run("!")) << "typing goes on outside the link";

    select(0, 3);
    // An address with an at sign and no scheme becomes a mailto link.
    view->applyLink(QStringLiteral("me@example.org"));
    EXPECT_EQ(document().blocks[0].runs.first(), run("see", 0, QStringLiteral("mailto:me@example.org")));
    // A blank address removes the link. The word then has the same format as the space after it,
    // and the two merge into one run.
    view->applyLink(QStringLiteral(" "));
    EXPECT_EQ(document().blocks[0].runs.first(), run("see "));

    const NoteDocument before = document();
    caretAt(0);
    view->applyLink(std::nullopt);
    select(0, 3);
    view->applyLink(QStringLiteral("a b"));
    EXPECT_EQ(document(), before) << "no caret unlinking, no address that makes no URL";
}

TEST_F(EditingTest, EscapeGoesToTheWindow)
{
    struct Window : QWidget {
        int escapes = 0;
        void keyPressEvent(QKeyEvent *event) override { escapes += event->key() == Qt::Key_Escape; }
    } parent;
    // Qt passes a key event that a widget ignores on to its parent, which is how the window gets
    // to see it.
    view->setParent(&parent);
    key(Qt::Key_Escape);
    EXPECT_EQ(parent.escapes, 1) << "with no one listening, the window gets the key";

    // The spy counts as a listener on the signal. From here on the editor keeps the key for
    // itself, and the parent's count stays at 1.
    QSignalSpy cancels(view.get(), &NoteTextView::cancelOperation);
    key(Qt::Key_Escape);
    EXPECT_EQ(cancels.size(), 1);
    EXPECT_EQ(parent.escapes, 1);
    // A widget deletes its children, and this parent is on the stack while the fixture holds the
    // view too, so the view must leave before the parent goes.
    view->setParent(nullptr);
}

// Records the addresses that would open in another application.
class Opener : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public Q_SLOTS:
    // QDesktopServices calls this by name with the URL, so it must stay a slot with this name and
    // signature.
    void open(const QUrl &url) { opened.append(url.toString()); }
};

TEST_F(EditingTest, AClickOpensWebMailAndTelephoneLinksOnly)
{
    Opener opener;
    const QStringList schemes = {"http", "https", "mailto", "tel", "file", "javascript", "foo"};
    // The schemes that must not open get the handler too: a wrong call is then recorded instead of
    // reaching the desktop.
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &opener, "open");
    const QStringList addresses = {"https://e.example/a", "mailto:me@e.example", "tel:+4930123",
        "file:///etc/passwd", "javascript:alert(1)", "foo:bar"};
    QList<Block> blocks;
    for (const QString &address : addresses)
        blocks.append(block(BlockKind::paragraph, {run("link", 0, address), run(" text")}));
    load(blocks);
    for (int i = 0; i < addresses.size(); ++i) {
        // The caret goes back to the end before each click, so that its position afterwards tells
        // whether the click was taken as text.
        caretAt(view->textLength());
        QTextCursor word(view->document()->findBlockByNumber(i));
        // The cursor stands at the start of the block, which is the edge of the link; 6 pixels
        // further is inside the word.
        const QPoint point = view->cursorRect(word).center() + QPoint(6, 0);
        click(point);
        // The first three addresses are the web, mail and telephone ones, so the order of the list
        // matters.
        const bool openable = i < 3;
        EXPECT_EQ(opener.opened.contains(addresses[i]), openable) << addresses[i].toStdString();
        EXPECT_EQ(view->textCursor().position() != view->textLength(), !openable)
            << "any other link takes the click as text: " << addresses[i].toStdString();
    }
    // The handlers are registered for the whole process, so they are taken back before opener goes
    // out of scope.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

// Here from is the kind of the line before typing and kind the one expected after it. Equal kinds
// mean that the prefix stays as text.
struct PrefixCase {
    const char *typed;
    BlockKind from;
    BlockKind kind;
    bool isChecked;
};

TEST_F(EditingTest, ListPrefixesTypedAtTheStartMakeListItems)
{
    // A number of four digits makes no list, and neither does a letter. A bullet can still become
    // a checklist item, but a numbered item stays as it is.
    const PrefixCase cases[] = {
        {"- ", BlockKind::paragraph, BlockKind::bullet, false},
        {"* ", BlockKind::paragraph, BlockKind::bullet, false},
        {"[] ", BlockKind::paragraph, BlockKind::checklist, false},
        {"[ ] ", BlockKind::paragraph, BlockKind::checklist, false},
        {"[x] ", BlockKind::paragraph, BlockKind::checklist, true},
        {"12. ", BlockKind::paragraph, BlockKind::numbered, false},
        {"3) ", BlockKind::paragraph, BlockKind::numbered, false},
        {"1234. ", BlockKind::paragraph, BlockKind::paragraph, false},
        {"a. ", BlockKind::paragraph, BlockKind::paragraph, false},
        {"[X] ", BlockKind::bullet, BlockKind::checklist, true},
        {"- ", BlockKind::bullet, BlockKind::bullet, false},
        {"[ ] ", BlockKind::numbered, BlockKind::numbered, false},
    };
    for (const PrefixCase &c : cases) {
        const Block line = block(c.from, {run("text")});
        load({line});
        // Typing goes in front of existing text, to show that a conversion removes the prefix and
        // nothing else: a ticked box and a space leave a ticked item that still reads text, with
        // the caret at 0.
        caretAt(0);
        QTest::keyClicks(view.get(), c.typed);
        const Block shown = document().blocks[0];
        const bool converts = c.kind != c.from;
        EXPECT_EQ(shown.kind, c.kind) << c.typed;
        EXPECT_EQ(shown.isChecked, c.isChecked) << c.typed;
        EXPECT_EQ(shown.id, line.id) << c.typed;
        EXPECT_EQ(shown.plainText(), converts ? "text" : QString(c.typed) + "text") << c.typed;
        if (converts) {
            EXPECT_EQ(view->textCursor().position(), 0) << c.typed;
        }
    }
}

TEST_F(EditingTest, UndoAfterAPrefixBringsBackThePrefixThenTheTyping)
{
    load({paragraph(QString())});
    caretAt(0);
    // Two conversions happen on the way: the dash and space make a bullet, then the box and space
    // turn that into a checklist item.
    QTest::keyClicks(view.get(), "- [ ] ");
    EXPECT_EQ(view->trailingBlock().kind(), BlockKind::checklist);
    EXPECT_EQ(lines(), QStringList {""});
    // A conversion is a step apart from the typing before it. The first undo gives a bullet that
    // reads as the box and its space, the second takes those characters away, and the third
    // returns to a paragraph with the dash and space.
    view->undo();
    EXPECT_EQ(view->trailingBlock().kind(), BlockKind::bullet);
    EXPECT_EQ(lines(), QStringList {"[ ] "});
    view->undo();
    EXPECT_EQ(lines(), QStringList {""});
    view->undo();
    EXPECT_EQ(view->trailingBlock().kind(), BlockKind::paragraph);
    EXPECT_EQ(lines(), QStringList {"- "});

    // An input method that goes on composing converts nothing.
    load({paragraph(QString())});
    QTest::keyClicks(view.get(), "-");
    // The event commits a space while x is still being composed. The committed text then reads
    // like a bullet prefix, yet the line must stay a paragraph.
    QInputMethodEvent compose("x", {});
    compose.setCommitString(" ");
    QApplication::sendEvent(view.get(), &compose);
    EXPECT_EQ(document().blocks[0].kind, BlockKind::paragraph);
    EXPECT_EQ(lines(), QStringList {"- "});
}

} // namespace

#include "EditingBehaviourTests.moc"
