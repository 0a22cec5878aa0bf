/*
 * Fixes the JSON form of notes byte by byte, in writing and in reading, and then how NoteDocument
 * values compare, copy and count as empty. Small helpers build blocks and wrap hand-written block
 * JSON in the document's outer object, so the expected bytes stand in the tests in full. Decoding
 * reports no error: input it can't accept turns into an empty document of version 1, which
 * isEmptyFallback looks for. Missing or null keys are no such error and take defaults instead.
 */
#include "foundation/JsonWriter.h"
#include "model/NoteDocument.h"

#include <QHash>
#include <gtest/gtest.h>
#include <limits>

namespace {

const QUuid firstID = QUuid::fromString(u"0A1B2C3D-0000-4000-8000-00000000000F");
const QUuid secondID = QUuid::fromString(u"FFFFFFFF-1111-4222-8333-444444444444");
// The stored form of an id is upper case without braces, while QUuid::toString() gives lower case
// with braces unless told otherwise. Spelling the text out here keeps the expected bytes
// independent of that conversion.
const QByteArray firstIDText = "0A1B2C3D-0000-4000-8000-00000000000F";

// No link and an empty link are different values: std::nullopt leaves the key `l` out, QString()
// writes `"l":""`.
TextRun run(const QString &text, qint64 style = 0, std::optional<QString> link = std::nullopt)
{
    return TextRun {text, InlineStyle {style}, std::move(link)};
}

// The id defaults to a fixed one so that the expected JSON can name it. Pass another id where a
// document holds several blocks that must differ.
Block block(BlockKind kind, QList<TextRun> runs, QUuid id = firstID)
{
    Block block;
    block.id = id;
    block.kind = kind;
    block.runs = std::move(runs);
    return block;
}

// Sets each optional block field. The due date ends in .5, which a double holds exactly, so its
// decimal text is certain.
Block fullChecklistItem()
{
    Block item = block(BlockKind::checklist, {run(QStringLiteral("Milk"), 1)});
    item.isChecked = true;
    item.dueDate = Timestamp(1700000000.5);
    item.reminderID = QStringLiteral("R-1");
    return item;
}

// Splices `blocks` in unchecked, so it can be several blocks, nothing at all or broken JSON:
// documentJson("1") gives `{"b":[1],"v":1}`.
QByteArray documentJson(const QByteArray &blocks, qint64 version = 1)
{
    return "{\"b\":[" + blocks + "],\"v\":" + QByteArray::number(version) + "}";
}

NoteDocument documentOf(QList<Block> blocks, qint64 version = 1)
{
    return NoteDocument {version, std::move(blocks)};
}

// The same state as a default NoteDocument, so tests that expect a successful read also check the
// block count or a version other than 1.
bool isEmptyFallback(const NoteDocument &document)
{
    return document.version == 1 && document.blocks.isEmpty();
}

} // namespace

// Keys come out in alphabetical order: c, d, id, k, r, rid in a block and l, s, t in a run. Left
// out are the paragraph kind, an empty run list, style 0, an unset link and an unchecked box. The
// text `t` is written even when it is empty.
TEST(DocumentJson, WritesSortedKeysAndLeavesDefaultsOut)
{
    struct Case {
        const char *name;
        Block block;
        QByteArray json;
    };
    Block uncheckedWithDate = block(BlockKind::checklist, {});
    uncheckedWithDate.dueDate = Timestamp(-12.25);
    // A plain number conversion could print "-0" here, and two equal dates would then have
    // different bytes.
    Block minusZeroDate = block(BlockKind::checklist, {});
    minusZeroDate.dueDate = Timestamp(-0.0);
    // In the link case the style 8 | 2 is written whole as 10, and slashes are escaped as `\/` in
    // both link and text. Changing that escaping would change the bytes of stored notes.
    const Case cases[] = {
        {"bare paragraph", block(BlockKind::paragraph, {}), R"({"id":")" + firstIDText + R"("})"},
        {"full checklist item", fullChecklistItem(),
            R"({"c":true,"d":1700000000.5,"id":")" + firstIDText
                + R"(","k":"checklist","r":[{"s":1,"t":"Milk"}],"rid":"R-1"})"},
        {"plain run and empty link",
            block(BlockKind::bullet, {run(QStringLiteral("x")), run(QString(), 0, QString())}),
            R"({"id":")" + firstIDText + R"(","k":"bullet","r":[{"t":"x"},{"l":"","t":""}]})"},
        {"link with a slash, unknown style bits",
            block(BlockKind::numbered,
                {run(QStringLiteral("a/b"), 8 | 2, QStringLiteral("https://x.org/p?q=\"1\""))}),
            R"({"id":")" + firstIDText
                + R"(","k":"numbered","r":[{"l":"https:\/\/x.org\/p?q=\"1\"","s":10,"t":"a\/b"}]})"},
        {"unchecked with a due date", uncheckedWithDate,
            R"({"d":-12.25,"id":")" + firstIDText + R"(","k":"checklist"})"},
        {"minus zero is zero", minusZeroDate, R"({"d":0,"id":")" + firstIDText + R"(","k":"checklist"})"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(documentOf({c.block}).encodedData(), documentJson(c.json)) << c.name;

    // Unlike block fields, `b` and `v` are written even at their default values.
    EXPECT_EQ(NoteDocument().encodedData(), R"({"b":[],"v":1})");
    EXPECT_EQ(documentOf({}, -3).encodedData(), R"({"b":[],"v":-3})");
}

