/*
 * Checks the XML that goes to and comes from Gnote in both directions. GnoteNoteXml::write takes a
 * title, a body and tags and gives a string; read turns such a string into a title, a body and
 * tags, or gives nothing when it refuses the input. One test pins the written string exactly,
 * several send a document through write and then read, and others feed read hand-written XML. The
 * title also stands as the first line of the body, so block 0 after a round trip is the title line
 * and the note's own text starts at block 1. The last test covers sameText, which compares two
 * notes that have been read.
 */
#include "DocumentBuilders.h"
#include "QtPrinters.h"
#include "notesapp/GnoteNoteXml.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Kind, check mark and text of each block: what survives the trip.
QStringList lines(const NoteDocument &doc)
{
    // One string per block in document order, so a comparison also catches blocks that were split,
    // merged, lost or moved. Styles and links do not show here; tests that care about them compare
    // the runs.
    QStringList result;
    for (const Block &b : doc.blocks) {
        // The check mark is looked at for checklist blocks only. A numbered block gives "1. "
        // whatever its place in the list, so the second item of a numbered list also reads "1. "
        // here; the running number is pinned in the exact XML instead.
        const char *kind = b.kind == BlockKind::bullet ? "- "
            : b.kind == BlockKind::numbered            ? "1. "
            : b.kind == BlockKind::checklist           ? (b.isChecked ? "[x] " : "[ ] ")
                                                       : "";
        result.append(QString::fromLatin1(kind) + b.plainText());
    }
    return result;
}

// The exact start of a written note, up to and including the opening note tag. The order of the
// attributes counts, since it is compared as text. It leaves the tag open, so whoever appends to
// it has to supply the closing one.
const QString header
    = QStringLiteral("<?xml version=\"1.0\"?><note xmlns=\"http://beatniksoftware.com/tomboy\" "
                     "xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
                     "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" "
                     "version=\"0.3\">");

// Pins the output character by character. A change in attribute order, in the nesting of style
// tags or in where a line break falls fails here even if read would still accept the result.
TEST(GnoteNoteXml, WritesGnotesFormatWithEveryNamespaceDeclared)
{
    // The first block has the same text as the title, so it becomes the title line. The blocks
    // after it switch kind several times, so that lists have to be opened and closed around plain
    // lines, and the final bullet shows how a document ends inside a list.
    const NoteDocument body = document({
        block(BlockKind::paragraph, {run(QStringLiteral("Groceries"), InlineStyle::bold())}),
        block(BlockKind::paragraph,
            {run(QStringLiteral("all "), InlineStyle::bold().united(InlineStyle::italic())),
                run(QStringLiteral("gone"), InlineStyle::strikethrough()), run(QStringLiteral(" see ")),
                run(QStringLiteral("https://example.org"), {}, QStringLiteral("https://example.org"))}),
        block(BlockKind::bullet, {run(QStringLiteral("milk"))}),
        block(BlockKind::bullet, {run(QStringLiteral("bread"))}),
        block(BlockKind::numbered, {run(QStringLiteral("first"))}),
        block(BlockKind::numbered, {run(QStringLiteral("second"))}),
        block(BlockKind::checklist, {run(QStringLiteral("done"))}, true),
        block(BlockKind::checklist, {run(QStringLiteral("open"))}),
        block(BlockKind::bullet, {run(QStringLiteral("last"))}),
    });
    const QString xml = GnoteNoteXml::write(
        QStringLiteral("Groceries"), body, {QStringLiteral("system:notebook:Lumivane")});
    // The title line loses its bold. Neighbouring bullets share one list and carry their line
    // break inside the item, so no further break follows the closing list tag. Numbered and
    // checklist blocks have no list element and become plain lines with "1. ", "2. " or a box
    // character in front. The last block has no line break at all, or reading would have to tell
    // it from a blank line.
    EXPECT_EQ(xml,
        header
            + QStringLiteral(
                "<title>Groceries</title><text xml:space=\"preserve\"><note-content "
                "xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
                "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" version=\"0.1\">Groceries\n"
                "<italic><bold>all </bold></italic><strikethrough>gone</strikethrough> see "
                "<link:url>https://example.org</link:url>\n"
                "<list><list-item dir=\"ltr\">milk\n</list-item><list-item "
                "dir=\"ltr\">bread\n</list-item></list>"
                "1. first\n2. second\n\u2611 done\n\u2610 open\n"
                "<list><list-item dir=\"ltr\">last</list-item></list>"
                "</note-content></text><tags><tag>system:notebook:Lumivane</tag></tags></note>\n"));
}

