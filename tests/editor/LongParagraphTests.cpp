// A paragraph too long to lay out at every keystroke is shown in pieces; the note and every edit
// see the one paragraph it is.
#include "NoteTextViewFixture.h"
#include "editor/DocumentTextBridge.h"
#include "editor/EditorStyle.h"
#include "editor/LongParagraphs.h"
#include "editor/NoteTextPreview.h"
#include "support/Waits.h"

#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <functional>

namespace editortest {
namespace {

// Five-letter words and spaces, `length` characters in all.
QString words(qsizetype length)
{
    // Each character depends on its position alone: a space where i % 6 is 5, otherwise a to e, so
    // words(12) is "abcde abcde ". Tests can therefore work out where a word starts near any cut.
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += i % 6 == 5 ? QChar(u' ') : QChar(char16_t(u'a' + i % 6));
    return text;
}

// The text of each QTextBlock, and whether the block goes on from the one before.
QList<std::pair<QString, bool>> pieces(const QTextDocument &text)
{
    QList<std::pair<QString, bool>> result;
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next())
        result.append({block.text(), LongParagraphs::joinsPrevious(block)});
    return result;
}

void expectShortPieces(const QTextDocument &text)
{
    // length() counts the block's separator too, so one is taken off to get the number of
    // characters.
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next())
        EXPECT_LE(block.length() - 1, LongParagraphs::longestPiece) << "block " << block.blockNumber();
}