// Passing false to writeJson gives the order id, k, r, c, d, rid, and t, s, l within a run,
// instead of the sorted one. Blocks in this form travel as a bare array with no version around
// them.
TEST(DocumentJson, PasteboardFormKeepsFieldOrder)
{
    Block item = fullChecklistItem();
    // Style and link are both set so that the order of all three run keys shows.
    item.runs = {run(QStringLiteral("t"), 3, QStringLiteral("l"))};
    JsonWriter writer;
    Block::writeJson(writer, item, false);
    EXPECT_EQ(writer.bytes(),
        R"({"id":")" + firstIDText
            + R"(","k":"checklist","r":[{"t":"t","s":3,"l":"l"}],"c":true,"d":1700000000.5,"rid":"R-1"})");

    // The second element is an empty object, which is a valid block: it reads with defaults and a
    // new id.
    const QByteArray array = '[' + writer.bytes() + ",{}]";
    const std::optional<QList<Block>> read = Block::listFromJson(array);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2);
    EXPECT_EQ(read->first(), item);
    EXPECT_FALSE(read->last().id.isNull());
    // The list reader returns no value on bad input, where NoteDocument::decode would give an
    // empty document. One bad element refuses the whole list, and so does text after the closing
    // bracket.
    for (const QByteArray &bad : {QByteArray("null"), QByteArray("{}"), QByteArray("[1]"),
             QByteArray("[{\"c\":1}]"), QByteArray("[{}] []")})
        EXPECT_FALSE(Block::listFromJson(bad)) << bad.constData();
    // An empty array is a good result with no blocks, not a failure.
    EXPECT_EQ(Block::listFromJson("[]"), QList<Block>());
}

// JSON has no spelling for NaN or infinity, so writing one would make the whole note unreadable.
// Only the key `d` goes missing; the box, runs and reminder id stay.
TEST(DocumentJson, DueDateThatIsNotFiniteIsLeftOutNotTheWholeNote)
{
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(),
             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        Block item = fullChecklistItem();
        item.dueDate = Timestamp(bad);
        EXPECT_EQ(documentOf({item}).encodedData(),
            documentJson(R"({"c":true,"id":")" + firstIDText
                + R"(","k":"checklist","r":[{"s":1,"t":"Milk"}],"rid":"R-1"})"));
    }
}

TEST(DocumentJson, EncodeDecodeEncodeGivesTheSameBytes)
{
    Block link = block(BlockKind::paragraph,
        {run(QStringLiteral("see "), 0), run(QStringLiteral("docs/a"), 7, QStringLiteral("https://a.b/c/d"))},
        secondID);
    Block fractional = fullChecklistItem();
    // Has no exact binary form, so enough digits must be written for the reader to arrive at the
    // same double.
    fractional.dueDate = Timestamp(1700000000.123456);
    // Mixes characters that need escapes (tab, quote, backslash, U+0001) with ones outside ASCII,
    // among them an emoji that takes two UTF-16 units. The empty run after it must survive as a
    // run of its own.
    Block odd = block(BlockKind::bullet,
        {run(QString::fromUtf8("tab\t \"q\" \\ \u00e9 \U0001F600 \u2028 \x01")), run(QString())},
        QUuid::createUuid());
    odd.isChecked = true; // kept even on a bullet
    odd.dueDate = Timestamp(0.1);
    Block empty = block(BlockKind::numbered, {}, QUuid::createUuid());
    const NoteDocument document = documentOf({link, fractional, odd, empty}, 7);

    const QByteArray bytes = document.encodedData();
    const NoteDocument decoded = NoteDocument::decode(bytes);
    EXPECT_EQ(decoded, document);
    // Equal documents must hash alike, or a QHash keyed by them would miss entries.
    EXPECT_EQ(qHash(decoded), qHash(document));
    EXPECT_EQ(decoded.encodedData(), bytes);
    // Compared exactly, with no tolerance: a rounded date would make a reread note unequal to the
    // one saved.
    EXPECT_EQ(decoded.blocks[1].dueDate->seconds, 1700000000.123456);
}