// The title has to be the first body line, but a note that already starts with it must not show it
// twice. These cases fix when the first line counts as the title.
TEST(GnoteNoteXml, TitleLineStandsFirstOnceOnly)
{
    struct Case {
        const char *name;
        QList<Block> blocks;
        QString title;
        QStringList expected;
    };
    // 130 characters, longer than the 120 kept for the title in the case that uses it.
    const QString longLine(130, u'x');
    // "  Title " matches "Title" because the blanks around it do not count. A checklist item "Buy"
    // has the same text as its title but stays, giving "Buy" and then "[ ] Buy", since merging it
    // would lose the box. With 130 characters against a title of 120 the two differ, so both lines
    // are kept and nothing of the long line is lost. A body with only a blank line adds nothing
    // below the title.
    const Case cases[] = {
        {"a first paragraph that is the title becomes the title line",
            {paragraph(QStringLiteral("  Title ")), paragraph(QStringLiteral("body"))},
            QStringLiteral("Title"), {QStringLiteral("Title"), QStringLiteral("body")}},
        {"blank lines before the title go with it",
            {paragraph(QString()), paragraph(QStringLiteral("Title")), paragraph(QStringLiteral("body"))},
            QStringLiteral("Title"), {QStringLiteral("Title"), QStringLiteral("body")}},
        {"a list item keeps its kind under the title line",
            {block(BlockKind::checklist, {run(QStringLiteral("Buy"))}), paragraph(QStringLiteral("x"))},
            QStringLiteral("Buy"), {QStringLiteral("Buy"), QStringLiteral("[ ] Buy"), QStringLiteral("x")}},
        {"a title cut short does not replace its line", {paragraph(longLine)}, longLine.left(120),
            {longLine.left(120), longLine}},
        {"a blank note is its title alone", {paragraph(QString())}, QStringLiteral("Untitled note"),
            {QStringLiteral("Untitled note")}},
    };
    for (const Case &c : cases) {
        // The body is judged after a full round trip, so a case passes only if write places the
        // title line and read gives it back as an ordinary block.
        const auto read = GnoteNoteXml::read(GnoteNoteXml::write(c.title, document(c.blocks), {}));
        // read gives an optional; stopping here keeps the lines below from dereferencing an empty
        // one.
        ASSERT_TRUE(read) << c.name;
        EXPECT_EQ(read->title, c.title) << c.name;
        EXPECT_EQ(lines(read->body), c.expected) << c.name;
    }
}

// Covers what the format can carry without loss: the three styles alone and combined, the list
// kinds, a ticked box, and a link whose label is its address.
TEST(GnoteNoteXml, StylesListsAndLinksComeBackAsWritten)
{
    // The first block is the plain title, so write adds no extra line and block numbers match on
    // both sides. It has to stay unstyled, as the title line would not bring a style back.
    const NoteDocument body = document({
        paragraph(QStringLiteral("Plan")),
        block(BlockKind::paragraph,
            {run(QStringLiteral("bold"), InlineStyle::bold()), run(QStringLiteral(" and ")),
                run(QStringLiteral("all three"),
                    InlineStyle::bold().united(InlineStyle::italic()).united(InlineStyle::strikethrough()))}),
        block(BlockKind::bullet,
            {run(QStringLiteral("one "), InlineStyle::italic()), run(QStringLiteral("two"))}),
        block(BlockKind::bullet, {run(QStringLiteral("mailto:a@b.c"), {}, QStringLiteral("mailto:a@b.c"))}),
        block(BlockKind::numbered, {run(QStringLiteral("n"), InlineStyle::bold())}),
        block(BlockKind::checklist, {run(QStringLiteral("tick"))}, true),
    });
    const auto read = GnoteNoteXml::read(GnoteNoteXml::write(QStringLiteral("Plan"), body, {}));
    ASSERT_TRUE(read);
    // Has to stop the test when the counts differ, because the loop indexes both lists with the
    // same number.
    ASSERT_EQ(read->body.blocks.size(), body.blocks.size());
    // Compared part by part with the index in the message, so that a failure names the block; the
    // comparison of whole documents below could only say that something differs.
    for (qsizetype i = 0; i < body.blocks.size(); ++i) {
        EXPECT_EQ(read->body.blocks[i].kind, body.blocks[i].kind) << i;
        EXPECT_EQ(read->body.blocks[i].runs, body.blocks[i].runs) << i;
        EXPECT_EQ(read->body.blocks[i].isChecked, body.blocks[i].isChecked) << i;
    }
    EXPECT_TRUE(read->body.hasSameContent(body));
}

