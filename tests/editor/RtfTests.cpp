/*
 * Checks the RTF the editor writes and the RTF it reads, first against each other, then against
 * hand-written input, and last against other programs. Blocks are compared as whole lists after
 * their ids are set to null, since each reading makes new ones. The tests with other programs work
 * with files in a temporary directory of their own and fail when a program is missing.
 */
#include "EditorTestSupport.h"
#include "editor/EditorPasteboard.h"
#include "editor/RtfReader.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace editortest;

namespace {

// What a paste keeping formatting makes of RTF: kinds, ticks and runs.
QList<Block> pasted(QByteArrayView rtf)
{
    // RTF that cannot be read and RTF without text both end as an empty list here. A test that has
    // to tell them apart calls the reader itself.
    QList<Block> blocks = RtfReader::read(rtf).value_or(QList<Block> {});
    for (Block &block : blocks)
        block.id = QUuid();
    return blocks;
}

// Builds an expected block with the same null id that pasted() sets, so the two can be equal.
Block item(BlockKind kind, QList<TextRun> runs, bool isChecked = false)
{
    Block result = block(kind, std::move(runs), isChecked);
    result.id = QUuid();
    return result;
}

// Covers what the format makes hard: braces and backslashes that need escaping, a link with "&"
// and encoded quotes, two numbered lines in a row, both states of a tick, and characters outside
// Latin-1, one of them a surrogate pair.
const QList<Block> sample = {
    block(BlockKind::paragraph,
        {run("Plain "), run("bold", 1), run(" "), run("it", 2), run(" "), run("gone", 4), run(" "),
            run("site", 0, "https://example.com/a?b=1&c=%22d%22")}),
    block(BlockKind::bullet, {run("one {x} \\ y")}),
    block(BlockKind::numbered, {run("first")}),
    block(BlockKind::numbered, {run("second")}),
    block(BlockKind::checklist, {run("open")}),
    block(BlockKind::checklist, {run("done")}, true),
    block(BlockKind::paragraph, {run(QString::fromUtf16(u"Caf\u00E9 \u20AC \u041C\u0438\u0440 \U0001F600"))}),
};

TEST(Rtf, WhatWeWriteReadsBackWithStylesLinksAndListMarkers)
{
    QList<Block> expected;
    for (const Block &b : sample)
        expected.append(item(b.kind, b.runs, b.isChecked));
    EXPECT_EQ(pasted(EditorPasteboard::rtf(sample)), expected);
}

// Styles in the expected runs add up: 1 is bold, 2 italic and 4 struck through, so 6 is italic and
// struck through, and 7 is all three.
struct ReaderCase {
    const char *name;
    QByteArray rtf;
    QList<Block> blocks;
};

TEST(Rtf, ForeignRtfReadsAsBlocks)
{
    const ReaderCase cases[] = {
        {"destinations skipped",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}{\\stylesheet{\\s1 "
            "Heading;}}"
            "{\\info{\\title T}}{\\*\\generator W;}{\\*\\unknown x}a\\b b\\b0 c\\par}",
            {item(BlockKind::paragraph, {run("a"), run("b", 1), run("c")})}},
        {"groups scope styles, plain resets", "{\\rtf1 {\\i\\strike x{\\b y}}z{\\b\\i w\\plain v}}",
            {item(BlockKind::paragraph, {run("x", 6), run("y", 7), run("z"), run("w", 3), run("v")})}},
        {"unicode with fallbacks skipped",
            "{\\rtf1\\uc1\\u8364?\\u-10179\\'3f\\u-8704?{\\uc2\\u233 xy}z\\uc0\\u233\\par}",
            {item(BlockKind::paragraph, {run(QString::fromUtf16(u"\u20AC\U0001F600\u00E9z\u00E9"))})}},
        {"code pages", "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\par}",
            {item(BlockKind::paragraph, {run(QString::fromUtf16(u"\u041F\u0440\u0438"))})}},
        {"Windows-1252 by default and for an unknown code page",
            "{\\rtf1\\ansi\\ansicpg99999 \\'93q\\'94 \\'80\\par}",
            {item(BlockKind::paragraph, {run(QString::fromUtf16(u"\u201Cq\u201D \u20AC"))})}},
        {"line, tab and escapes", "{\\rtf1 a\\line b\\tab c \\{\\}\\\\\\~d\\par}",
            {item(BlockKind::paragraph, {run(QString::fromUtf16(u"a\u2028b\tc {}\\\u00A0d"))})}},
        {"links, marked ignorable or not",
            "{\\rtf1{\\field{\\*\\fldinst{ HYPERLINK \"https://a.example/\" }}{\\fldrslt{\\ul A}}} "
            "{\\field{\\*\\fldinst HYPERLINK \\\\l \"inside\"}{\\*\\fldrslt B}}\\par}",
            {item(BlockKind::paragraph, {run("A", 0, "https://a.example/"), run(" B")})}},
        {"list text markers",
            "{\\rtf1{\\pntext\\'95\\tab}one\\par{\\listtext 2.\\tab}two\\par{\\listtext\\pard\\tab "
            "three}\\par"
            "{\\pntext \\u9745?\\tab}four\\par}",
            {item(BlockKind::bullet, {run("one")}), item(BlockKind::numbered, {run("two")}),
                item(BlockKind::bullet, {run("three")}), item(BlockKind::checklist, {run("four")}, true)}},
        {"binary data is skipped", "{\\rtf1 a{\\*\\blipuid 1}\\bin3 {}x\\b b}",
            {item(BlockKind::paragraph, {run("a"), run("b", 1)})}},
    };
    for (const ReaderCase &c : cases)
        EXPECT_EQ(pasted(c.rtf), c.blocks) << c.name;
}

TEST(Rtf, BadInputEndsInTextOrNothing)
{
    // Input that is not RTF gives no value at all, as opposed to RTF with nothing in it.
    EXPECT_EQ(RtfReader::read("<html>no</html>"), std::nullopt);
    EXPECT_EQ(RtfReader::read(""), std::nullopt);

    QByteArray deep = "{\\rtf1 ";
    // A reader that called itself for each group could run out of stack at this depth. The text
    // must survive both inside the groups and after them.
    deep += QByteArray(100000, '{') + "deep" + QByteArray(100000, '}') + "after}";
    EXPECT_EQ(pasted(deep), (QList<Block> {item(BlockKind::paragraph, {run("deepafter")})}));

    // Counts larger than the data, negative or too big for an integer, escapes cut off at the end,
    // and more closing braces than opening ones. The loop asks only that reading comes to an end;
    // what text results is left open.
    const QByteArray broken[] = {"{\\rtf1 {\\b cut", "{\\rtf1 a\\bin2147483647 xyz", "{\\rtf1 a\\bin-5 b}",
        "{\\rtf1 \\'", "{\\rtf1 \\'zz a}", "{\\rtf1 \\u", "{\\rtf1 \\uc99999999999\\u65 abc}",
        "{\\rtf1 \\ansicpg-1 \\'ff}", "{\\rtf1 \\field{\\fldinst HYPERLINK \"", "{\\rtf1}}}}} a"};
    for (const QByteArray &rtf : broken)
        EXPECT_NO_FATAL_FAILURE(pasted(rtf)) << rtf.constData();
    // A group that is never closed still hands over its text, with the style it had.
    EXPECT_EQ(pasted("{\\rtf1 {\\b cut"), (QList<Block> {item(BlockKind::paragraph, {run("cut", 1)})}));
}

// The real programs that exchange RTF with us; scripts/install-deps installs them.
class RtfInterop : public ::testing::Test {
protected:
    static QString tool(const char *name)
    {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        // Not an ASSERT, which cannot be used in a function that returns a value. The failure is
        // recorded and the empty path tells the caller to stop.
        EXPECT_FALSE(path.isEmpty()) << name << " is missing: run scripts/install-deps";
        return path;
    }
    QString runTool(const char *name, const QStringList &arguments)
    {
        QProcess process;
        // Keeps warnings on standard error out of the output that is returned and compared.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        // Lets arguments name files without a directory, as the pandoc and abiword calls below do.
        process.setWorkingDirectory(directory.path());
        process.start(tool(name), arguments);
        EXPECT_TRUE(process.waitForFinished(120000)) << name;
        EXPECT_EQ(process.exitCode(), 0) << name << process.readAllStandardError().constData();
        return QString::fromUtf8(process.readAllStandardOutput());
    }
    QString path(const char *file) const { return directory.filePath(QString::fromLatin1(file)); }
    void write(const char *file, const QByteArray &bytes) const
    {
        QFile out(path(file));
        // Leaves only this helper on failure. The file is closed when the function returns, so its
        // bytes are on disk before a program is started on it.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    QByteArray read(const char *file) const
    {
        QFile in(path(file));
        // A file that a program did not write reads as empty, which then fails the comparison of
        // blocks.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    QTemporaryDir directory;
};

TEST_F(RtfInterop, OtherReadersKeepOurStylesLinksAndMarkers)
{
    // The missing program has already been recorded as a failure, so returning here does not let
    // the test pass.
    if (tool("unrtf").isEmpty() || tool("pandoc").isEmpty())
        return;
    write("copy.rtf", EditorPasteboard::rtf(sample));
    const QString html = runTool("unrtf", {"--html", path("copy.rtf")});
    // Fragments and not the whole page, as the rest is the converter's own. The address stops
    // before its "&", which HTML may write as an entity.
    for (const char *expected : {"<b>bold</b>", "<i>it</i>", "gone", "one {x} \\ y", "1. first", "2. second",
             "https://example.com/a?b=1"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(expected))) << expected << "\n" << html.toStdString();
    EXPECT_TRUE(html.contains(QString::fromUtf8("<s>gone</s>")) || html.contains("<strike>gone</strike>"));

    const QString markdown = runTool("pandoc", {"-f", "rtf", "-t", "markdown", path("copy.rtf")});
    // The markers arrive as characters in the text, not as lists, which is why pandoc escapes the
    // full stop after the 1.
    for (const QString &expected : {QStringLiteral("**bold**"), QStringLiteral("*it*"),
             QStringLiteral("~~gone~~"), QStringLiteral("[site](https://example.com/a?b=1&c=%22d%22)"),
             QStringLiteral("\u2022"), QStringLiteral("1\\. first"), QStringLiteral("\u2610 open"),
             QStringLiteral("\u2611 done"), QString::fromUtf16(u"Caf\u00E9 \u20AC \u041C\u0438\u0440")})
        EXPECT_TRUE(markdown.contains(expected)) << expected.toStdString() << "\n" << markdown.toStdString();
}

TEST_F(RtfInterop, RtfFromOtherWritersPastesWithStylesLinksAndLists)
{
    if (tool("pandoc").isEmpty() || tool("abiword").isEmpty())
        return;
    write("small.md",
        "Some **bold** and *it* and ~~gone~~ [link](https://example.com/a)\n\n- one\n- two\n\n"
        "1. first\n2. second\n");
    runTool("pandoc", {"-s", "small.md", "-t", "rtf", "-o", "pandoc.rtf"});
    // AbiWord gets the same text by way of an ODT file, so both writers are held to one
    // expectation.
    runTool("pandoc", {"small.md", "-o", "small.odt"});
    runTool("abiword", {"--to=rtf", "small.odt", "-o", "abiword.rtf"});
    const QList<Block> expected
        = {item(BlockKind::paragraph,
               {run("Some "), run("bold", 1), run(" and "), run("it", 2), run(" and "), run("gone", 4),
                   run(" "), run("link", 0, "https://example.com/a")}),
            item(BlockKind::bullet, {run("one")}), item(BlockKind::bullet, {run("two")}),
            item(BlockKind::numbered, {run("first")}), item(BlockKind::numbered, {run("second")})};
    EXPECT_EQ(pasted(read("pandoc.rtf")), expected);
    QList<Block> fromAbiword = pasted(read("abiword.rtf"));
    // AbiWord keeps list numbering in its list table, which a paste does not read: its items are
    // list items all the same.
    for (Block &b : fromAbiword) {
        // Applied to numbered items only, so a paragraph that should have been a list item still
        // fails.
        if (b.kind == BlockKind::numbered)
            b.kind = BlockKind::bullet;
    }
    QList<Block> bullets = expected;
    // Blocks 3 and 4 are the two numbered items, after the paragraph and the two bullets.
    bullets[3].kind = bullets[4].kind = BlockKind::bullet;
    EXPECT_EQ(fromAbiword, bullets);
}

} // namespace