// One wrong value anywhere costs the whole document, including good blocks beside it, as the first
// case shows with `good` in front of the bad block.
TEST(DocumentJson, AnyWrongTypeDiscardsTheWholeDocument)
{
    const QByteArray good = R"({"id":")" + firstIDText + R"("})";
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The numeric cases sit outside their types: 1e19 is above the qint64 maximum of about
    // 9.22e18, -9223372036854775809 is one below the minimum, and 1e400 is beyond a double.
    // QUuid::fromString accepts an id in braces, so the decoder has to be stricter than that. The
    // last case shows that even the value of an ignored key must be valid JSON.
    const Case cases[] = {
        {"style as text", documentJson(good + R"(,{"r":[{"t":"a","s":"1"}]})")},
        {"style with a fraction", documentJson(R"({"r":[{"s":1.5}]})")},
        {"text as number", documentJson(R"({"r":[{"t":1}]})")},
        {"link as bool", documentJson(R"({"r":[{"l":true}]})")},
        {"null run", documentJson(R"({"r":[null]})")},
        {"runs as object", documentJson(R"({"r":{"t":"a"}})")},
        {"id not a UUID", documentJson(R"({"id":"hello"})")},
        {"id in braces", documentJson(R"({"id":"{)" + firstIDText + R"(}"})")},
        {"id as number", documentJson(R"({"id":5})")},
        {"kind as number", documentJson(R"({"k":2})")},
        {"checked as number", documentJson(R"({"c":1})")},
        {"due date as text", documentJson(R"({"d":"2024-01-01"})")},
        {"reminder id as number", documentJson(R"({"rid":7})")},
        {"block as number", documentJson("1")},
        {"null block", documentJson("null")},
        {"blocks as object", R"({"b":{},"v":1})"},
        {"version as text", R"({"b":[],"v":"1"})"},
        {"version with a fraction", R"({"b":[],"v":1.5})"},
        {"version beyond 64 bits", R"({"b":[],"v":1e19})"},
        {"array at the top", "[]"},
        {"not JSON", "v=1"},
        {"trailing garbage", R"({"b":[],"v":1} x)"},
        {"truncated", R"({"b":[{"id":")"},
        {"invalid UTF-8", "{\"b\":[{\"r\":[{\"t\":\"\xff\"}]}],\"v\":1}"},
        {"lone surrogate", documentJson(R"({"r":[{"t":"a\ud800"}]})")},
        {"number out of range", documentJson(R"({"d":1e400})")},
        {"version below 64 bits", R"({"b":[],"v":-9223372036854775809})"},
        {"raw tab in a text", documentJson("{\"r\":[{\"t\":\"a\tb\"}]}")},
        {"unknown escape", documentJson(R"({"r":[{"t":"\a"}]})")},
        {"number without fraction digits", documentJson(R"({"d":1.})")},
        {"unknown escape in an unknown key", documentJson(R"({"x":"\x41"})")},
    };
    for (const Case &c : cases) {
        const NoteDocument document = NoteDocument::decode(c.bytes);
        EXPECT_TRUE(isEmptyFallback(document)) << c.name << ": " << document.blocks.size() << " blocks";
    }
}