// A url element holds a single text that is both label and address. A link with another label
// would lose one of the two, so the address is written in brackets after the label.
TEST(GnoteNoteXml, LinkWhoseLabelIsNotItsAddressKeepsTheAddressBeside)
{
    const NoteDocument body = document({paragraph(QStringLiteral("T")),
        block(BlockKind::paragraph,
            {run(QStringLiteral("our site"), {}, QStringLiteral("https://x.org/?a=1&b=2"))})});
    const QString xml = GnoteNoteXml::write(QStringLiteral("T"), body, {});
    // The ampersand in the address must be escaped in the XML, and comes back as a plain "&" in
    // the runs checked below.
    EXPECT_TRUE(xml.contains(QStringLiteral("our site (<link:url>https://x.org/?a=1&amp;b=2</link:url>)")));
    const auto read = GnoteNoteXml::read(xml);
    ASSERT_TRUE(read);
    // The trip is not reversible here: one linked run comes back as three, with only the address
    // in the middle linked. Block 0 is the title line "T".
    EXPECT_EQ(read->body.blocks[1].runs,
        (QList<TextRun> {run(QStringLiteral("our site (")),
            run(QStringLiteral("https://x.org/?a=1&b=2"), {}, QStringLiteral("https://x.org/?a=1&b=2")),
            run(QStringLiteral(")"))}));
}

// Text a user can type or paste must neither break the XML nor change on the way, apart from
// characters that XML 1.0 does not allow.
TEST(GnoteNoteXml, AwkwardTextArrivesIntactAndTheXmlStaysWellFormed)
{
    struct Case {
        const char *name;
        QString text;
        QStringList expected;
    };
    // A character outside the basic plane, which a QString holds as two surrogate units. Placed
    // right after a lone surrogate, it shows whether the filter pairs units correctly.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // "\r\n" counts as one break and a lone "\r" as another, so "one\r\ntwo\rthree" gives three
    // lines and not four. The marker case has "- [ ]" in the middle of a line, which must not turn
    // it into a list item. The markup case includes "&amp;" as typed text, so it must not be
    // unescaped once too often.
    const Case cases[] = {
        {"markup characters", QStringLiteral("a < b && c > d \"q\" 'a' ]]> <![CDATA[x]]> &amp;"),
            {QStringLiteral("a < b && c > d \"q\" 'a' ]]> <![CDATA[x]]> &amp;")}},
        {"tabs and runs of blanks", QStringLiteral("\tx    y\t"), {QStringLiteral("\tx    y\t")}},
        {"control characters XML cannot carry are left out",
            QStringLiteral("a") + QChar(0x01) + QChar(0x08) + QChar(0x0B) + QChar(0x1F) + QChar(0xFFFE)
                + QStringLiteral("b"),
            {QStringLiteral("ab")}},
        {"a lone surrogate is left out, a pair kept", QStringLiteral("x") + QChar(0xD800) + emoji,
            {QStringLiteral("x") + emoji}},
        {"carriage returns are line breaks", QStringLiteral("one\r\ntwo\rthree"),
            {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}},
        {"text that looks like a list marker stays text", QStringLiteral("x - [ ] y"),
            {QStringLiteral("x - [ ] y")}},
    };
    for (const Case &c : cases) {
        const QString xml = GnoteNoteXml::write(QStringLiteral("T") + c.text.left(1),
            document({paragraph(QStringLiteral("body")), paragraph(c.text)}), {});
        // A plain XML parser walks the whole string, so this does not depend on read being strict.
        // atEnd also turns true after an error, so the loop ends on broken input as well.
        QXmlStreamReader check(xml);
        while (!check.atEnd())
            check.readNext();
        EXPECT_FALSE(check.hasError()) << c.name << ": " << check.errorString().toStdString();
        const auto read = GnoteNoteXml::read(xml);
        ASSERT_TRUE(read) << c.name;
        // Skips the title line and "body".
        EXPECT_EQ(lines(read->body).mid(2), c.expected) << c.name;
    }
}

// Guards against a length limit and against text being cut where a parser hands it over in several
// pieces.
TEST(GnoteNoteXml, MegabyteBodyComesBackWhole)
{
    QString big;
    // Each piece is 19 characters, so the loop stops after 55189 of them at 1048591. Every piece
    // holds characters that need care in XML, and the text ends in a blank that has to survive
    // too.
    while (big.size() < 1024 * 1024)
        big += QStringLiteral("0123456789 <&> ]]> ");
    const auto read
        = GnoteNoteXml::read(GnoteNoteXml::write(QStringLiteral("Big"), document({paragraph(big)}), {}));
    ASSERT_TRUE(read);
    EXPECT_EQ(lines(read->body), (QStringList {QStringLiteral("Big"), big}));
}

