/*
 * Covers the ways between notes and text formats: plain text read into blocks, and blocks written
 * as Markdown or HTML. Import goes line by line: fromPlainText makes plain paragraphs, while
 * Block::fromLine recognises list and checkbox markers and numberedListRemainder handles the
 * numbered ones. Export looks at neighbouring blocks too, since numbering and HTML lists depend on
 * where a kind starts and stops. Expected results are written out as literal strings.
 */
#include "model/NoteDocument.h"

#include <gtest/gtest.h>

namespace {

TextRun run(const QString &text, qint64 style = 0, std::optional<QString> link = std::nullopt)
{
    return TextRun {text, InlineStyle {style}, std::move(link)};
}

// Empty text gives a block with no runs, not one with an empty run. Tests that need an empty run
// set `runs` themselves.
Block block(BlockKind kind, const QString &text = QString(), bool checked = false)
{
    Block block;
    block.id = QUuid::createUuid();
    block.kind = kind;
    block.isChecked = checked;
    if (!text.isEmpty())
        block.runs.append(run(text));
    return block;
}

NoteDocument documentOf(QList<Block> blocks)
{
    return NoteDocument {1, std::move(blocks)};
}

} // namespace

// A text with n line breaks gives n + 1 blocks, so even an empty string gives one empty block, and
// a final newline adds another. "\r\n" counts as one break: "\r\r\n" is a lone "\r" and then a
// pair, which makes three empty lines.
TEST(PlainTextImport, SplitsLinesAtEveryKindOfLineBreak)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {QString()}},
        {QStringLiteral("a\r\nb\rc"), {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {QStringLiteral("a\n"), {QStringLiteral("a"), QString()}},
        {QStringLiteral("\r\r\n"), {QString(), QString(), QString()}},
        {QString::fromUtf8("a\u2028b\u2029c"),
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
    };
    for (const Case &c : cases) {
        const NoteDocument document = NoteDocument::fromPlainText(c.text);
        EXPECT_EQ(document.version, 1);
        QStringList lines;
        for (const Block &b : document.blocks) {
            lines.append(b.plainText());
            EXPECT_EQ(b.kind, BlockKind::paragraph);
            // Keeps imported empty lines equal in shape to blocks that were never typed in; an
            // empty run would count as different content.
            EXPECT_EQ(b.runs.isEmpty(), b.plainText().isEmpty()) << "an empty line has no runs";
        }
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
    }
    // Blocks from one import must not share an id.
    const NoteDocument twice = NoteDocument::fromPlainText(u"x\ny");
    EXPECT_NE(twice.blocks[0].id, twice.blocks[1].id);
}

// A marker counts only at the very start of the line and only with a plain space after it, so
// "-item" and "  - item" stay paragraphs with their text untouched.
TEST(PlainTextImport, ClassifiesListAndCheckboxMarkers)
{
    struct Case {
        QString line;
        BlockKind kind;
        bool checked;
        QString text;
    };
    const auto checklist = BlockKind::checklist;
    const auto bullet = BlockKind::bullet;
    const auto paragraph = BlockKind::paragraph;
    const auto numbered = BlockKind::numbered;
    // Checkbox forms must be tried before bullets, because "- [ ] x" also begins with "- ". The
    // upper-case X is accepted after "- " or alone but not after "* ", where the line becomes a
    // bullet that keeps "[X] x". Just one space goes with the marker, so "[X]  x" keeps a leading
    // space, and the rest isn't searched again: "- 1. x" is a bullet with the text "1. x". A
    // combining mark on the space makes it another character, so no marker is found.
    const Case cases[] = {
        {QStringLiteral("- [ ] "), checklist, false, QString()},
        {QStringLiteral("- [ ] x"), checklist, false, QStringLiteral("x")},
        {QStringLiteral("- [] x"), checklist, false, QStringLiteral("x")},
        {QStringLiteral("- [x] x"), checklist, true, QStringLiteral("x")},
        {QStringLiteral("- [X] x"), checklist, true, QStringLiteral("x")},
        {QStringLiteral("* [ ] x"), checklist, false, QStringLiteral("x")},
        {QStringLiteral("* [x] x"), checklist, true, QStringLiteral("x")},
        {QStringLiteral("* [X] x"), bullet, false, QStringLiteral("[X] x")},
        {QStringLiteral("[ ] x"), checklist, false, QStringLiteral("x")},
        {QStringLiteral("[] x"), checklist, false, QStringLiteral("x")},
        {QStringLiteral("[x] x"), checklist, true, QStringLiteral("x")},
        {QStringLiteral("[X]  x"), checklist, true, QStringLiteral(" x")},
        {QString::fromUtf8("\u2610 todo"), checklist, false, QStringLiteral("todo")},
        {QString::fromUtf8("\u2611 Done"), checklist, true, QStringLiteral("Done")},
        {QString::fromUtf8("\u2713 ok"), checklist, true, QStringLiteral("ok")},
        {QStringLiteral("[x]x"), paragraph, false, QStringLiteral("[x]x")},
        {QStringLiteral("- item"), bullet, false, QStringLiteral("item")},
        {QStringLiteral("* item"), bullet, false, QStringLiteral("item")},
        {QStringLiteral("+ item"), bullet, false, QStringLiteral("item")},
        {QString::fromUtf8("\u2022 item"), bullet, false, QStringLiteral("item")},
        {QStringLiteral("- "), bullet, false, QString()},
        {QStringLiteral("- 1. x"), bullet, false, QStringLiteral("1. x")},
        {QStringLiteral("-item"), paragraph, false, QStringLiteral("-item")},
        {QStringLiteral("  - item"), paragraph, false, QStringLiteral("  - item")},
        {QStringLiteral("\t[ ] x"), paragraph, false, QStringLiteral("\t[ ] x")},
        {QStringLiteral("12. Milk"), numbered, false, QStringLiteral("Milk")},
        {QStringLiteral("1.x"), paragraph, false, QStringLiteral("1.x")},
        {QString::fromUtf8("- \u0301x"), paragraph, false, QString::fromUtf8("- \u0301x")},
        {QString(), paragraph, false, QString()},
    };
    for (const Case &c : cases) {
        const Block b = Block::fromLine(c.line);
        EXPECT_EQ(b.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(b.isChecked, c.checked) << c.line.toStdString();
        EXPECT_EQ(b.plainText(), c.text) << c.line.toStdString();
        // The rest of the line becomes a single unstyled run, or no run when nothing follows the
        // marker.
        EXPECT_EQ(b.runs.size(), c.text.isEmpty() ? 0 : 1) << c.line.toStdString();
        if (!b.runs.isEmpty()) {
            EXPECT_TRUE(b.runs[0].style.isEmpty());
            EXPECT_FALSE(b.runs[0].link);
        }
        EXPECT_FALSE(b.id.isNull());
        EXPECT_FALSE(b.dueDate);
        EXPECT_FALSE(b.reminderID);
    }
}

// The accepted form is one to three ASCII digits, then "." or ")", then a plain space; the result
// is whatever follows. No value means no marker, while an empty string means a marker with nothing
// after it: "7. " gives the empty string and "1." gives no value.
TEST(PlainTextImport, NumberedListRemainderBoundaries)
{
    struct Case {
        QString text;
        std::optional<QString> remainder;
    };
    // 999 is the largest number that fits and 1234 is already too long, but zero is allowed. A tab
    // or a no-break space can't stand in for the space.
    const Case cases[] = {
        {QStringLiteral("12. Milk"), QStringLiteral("Milk")},
        {QStringLiteral("3) x"), QStringLiteral("x")},
        {QStringLiteral("7. "), QString()},
        {QStringLiteral("999. z"), QStringLiteral("z")},
        {QStringLiteral("0) z"), QStringLiteral("z")},
        {QStringLiteral("12.  z"), QStringLiteral(" z")},
        {QStringLiteral("1234. z"), std::nullopt},
        {QStringLiteral("1.x"), std::nullopt},
        {QStringLiteral("1."), std::nullopt},
        {QStringLiteral("12."), std::nullopt},
        {QStringLiteral("a. x"), std::nullopt},
        {QStringLiteral("123"), std::nullopt},
        {QStringLiteral(". x"), std::nullopt},
        {QStringLiteral("1:  x"), std::nullopt},
        {QStringLiteral("1.\tx"), std::nullopt},
        {QString::fromUtf8("1.\u00a0x"), std::nullopt},
        {QString::fromUtf8("\u0661. x"), std::nullopt}, // Arabic-Indic digit one
        {QString::fromUtf8("1\u0301. x"), std::nullopt}, // the digit carries a combining mark
        {QString::fromUtf8("1. \u0301x"), std::nullopt}, // so does the space
        {QString(), std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numberedListRemainder(c.text), c.remainder) << c.text.toStdString();
}

// Any other kind ends a numbered run, so "d" after the bullet starts again at 1, and so does the
// empty numbered block after the paragraph. Paragraph text is copied without escaping its
// asterisks.
TEST(Markdown, NumbersEachRunOfNumberedBlocksFromOne)
{
    const NoteDocument document = documentOf({
        block(BlockKind::numbered, QStringLiteral("a")),
        block(BlockKind::numbered, QStringLiteral("b")),
        block(BlockKind::bullet, QStringLiteral("c")),
        block(BlockKind::numbered, QStringLiteral("d")),
        block(BlockKind::paragraph, QStringLiteral("*not escaped*")),
        block(BlockKind::numbered),
        block(BlockKind::checklist, QStringLiteral("done"), true),
        block(BlockKind::checklist, QStringLiteral("open")),
        block(BlockKind::paragraph),
    });
    // Blocks are joined by newlines with none added at the end. The last newline here comes from
    // the empty paragraph after "open".
    EXPECT_EQ(document.markdown(),
        QStringLiteral("1. a\n2. b\n- c\n1. d\n*not escaped*\n1. \n- [x] done\n- [ ] open\n"));
    EXPECT_EQ(NoteDocument().markdown(), QString());

    // Styles and links don't reach the Markdown; only the texts of the runs do, joined without a
    // gap.
    Block styled = block(BlockKind::bullet);
    styled.runs
        = {run(QStringLiteral("bold"), 1), run(QStringLiteral(" link"), 0, QStringLiteral("https://a"))};
    EXPECT_EQ(documentOf({styled}).markdown(), QStringLiteral("- bold link"));
}

// From the outside in, the tags are a, strike, i, b. With style 3 and a link, that gives
// `<a><i><b>`, closed in reverse.
TEST(Html, EscapesTextAndNestsStylesInsideTheLink)
{
    struct Case {
        TextRun run;
        QString html;
    };
    // Style 4 | 8 gives only `<strike>`, as bit 8 has no tag. The link address is escaped like the
    // text, since a raw quote would end the attribute. The "%1" and "%2" case guards against
    // building the tag with chained QString::arg calls, which would replace markers inside the
    // inserted text. An empty link produces no tag.
    const Case cases[] = {
        {run(QStringLiteral("x<y")), QStringLiteral("x&lt;y")},
        {run(QStringLiteral("x&y")), QStringLiteral("x&amp;y")},
        {run(QStringLiteral("x>y")), QStringLiteral("x&gt;y")},
        {run(QStringLiteral("\"")), QStringLiteral("&quot;")},
        {run(QStringLiteral("&lt;")), QStringLiteral("&amp;lt;")},
        {run(QStringLiteral("it's\nfine")), QStringLiteral("it's\nfine")},
        {run(QStringLiteral("b"), 1), QStringLiteral("<b>b</b>")},
        {run(QStringLiteral("s"), 4 | 8), QStringLiteral("<strike>s</strike>")},
        {run(QStringLiteral("all"), 7), QStringLiteral("<strike><i><b>all</b></i></strike>")},
        {run(QStringLiteral("x"), 3, QStringLiteral("https://a.b/?q=1&r=\"2\"")),
            QStringLiteral("<a href=\"https://a.b/?q=1&amp;r=&quot;2&quot;\"><i><b>x</b></i></a>")},
        {run(QStringLiteral("%1"), 0, QStringLiteral("%2")), QStringLiteral("<a href=\"%2\">%1</a>")},
        {run(QStringLiteral("x"), 0, QString()), QStringLiteral("x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.run.html(), c.html) << c.html.toStdString();
}

// Neighbouring blocks of one list kind share a single list. It is closed when the kind changes and
// also at the end of the document, as the final `</ol>` shows.
TEST(Html, OpensAndClosesListsAsTheKindChanges)
{
    Block twoRuns = block(BlockKind::bullet);
    twoRuns.runs = {run(QStringLiteral("a"), 1), run(QStringLiteral("b"))};
    // A paragraph whose only run is empty must look like one without runs: both get a `<br>`,
    // without which the div would have no height.
    Block emptyRun = block(BlockKind::paragraph);
    emptyRun.runs = {run(QString())};
    struct Case {
        QList<Block> blocks;
        QString html;
    };
    // Checklist items are not list elements: each becomes a div that starts with a box character
    // and closes a list open before it. An empty one stays as box and space, and an empty numbered
    // item is a bare `<li></li>`; neither gets the `<br>` of an empty paragraph.
    const Case cases[] = {
        {{}, QString()},
        {{block(BlockKind::paragraph)}, QStringLiteral("<div><br></div>")},
        {{emptyRun}, QStringLiteral("<div><br></div>")},
        {{twoRuns, block(BlockKind::bullet, QStringLiteral("c")),
             block(BlockKind::numbered, QStringLiteral("d"))},
            QStringLiteral("<ul><li><b>a</b>b</li><li>c</li></ul><ol><li>d</li></ol>")},
        {{block(BlockKind::numbered), block(BlockKind::checklist, QStringLiteral("t"), true),
             block(BlockKind::checklist), block(BlockKind::bullet, QStringLiteral("x")),
             block(BlockKind::paragraph, QStringLiteral("p")),
             block(BlockKind::numbered, QStringLiteral("n"))},
            QString::fromUtf8("<ol><li></li></ol><div>\u2611 t</div><div>\u2610 </div><ul><li>x</li></ul>"
                              "<div>p</div><ol><li>n</li></ol>")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(documentOf(c.blocks).html(), c.html);

    // Neither the due date nor the reminder id may show up in the HTML.
    Block dated = block(BlockKind::checklist, QStringLiteral("pay"));
    dated.dueDate = Timestamp(1700000000);
    dated.reminderID = QStringLiteral("R1");
    EXPECT_EQ(documentOf({dated}).html(), QString::fromUtf8("<div>\u2610 pay</div>"));
}