TEST(DocumentJson, MissingAndNullKeysTakeDefaults)
{
    // The unknown key `x` is skipped together with its nested value, and the empty run object
    // becomes a default TextRun. Version 2 proves that this isn't the fallback document.
    const NoteDocument defaults
        = NoteDocument::decode(documentJson(R"({"id":")" + firstIDText + R"(","r":[{}],"x":[1,{}]})", 2));
    ASSERT_EQ(defaults.blocks.size(), 1);
    EXPECT_EQ(defaults.version, 2);
    const Block &item = defaults.blocks[0];
    EXPECT_EQ(item.id, firstID);
    EXPECT_EQ(item.kind, BlockKind::paragraph);
    EXPECT_EQ(item.runs, QList<TextRun> {TextRun()});
    EXPECT_FALSE(item.isChecked);
    EXPECT_FALSE(item.dueDate);
    EXPECT_FALSE(item.reminderID);

    // An explicit null must read just like a missing key for each field except the id, so the
    // result is compared with the block read above.
    const QByteArray nulls = documentJson(R"({"id":")" + firstIDText.toLower()
        + R"(","k":null,"r":[{"t":null,"s":null,"l":null}],"c":null,"d":null,"rid":null})");
    const NoteDocument withNulls = NoteDocument::decode(nulls);
    ASSERT_EQ(withNulls.blocks.size(), 1);
    EXPECT_EQ(withNulls.blocks[0], item) << "a lower-case id reads as the same id";

    EXPECT_TRUE(isEmptyFallback(NoteDocument::decode("{}")));
    EXPECT_TRUE(isEmptyFallback(NoteDocument::decode(R"({"v":null,"b":null})")));
    EXPECT_TRUE(isEmptyFallback(NoteDocument::decode(QByteArray())));
    EXPECT_EQ(NoteDocument::decode(R"({"v":2,"b":[]})").version, 2);
    // The number has to be read as an integer: as a double it would round up to 2^63, which no
    // longer fits in a qint64.
    EXPECT_EQ(
        NoteDocument::decode(R"({"v":9223372036854775807})").version, std::numeric_limits<qint64>::max());
    // A fraction of zero is still a whole number, whereas 1.5 is refused as a version.
    EXPECT_EQ(NoteDocument::decode(R"({"v":3.0})").version, 3);
    // Keys are compared as read, escapes and all; a key given twice takes its last value.
    EXPECT_EQ(NoteDocument::decode(R"({"\u0076":4})").version, 4);
    // The later null wins over the 4 and brings back the default of 1.
    EXPECT_EQ(NoteDocument::decode(R"({"v":4,"v":null})").version, 1);
}

// An unknown kind is a string of the right type, so it doesn't discard the document. Kind names
// are case-sensitive: "Bullet" isn't "bullet" and falls back to paragraph, yet the block keeps its
// runs.
TEST(DocumentJson, ReadsUnknownKindsAsParagraphsAndKeepsUnknownStyleBits)
{
    const NoteDocument document = NoteDocument::decode(documentJson(
        R"({"id":")" + firstIDText + R"(","k":"heading"},{"k":"Bullet","r":[{"s":12,"t":"x"}]})"));
    ASSERT_EQ(document.blocks.size(), 2);
    EXPECT_EQ(document.blocks[0].kind, BlockKind::paragraph);
    EXPECT_TRUE(document.blocks[0].runs.isEmpty());
    EXPECT_EQ(document.blocks[1].kind, BlockKind::paragraph);
    // 12 is 8 | 4: the strikethrough bit is recognised and the 8 is carried along, so saving the
    // note again would not lose it.
    EXPECT_EQ(document.blocks[1].runs[0].style.rawValue, 12);
    EXPECT_TRUE(document.blocks[1].runs[0].style.contains(InlineStyle::strikethrough()));
}

// Two reads of the same bytes are therefore unequal as documents. Code that wants to know whether
// the text changed has to use hasSameContent.
TEST(DocumentJson, BlockWithoutIdGetsAFreshIdAtEveryRead)
{
    const QByteArray bytes = documentJson(R"({"r":[{"t":"a"}]})");
    const NoteDocument first = NoteDocument::decode(bytes);
    const NoteDocument second = NoteDocument::decode(bytes);
    ASSERT_EQ(first.blocks.size(), 1);
    EXPECT_FALSE(first.blocks[0].id.isNull());
    EXPECT_NE(first.blocks[0].id, second.blocks[0].id);
    EXPECT_TRUE(first.hasSameContent(second));
}