TEST(GnoteNoteXml, ReadsNotesAsGnoteWritesThem)
{
    // Saved by Gnote itself: links to other notes, sizes, a nested list, a closing line break.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<note version=\"0.3\" "
        "xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
        "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" xmlns=\"http://beatniksoftware.com/tomboy\">"
        "<title>Start Here</title><text xml:space=\"preserve\"><note-content version=\"0.1\">Start Here\n\n"
        "<bold>Welcome</bold> see <link:internal>Using Links</link:internal> and "
        "<size:large>big</size:large>\n"
        "<list><list-item dir=\"ltr\">one\n<list><list-item "
        "dir=\"ltr\">nested\n</list-item></list></list-item>"
        "<list-item "
        "dir=\"ltr\"><link:url>http://x.org</link:url>\n</list-item></list>after\n\n</note-content>\n"
        "</text><last-change-date>2026-12-16T15:56:13.801283Z</"
        "last-change-date><create-date>2026-12-16T15:56:13Z"
        "</create-date><cursor-position>1</cursor-position><tags><tag>system:notebook:My "
        "Book</tag></tags></note>\n");
    const auto read = GnoteNoteXml::read(xml);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->title, QStringLiteral("Start Here"));
    EXPECT_EQ(read->tags, QStringList {QStringLiteral("system:notebook:My Book")});
    // The blank line under the title is kept, while the line breaks that close the note add no
    // blocks. The nested item comes out as a bullet of its own, without its depth. Links to other
    // notes and sizes leave just their text.
    EXPECT_EQ(lines(read->body),
        (QStringList {QStringLiteral("Start Here"), QString(),
            QStringLiteral("Welcome see Using Links and big"), QStringLiteral("- one"),
            QStringLiteral("- nested"), QStringLiteral("- http://x.org"), QStringLiteral("after")}));
    EXPECT_EQ(read->body.blocks[2].runs.first(), run(QStringLiteral("Welcome"), InlineStyle::bold()));
    // The bold word is one run. All that follows on the line has no style or link left, so it is
    // joined into a single second run.
    EXPECT_EQ(read->body.blocks[2].runs.size(), 2);
    EXPECT_EQ(read->body.blocks[5].runs,
        QList<TextRun> {run(QStringLiteral("http://x.org"), {}, QStringLiteral("http://x.org"))});
}

TEST(GnoteNoteXml, RefusesWhatIsNoNote)
{
    // Among these are an empty string, plain text, a document cut off, a wrong root element and a
    // note without text. The one built on header is complete except for its closing note tag, so
    // read must not settle for having seen the content. The last one uses a prefix that was not
    // declared.
    const QString notes[] = {
        QString(),
        QStringLiteral("hello there"),
        QStringLiteral("<note><title>broken"),
        QStringLiteral("<other><text><note-content>x</note-content></text></other>"),
        QStringLiteral("<note><title>no body</title></note>"),
        header + QStringLiteral("<text><note-content>x <link:url>y</link:url></note-content></text>"),
        QStringLiteral("<note><text><note-content><oops:url>y</oops:url></note-content></text></note>"),
    };
    for (const QString &xml : notes)
        EXPECT_FALSE(GnoteNoteXml::read(xml)) << xml.toStdString();
}

// sameText has to accept a note that Gnote has merely decorated, yet report a real change of title
// or body.
TEST(GnoteNoteXml, SameTextIgnoresWhatGnoteAddsButNotALostBody)
{
    const NoteDocument body
        = document({paragraph(QStringLiteral("T")), paragraph(QStringLiteral("see x.org"))});
    const auto sent = GnoteNoteXml::read(GnoteNoteXml::write(QStringLiteral("T"), body, {}));
    ASSERT_TRUE(sent);

    // Splits the line into two runs, links one and adds a tag. The plain text is still "see
    // x.org", so the notes count as the same.
    auto linked = *sent;
    linked.body.blocks[1].runs
        = {run(QStringLiteral("see ")), run(QStringLiteral("x.org"), {}, QStringLiteral("x.org"))};
    linked.tags = {QStringLiteral("system:notebook:lumivane")};
    EXPECT_TRUE(GnoteNoteXml::sameText(*sent, linked));

    // Only the title line "T" is left, and the titles still agree, so the difference has to be
    // found in the body.
    auto emptied = *sent;
    emptied.body.blocks.removeLast();
    EXPECT_FALSE(GnoteNoteXml::sameText(*sent, emptied));
    // The body is untouched here, so the title has to be compared by itself.
    auto retitled = *sent;
    retitled.title = QStringLiteral("U");
    EXPECT_FALSE(GnoteNoteXml::sameText(*sent, retitled));
}

} // namespace