TEST_F(NoteTextViewTest, ALongParagraphIsShownInPiecesAndReadAsTheOneParagraphItIs)
{
    // Each repeat is seven UTF-16 units: three letters, a surrogate pair, and an e with its
    // combining accent. There is no space anywhere, so cuts have to fall between characters
    // without tearing the pair or the accent.
    QString emoji;
    while (emoji.size() < 70'000)
        emoji += QStringLiteral("xyz\U0001F600e\u0301");
    const QString text = words(100'000);
    struct Case {
        const char *name;
        QList<Block> blocks;
    };
    // In the first case the runs end at 16,000, 17,000 and 47,000 whatever the piece length, so a
    // run spread over several pieces must come back as one. In the last case the first run is one
    // unit short of loadedAtOnce, which puts the two halves of the emoji on either side of that
    // many units.
    const QList<Case> cases {
        {"words, styled and linked across the cuts",
            {paragraph("before"),
                block(BlockKind::checklist,
                    {run(text.left(16'000)), run(text.mid(16'000, 1'000), InlineStyle::boldBit),
                        run(text.mid(17'000, 30'000), 0, QStringLiteral("https://example.com")),
                        run(text.mid(47'000))},
                    true, Timestamp(1.8e9)),
                paragraph("after")}},
        {"no space to cut at: characters are kept whole", {paragraph(emoji)}},
        {"a note long enough to be built a slice at a time",
            {block(BlockKind::numbered, {run(words(300'000))}), paragraph("after")}},
        {"one paragraph built a part at a time, styles and a surrogate pair across the parts",
            {paragraph("before"),
                block(BlockKind::checklist,
                    {run(words(NoteTextView::loadedAtOnce - 1)),
                        run(QStringLiteral("\U0001F600") + words(1'000), InlineStyle::boldBit),
                        run(words(2 * NoteTextView::loadedAtOnce), 0, QStringLiteral("https://example.com"))},
                    true, Timestamp(1.8e9))}},
    };
    view->show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.blocks);
        // qWaitFor keeps the event loop running until the view reports that its text is complete.
        // A failure stops the test, as the checks below would be reading a partial text.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }, generousWaitMs));
        const QList<std::pair<QString, bool>> shown = pieces(*view->document());
        // More text blocks than note blocks means that something was cut; without this the loop
        // below could pass with nothing to check.
        EXPECT_GT(shown.size(), c.blocks.size());
        expectShortPieces(*view->document());
        for (qsizetype i = 1; i < shown.size(); ++i) {
            // A piece that starts a paragraph of its own is no cut, so the rules below do not
            // apply to it.
            if (!shown[i].second)
                continue;
            // A low surrogate or a combining mark at the front would mean that the cut went
            // through a character.
            EXPECT_FALSE(shown[i].first.front().isLowSurrogate() || shown[i].first.front().isMark()) << i;
            // A piece with a space in it offered a better place to cut, so it must end with one.
            // The emoji text has none and is let off.
            if (shown[i - 1].first.contains(u' ')) {
                EXPECT_TRUE(shown[i - 1].first.endsWith(u' ')) << "cut after a space, piece " << i;
            }
        }
        EXPECT_EQ(document(), documentOf(c.blocks));
        // Cutting a paragraph for display is no edit and must not be reported as one.
        EXPECT_EQ(changes, 0);
    }
}

// The longest character in any QTextBlock of the text, in UTF-16 units: what the shaper takes as one.
qsizetype longestCharacter(const QTextDocument &text)
{
    qsizetype longest = 0;
    for (QTextBlock block = text.firstBlock(); block.isValid(); block = block.next()) {
        const QString content = block.text();
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, content);
        // The distance between two neighbouring boundaries is one character's length.
        // toNextBoundary returns -1 past the last one, which ends the loop, so an empty block adds
        // nothing.
        for (qsizetype at = 0, next = 0; (next = graphemes.toNextBoundary()) >= 0; at = next)
            longest = std::max(longest, next - at);
    }
    return longest;
}

// One character of many combining marks has nowhere to be cut between characters: it is cut into
// short pieces, also at its end and in a paragraph short enough to be one piece, in the drawing of
// the note, in the start the editor shows at once and in its whole text, and still reads as the
// one paragraph it is.
TEST_F(NoteTextViewTest, ACharacterOfManyMarksIsShownInShortPieces)
{
    // Marks, and emoji joined to the one before.
    for (const QString &mark :
        {QStringLiteral("\u0301"), QStringLiteral("\U0001D167"), QStringLiteral("\u200D\u00A9")}) {
        // Dividing by the mark's size keeps the text near 1,048,576 units for each mark: U+0301 is
        // one unit, while the surrogate pair and the joiner with its symbol are two.
        const QString million = QStringLiteral("a") + mark.repeated((1 << 20) / mark.size());
        const QString thousand = QStringLiteral("a") + mark.repeated(1'000);
        for (const QString &text :
            {million, QStringLiteral("words before ") + thousand + QStringLiteral(" after")}) {
            SCOPED_TRACE(text.size());
            const QList<Block> blocks {paragraph(text), paragraph("after")};
            NoteTextPreview preview;
            preview.setSpellChecker(nullptr);
            preview.resize(300, 200);
            preview.load(documentOf(blocks));
            EXPECT_LE(longestCharacter(preview.text()), LongParagraphs::clusterPieceLength);
            load(blocks);
            // Measured straight after loading, when the view may still be building, and again
            // below once it is done, so both stages have to keep the limit.
            EXPECT_LE(longestCharacter(*view->document()), LongParagraphs::clusterPieceLength);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isBuilding(); }, 60'000));
            EXPECT_LE(longestCharacter(*view->document()), LongParagraphs::clusterPieceLength);
            for (QTextBlock block = view->document()->firstBlock(); block.isValid(); block = block.next()) {
                EXPECT_LE(block.length() - 1, LongParagraphs::longestPiece) << block.blockNumber();
                // A low surrogate in front would be the second half of a mark such as U+1D167.
                // front() needs a block with text, which holds here as neither paragraph is empty.
                EXPECT_FALSE(block.text().front().isLowSurrogate()) << block.blockNumber();
            }
            // The cuts must really be there in the text, while the document read back on the next
            // line must show none of them.
            EXPECT_GT(view->document()->blockCount(), blocks.size());
            EXPECT_EQ(document(), documentOf(blocks));
            select(0, view->textLength());
            EXPECT_EQ(
                DocumentTextBridge::plainText(*view->document(), 0, view->textLength()), text + "\nafter");
            // Ctrl+End goes to the end of "after", Up to the last line of the paragraph above and
            // End to that line's end, so the b lands behind the last mark.
            key(Qt::Key_End, Qt::ControlModifier);
            key(Qt::Key_Up);
            key(Qt::Key_End);
            key(Qt::Key_B);
            EXPECT_EQ(document().blocks[0].plainText(), text + u'b');
        }
        // Typed or pasted into a short paragraph.
        load({paragraph("words")});
        select(5, 5);
        const QString marks = mark.repeated(1'000);
        view->insertText(marks, NoteTextView::InsertionSource::paste);
        EXPECT_LE(longestCharacter(*view->document()), LongParagraphs::clusterPieceLength);
        EXPECT_EQ(lines(), QStringList {QStringLiteral("words") + marks});
        key(Qt::Key_End, Qt::ControlModifier);
        // The marks come in one at a time, so the character at the caret keeps growing across many
        // small edits and has to be cut again as it does.
        for (int i = 0; i < 300; ++i)
            view->insertText(mark, NoteTextView::InsertionSource::typing);
        EXPECT_LE(longestCharacter(*view->document()), LongParagraphs::clusterPieceLength);
        EXPECT_EQ(lines(), QStringList {QStringLiteral("words") + marks + mark.repeated(300)});
        // One undo removes all 300 typed marks and leaves the pasted ones, so cutting again in
        // between must not split the typing into several steps.
        view->undo();
        EXPECT_EQ(lines(), QStringList {QStringLiteral("words") + marks});
    }
}

TEST_F(NoteTextViewTest, EditsWherePiecesMeetActOnTheParagraphAsOneText)
{
    const QString text = words(40'000);
    const NoteDocument original = documentOf({block(BlockKind::checklist, {run(text)}, true)});
    const QUuid id = original.blocks[0].id;
    struct Case {
        const char *name;
        // A join is a position in the view's document, where the break between two pieces takes up
        // one place. The cut is the offset in the paragraph's own text, which has no such break.
        std::function<void(int join)> act;
        // What the paragraph's text becomes, from the place where the second piece starts in it.
        std::function<QStringList(int cut)> lines;
    };
    const auto typeAt = [&](int position, const QString &typed) {
        select(position, position);
        view->insertText(typed, NoteTextView::InsertionSource::typing);
    };
    const QList<Case> cases {
        {"Backspace at a piece's start deletes the character before it",
            [&](int join) {
                select(join, join);
                key(Qt::Key_Backspace);
            },
            [&](int cut) { return QStringList {text.left(cut - 1) + text.mid(cut)}; }},
        {"Delete at the end of a piece deletes the character after it",
            [&](int join) {
                // join - 1 is the end of the first piece, in front of the hidden break. Delete
                // must skip that break and remove the character at the cut, or the key would seem
                // to do nothing.
                select(join - 1, join - 1);
                key(Qt::Key_Delete);
            },
            [&](int cut) { return QStringList {text.left(cut) + text.mid(cut + 1)}; }},
        {"Ctrl+Backspace at a piece's start deletes the word before it",
            [&](int join) {
                select(join, join);
                key(Qt::Key_Backspace, Qt::ControlModifier);
            },
            [&](int cut) {
                // The character at cut - 1 is the space that ends the word, so the search starts
                // one before it. With "abcde abcde " and a cut at 12 it starts at 10, finds the
                // space at 5 and gives 6, the start of the second word.
                const qsizetype wordStart = text.lastIndexOf(u' ', cut - 2) + 1;
                return QStringList {text.left(wordStart) + text.mid(cut)};
            }},
        {"typing at a piece's start", [&](int join) { typeAt(join, "Z"); },
            [&](int cut) { return QStringList {text.left(cut) + "Z" + text.mid(cut)}; }},
        {"a list prefix typed at a piece's start is text", [&](int join) { typeAt(join, "- "); },
            [&](int cut) { return QStringList {text.left(cut) + "- " + text.mid(cut)}; }},
        {"Return at a piece's start ends the paragraph there",
            [&](int join) {
                select(join, join);
                key(Qt::Key_Return);
            },
            [&](int cut) {
                return QStringList {text.left(cut), text.mid(cut)};
            }},
        {"Return at the end of the piece before ends it there too",
            [&](int join) {
                // Both sides of a join are the same place in the paragraph, so this must end in
                // the same two lines as Return at the start of the second piece.
                select(join - 1, join - 1);
                key(Qt::Key_Return);
            },
            [&](int cut) {
                return QStringList {text.left(cut), text.mid(cut)};
            }},
        {"Return inside a piece",
            [&](int join) {
                select(join + 10, join + 10);
                key(Qt::Key_Return);
            },
            [&](int cut) {
                return QStringList {text.left(cut + 10), text.mid(cut + 10)};
            }},
        {"text pasted with a break inside a piece",
            [&](int join) {
                select(join + 10, join + 10);
                view->insertText("p\nq", NoteTextView::InsertionSource::paste);
            },
            [&](int cut) {
                return QStringList {text.left(cut + 10) + "p", "q" + text.mid(cut + 10)};
            }},
        {"deleting the whole of a piece leaves no empty piece",
            [&](int join) {
                const QTextBlock second = view->document()->findBlock(join);
                // length() includes the separator, so taking one off selects the piece's text and
                // leaves the break behind it out of the selection.
                select(join, join + second.length() - 1);
                key(Qt::Key_Delete);
            },
            [&](int cut) {
                // cut + 1 is the join again, so this finds the second piece. It reads the view,
                // and so is right only before the piece is deleted.
                const int length = view->document()->findBlock(cut + 1).length() - 1;
                return QStringList {text.left(cut) + text.mid(cut + length)};
            }},
        {"a piece typed longer than a piece may be is cut again",
            [&](int join) { typeAt(join + 3, QString(LongParagraphs::longestPiece, u'y')); },
            [&](int cut) {
                return QStringList {
                    text.left(cut + 3) + QString(LongParagraphs::longestPiece, u'y') + text.mid(cut + 3)};
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        load(original.blocks);
        const QTextBlock second = view->document()->firstBlock().next();
        // Without a second piece of the same paragraph there is no join, and none of the positions
        // below would mean anything.
        ASSERT_TRUE(LongParagraphs::joinsPrevious(second));
        const int join = second.position();
        // One off for the break between the two pieces. The expected lines have to be worked out
        // before the edit, because one case measures a piece in the view as it was loaded.
        const QStringList expected = c.lines(join - 1);
        c.act(join);
        EXPECT_EQ(lines(), expected);
        const NoteDocument changed = document();
        ASSERT_EQ(changed.blocks.size(), expected.size());
        // The part before a break goes on as the old paragraph, with its id and its tick; only the
        // part after it is new.
        EXPECT_EQ(changed.blocks[0].id, id);
        EXPECT_TRUE(changed.blocks[0].isChecked);
        if (expected.size() == 2) {
            EXPECT_NE(changed.blocks[1].id, id);
            EXPECT_EQ(changed.blocks[1].kind, BlockKind::checklist);
            EXPECT_FALSE(changed.blocks[1].isChecked) << "a new item, as after any break";
            EXPECT_EQ(view->textCursor().block().text().left(1), expected[1].left(1))
                << "the caret is at the new paragraph";
        }
        expectShortPieces(*view->document());
        // Cutting or joining pieces after the edit must not be reported as a further change.
        EXPECT_EQ(changes, 1);
        view->undo();
        // A single undo is enough to restore the whole note, so the new cuts must belong to the
        // same step as the edit.
        EXPECT_EQ(document(), original);
    }
}

TEST_F(NoteTextViewTest, AParagraphInPiecesChangesKindCopiesAndShowsItsMarkerAsOne)
{
    const QString text = words(60'000);
    load({block(BlockKind::checklist, {run(text)}), paragraph("after")});
    view->show();
    const QTextBlock second = view->document()->firstBlock().next();
    ASSERT_TRUE(LongParagraphs::joinsPrevious(second));

    // A caret in a later piece changes the whole paragraph, every piece laid out alike.
    select(second.position() + 5, second.position() + 5);
    view->toggleBlockKind(BlockKind::bullet);
    EXPECT_EQ(document().blocks[0].kind, BlockKind::bullet);
    EXPECT_EQ(lines(), (QStringList {text, "after"}));
    // The condition looks one block ahead and so stops before the last one: "after" is a paragraph
    // of its own and keeps its kind.
    for (QTextBlock block = view->document()->firstBlock(); block.next().isValid(); block = block.next())
        EXPECT_EQ(DocumentTextBridge::attribute(block).kind(), BlockKind::bullet) << block.blockNumber();

    select(0, view->textLength());
    const QList<Block> copied = view->selectedBlocks();
    // Two blocks, although the selection runs over more pieces than that: copying goes by
    // paragraphs.
    ASSERT_EQ(copied.size(), 2);
    EXPECT_EQ(copied[0].plainText(), text);
    EXPECT_EQ(DocumentTextBridge::plainText(*view->document(), 0, view->textLength()), text + "\nafter");

    // The marker and its clicks belong to the paragraph's first line only.
    EXPECT_TRUE(view->lineFragmentRect(view->paragraph(view->document()->firstBlock())));
    EXPECT_FALSE(view->lineFragmentRect(view->paragraph(second)));
}

// Reading again after a change gives what joining afresh gives, whichever block changed and
// however.
TEST(JoinedBlocks, FollowsEveryChangeAsJoiningAfreshWould)
{
    // block() gives a fresh id to whatever it builds; the null id is what sets a piece apart here
    // from a paragraph of its own.
    const auto piece = [](const QString &text, qint64 style = 0) {
        Block read = block(BlockKind::paragraph, {run(text, style)});
        read.id = QUuid();
        return read;
    };
    // Two pieces follow the checklist item and one follows the bullet, so joined up these are four
    // paragraphs: "first", "one two three ", "last" and "a b".
    QList<Block> blocks {paragraph("first"), block(BlockKind::checklist, {run("one ")}), piece("two "),
        piece("three "), paragraph("last"), block(BlockKind::bullet, {run("a ")}), piece("b")};
    // The changes build on one another, so their order matters and the indexes refer to the list
    // as it stands by then. removeAt(2) takes "back " out and moves the later blocks up by one;
    // insert(4) then puts " tail" behind "last" and moves the bullet to 5.
    const std::function<void(QList<Block> &)> changes[] = {
        [](QList<Block> &b) { b[3].runs[0].text.insert(2, u'X'); },
        [](QList<Block> &b) { b[1].runs[0].text = "ONE "; },
        [](QList<Block> &b) { b[2].runs.clear(); },
        [](QList<Block> &b) { b[2].runs = {run("back ")}; },
        [](QList<Block> &b) { b[0].runs[0].text += "!"; },
        [](QList<Block> &b) { b[0].runs.append(run(" bold", InlineStyle::boldBit)); },
        [&](QList<Block> &b) { b[3] = piece("styled", InlineStyle::boldBit); },
        [&](QList<Block> &b) { b[3] = piece("plain again"); },
        [](QList<Block> &b) { b[1].isChecked = true; },
        [](QList<Block> &b) { b[6].runs[0].text.prepend("x"); },
        [](QList<Block> &b) { b.removeAt(2); },
        [&](QList<Block> &b) { b.insert(4, piece(" tail")); },
        [](QList<Block> &b) {
            // Two blocks of different paragraphs change between one reading and the next: a piece
            // of the checklist item and the bullet's first block.
            b[2].runs[0].text += "y";
            b[5].runs[0].text += "z";
        },
    };
    // One object is kept across all the changes, so anything it holds on to from an earlier
    // reading is put to the test, while LongParagraphs::joined gets only the present list and
    // serves as the reference.
    JoinedBlocks joined;
    EXPECT_EQ(joined.of(blocks), LongParagraphs::joined(blocks));
    int step = 0;
    for (const auto &change : changes) {
        change(blocks);
        EXPECT_EQ(joined.of(blocks), LongParagraphs::joined(blocks)) << "change " << step++;
    }
}

} // namespace
} // namespace editortest