// The two documents differ in block id, reminder id and version, and hasSameContent looks past all
// three.
TEST(NoteDocumentValue, ContentIgnoresIdentitiesButEqualityDoesNot)
{
    Block a = fullChecklistItem();
    Block b = a;
    b.id = secondID;
    b.reminderID = QStringLiteral("other");
    const NoteDocument left = documentOf({a}, 1);
    const NoteDocument right = documentOf({b}, 2);
    EXPECT_TRUE(left.hasSameContent(right));
    EXPECT_NE(left, right);

    const NoteDocument copy = left;
    EXPECT_EQ(copy, left);
    EXPECT_EQ(qHash(copy), qHash(left));

    // Edits a fresh copy of `a`, so each line below differs from `left` in a single respect.
    const auto changed = [&](auto change) {
        Block c = a;
        change(c);
        return documentOf({c});
    };
    EXPECT_FALSE(left.hasSameContent(changed([](Block &c) { c.isChecked = false; })));
    EXPECT_FALSE(left.hasSameContent(changed([](Block &c) { c.dueDate.reset(); })));
    EXPECT_FALSE(left.hasSameContent(changed([](Block &c) { c.dueDate = Timestamp(1700000000.25); })));
    EXPECT_FALSE(left.hasSameContent(changed([](Block &c) { c.kind = BlockKind::bullet; })));
    EXPECT_FALSE(left.hasSameContent(changed([](Block &c) { c.runs[0].style = InlineStyle::italic(); })));
    // The original run has no link at all, so an empty one already counts as a change.
    EXPECT_FALSE(left.hasSameContent(changed([](Block &c) { c.runs[0].link = QString(); })));
    // An empty run adds no text but still counts, because runs are compared one by one and not as
    // joined text.
    EXPECT_FALSE(left.hasSameContent(changed([](Block &c) { c.runs.append(run(QString())); })));
    EXPECT_FALSE(left.hasSameContent(documentOf({a, a})));
}

// The copy starts again at version 1, whatever the source had (4 here). The first source block
// carries the reminder id "R-1", so the loop sees one that was really dropped.
TEST(NoteDocumentValue, FreshBlockIdsDropIdentityAndReminderLinks)
{
    const NoteDocument source = documentOf({fullChecklistItem(), block(BlockKind::bullet, {}, secondID)}, 4);
    const NoteDocument fresh = source.withFreshBlockIDs();
    EXPECT_EQ(fresh.version, 1);
    EXPECT_TRUE(fresh.hasSameContent(source));
    EXPECT_NE(fresh, source);
    ASSERT_EQ(fresh.blocks.size(), 2);
    for (qsizetype i = 0; i < fresh.blocks.size(); ++i) {
        EXPECT_NE(fresh.blocks[i].id, source.blocks[i].id);
        EXPECT_FALSE(fresh.blocks[i].reminderID);
    }
    // The new ids must also differ from each other, not just from the old ones.
    EXPECT_NE(fresh.blocks[0].id, fresh.blocks[1].id);
}

// Blank text counts as empty, however many blocks hold it, and that includes the no-break space
// and U+2029. Plain text joins runs directly and blocks with one newline, none after the last: a
// blank block followed by a block without runs ends in "\n" for that reason.
TEST(NoteDocumentValue, EmptinessAndPlainText)
{
    struct Case {
        QList<QList<TextRun>> blocks;
        bool empty;
        QString plainText;
    };
    const Case cases[] = {
        {{}, true, QString()},
        {{{}}, true, QString()},
        {{{run(QStringLiteral("  \n\t"))}}, true, QStringLiteral("  \n\t")},
        {{{run(QStringLiteral(" ")), run(QString::fromUtf8("\u00a0\u2029"))}, {}}, true,
            QString::fromUtf8(" \u00a0\u2029\n")},
        {{{}, {run(QStringLiteral(" x"))}}, false, QStringLiteral("\n x")},
        {{{run(QStringLiteral("a"), 1), run(QStringLiteral("b"), 0, QStringLiteral("l"))},
             {run(QStringLiteral("c"))}},
            false, QStringLiteral("ab\nc")},
    };
    for (const Case &c : cases) {
        NoteDocument document;
        // Checklist blocks show that a checkbox alone doesn't make a note non-empty and that its
        // marker stays out of the plain text.
        for (const QList<TextRun> &runs : c.blocks)
            document.blocks.append(block(BlockKind::checklist, runs, QUuid::createUuid()));
        EXPECT_EQ(document.isEmpty(), c.empty) << c.plainText.toStdString();
        EXPECT_EQ(document.plainText(), c.plainText);
    }
}
