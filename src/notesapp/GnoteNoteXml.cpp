/*
 * Converts between a NoteDocument and Gnote's XML note format. In that format the body is running
 * text with line breaks, its first line is the title, and elements mark styles, links and bullet
 * items. write() puts the title line first and lets BodyWriter add the blocks; read() lets
 * BodyReader split the body into lines, which blockFromLine() turns back into blocks. A body that
 * was read therefore starts with the title line, which blocksAfterTitle() takes off again when the
 * title still matches. Text from notes passes through xmlSafe() before it is written.
 */
#include "notesapp/GnoteNoteXml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString noteNS = QString::fromLatin1(GnoteNoteXml::noteNamespace);
const QString linkNS = QString::fromLatin1(GnoteNoteXml::linkNamespace);
const QString sizeNS = QString::fromLatin1(GnoteNoteXml::sizeNamespace);
const QString xmlNS = QStringLiteral("http://www.w3.org/XML/1998/namespace");

constexpr char16_t checkedMarker[] = u"\u2611 ";
constexpr char16_t uncheckedMarker[] = u"\u2610 ";

// Gnote parses the body on its own, so both prefixes are declared again there; a prefix it
// cannot resolve makes it drop the whole body while still answering "true".
void declarePrefixes(QXmlStreamWriter &writer)
{
    writer.writeNamespace(linkNS, QStringLiteral("link"));
    writer.writeNamespace(sizeNS, QStringLiteral("size"));
}

// The body's blocks as the lines after the title line: a first paragraph that only repeats
// the title is the title line itself.
QList<Block> blocksAfterTitle(const NoteDocument &body, const QString &title)
{
    for (qsizetype i = 0; i < body.blocks.size(); ++i) {
        const Block &block = body.blocks[i];
        // Blank blocks ahead of a repeated title go with it: for the title "Trip", the blocks "",
        // "Trip", "Pack" leave just "Pack". If the first block with text is anything else, all
        // blocks are kept, blank ones included.
        if (block.plainText().trimmed().isEmpty())
            continue;
        if (block.kind == BlockKind::paragraph && block.plainText().trimmed() == title)
            return body.blocks.mid(i + 1);
        break;
    }
    return body.blocks;
}

// Writes the content of the note-content element, which the caller has opened and closes. Bullets
// become list elements; other kinds are plain lines with a marker in front.
class BodyWriter {
public:
    explicit BodyWriter(QXmlStreamWriter &writer)
        : m_writer(writer)
    { }

    void writeLines(const QString &title, const QList<Block> &blocks)
    {
        m_writer.writeCharacters(title);
        // Line breaks stand between lines and not after the last one, so a note without blocks is
        // the bare title.
        if (!blocks.isEmpty())
            m_writer.writeCharacters(QStringLiteral("\n"));
        int number = 0;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const Block &block = blocks[i];
            const bool last = i + 1 == blocks.size();
            // Any other kind of block restarts the count: numbered, numbered, paragraph, numbered
            // gives 1, 2, 0, 1, where the 0 is not written.
            number = block.kind == BlockKind::numbered ? number + 1 : 0;
            if (block.kind != BlockKind::bullet) {
                m_writer.writeCharacters(marker(block, number));
                writeRuns(block.runs);
                if (!last)
                    m_writer.writeCharacters(QStringLiteral("\n"));
                continue;
            }
            // Neighbouring bullets share one list element. It opens where the block before is no
            // bullet and closes below where the block after is none, so starts and ends balance.
            if (i == 0 || blocks[i - 1].kind != BlockKind::bullet)
                m_writer.writeStartElement(noteNS, QStringLiteral("list"));
            // Gnote keeps an item's line break inside the item.
            m_writer.writeStartElement(noteNS, QStringLiteral("list-item"));
            m_writer.writeAttribute(QStringLiteral("dir"), QStringLiteral("ltr"));
            writeRuns(block.runs);
            if (!last)
                m_writer.writeCharacters(QStringLiteral("\n"));
            m_writer.writeEndElement();
            // `last` is tested first because blocks[i + 1] does not exist for the last block.
            if (last || blocks[i + 1].kind != BlockKind::bullet)
                m_writer.writeEndElement();
        }
    }

private:
    static QString marker(const Block &block, int number)
    {
        switch (block.kind) {
        case BlockKind::checklist:
            return QString::fromUtf16(block.isChecked ? checkedMarker : uncheckedMarker);
        case BlockKind::numbered:
            return QString::number(number) + QStringLiteral(". ");
        case BlockKind::paragraph:
        case BlockKind::bullet:
            break;
        }
        return QString();
    }

    void writeRuns(const QList<TextRun> &runs)
    {
        for (const TextRun &run : runs) {
            // Cleaning can leave nothing of a run, and such a run is skipped together with its
            // link.
            const QString text = GnoteNoteXml::xmlSafe(run.text);
            if (text.isEmpty())
                continue;
            const QString address = run.link ? GnoteNoteXml::xmlSafe(*run.link) : QString();
            // A Gnote link opens its own text, so a label that differs from its address
            // keeps the address beside it.
            const bool labelIsAddress = !address.isEmpty() && address == text;
            if (labelIsAddress)
                m_writer.writeStartElement(linkNS, QStringLiteral("url"));
            writeStyled(text, run.style);
            if (labelIsAddress) {
                m_writer.writeEndElement();
            } else if (!address.isEmpty()) {
                m_writer.writeCharacters(QStringLiteral(" ("));
                m_writer.writeTextElement(linkNS, QStringLiteral("url"), address);
                m_writer.writeCharacters(QStringLiteral(")"));
            }
        }
    }

    void writeStyled(const QString &text, InlineStyle style)
    {
        // The order of the table fixes the nesting, with strikethrough outermost and bold
        // innermost. A run that is bold and italic becomes an italic element holding a bold one.
        const std::pair<InlineStyle, QString> elements[] = {
            {InlineStyle::strikethrough(), QStringLiteral("strikethrough")},
            {InlineStyle::italic(), QStringLiteral("italic")},
            {InlineStyle::bold(), QStringLiteral("bold")},
        };
        int open = 0;
        for (const auto &[bit, name] : elements) {
            if (style.contains(bit)) {
                m_writer.writeStartElement(noteNS, name);
                ++open;
            }
        }
        m_writer.writeCharacters(text);
        // writeEndElement() closes the innermost open element, so it is enough to count how many
        // were opened.
        for (; open > 0; --open)
            m_writer.writeEndElement();
    }

    QXmlStreamWriter &m_writer;
};

// One line of the body as read: its runs, and whether it stood in a list item.
struct Line {
    QList<TextRun> runs;
    bool inList = false;
};

// Collects the text of a body into lines of styled runs. The last entry of m_lines is the line
// being built, and the counters tell which elements surround the current text.
class BodyReader {
public:
    explicit BodyReader(QXmlStreamReader &reader)
        : m_reader(reader)
    { }

    // Reads up to the end of the note-content element the reader stands on.
    QList<Line> read()
    {
        // Counts the note-content element itself, so the loop ends on its end tag and the caller
        // can go on with the next sibling. atEnd() is also true after a parse error, which stops
        // the loop on broken XML; GnoteNoteXml::read() checks for the error later.
        int depth = 1;
        while (depth > 0 && !m_reader.atEnd()) {
            switch (m_reader.readNext()) {
            case QXmlStreamReader::StartElement:
                ++depth;
                enter(true);
                break;
            case QXmlStreamReader::EndElement:
                --depth;
                if (depth > 0)
                    enter(false);
                break;
            case QXmlStreamReader::Characters:
                appendText(m_reader.text());
                break;
            default:
                break;
            }
        }
        return m_lines;
    }

private:
    // The place in m_lines where a link's text begins. Indexes stay valid while the lists grow,
    // which pointers would not.
    struct Position {
        qsizetype line;
        qsizetype run;
    };

    void enter(bool start)
    {
        // Elements are counted rather than flagged, so the end of an inner bold element leaves the
        // outer one in force. Names not listed here change nothing, but their text is still read.
        const int step = start ? 1 : -1;
        const QStringView name = m_reader.name();
        if (m_reader.namespaceUri() == linkNS) {
            if (name == u"url")
                start ? openLink() : closeLink();
            return;
        }
        if (name == u"bold")
            m_bold += step;
        else if (name == u"italic")
            m_italic += step;
        else if (name == u"strikethrough")
            m_strikethrough += step;
        else if (name == u"list-item")
            m_listItems += step;
    }

    InlineStyle style() const
    {
        InlineStyle style;
        if (m_bold > 0)
            style.insert(InlineStyle::bold());
        if (m_italic > 0)
            style.insert(InlineStyle::italic());
        if (m_strikethrough > 0)
            style.insert(InlineStyle::strikethrough());
        return style;
    }

    void appendText(QStringView text)
    {
        // The first piece continues the current line and each later one starts a new line. "one\n"
        // followed by "two" therefore gives two lines, even when "two" arrives as separate text
        // from inside an element.
        const QList<QStringView> pieces = text.split(u'\n');
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                m_lines.append(Line());
            if (pieces[i].isEmpty())
                continue;
            Line &line = m_lines.last();
            line.runs.append(TextRun {pieces[i].toString(), style(), std::nullopt});
            // A line counts as a list line once it gets text inside an item. The line break at the
            // end of an item opens a new line that is still unmarked, so text following the list
            // does not become a bullet.
            line.inList = line.inList || m_listItems > 0;
        }
    }

    // The run index is the one the next run will get; that run need not exist yet.
    void openLink() { m_links.append(Position {m_lines.size() - 1, m_lines.last().runs.size()}); }

    // The address of a link is its text; every run inside carries it.
    void closeLink()
    {
        if (m_links.isEmpty())
            return;
        // m_links is a stack, so with nested links the inner one closes first and the outer one
        // then overwrites its address.
        const Position from = m_links.takeLast();
        // These pointers hold because no line or run is added before they are used.
        QList<TextRun *> runs;
        QString address;
        for (qsizetype line = from.line; line < m_lines.size(); ++line) {
            // The first line is read from the link's start and later lines from their beginning,
            // as a link may run over a line break. The pieces are joined without that break.
            for (qsizetype run = line == from.line ? from.run : 0; run < m_lines[line].runs.size(); ++run) {
                runs.append(&m_lines[line].runs[run]);
                address += m_lines[line].runs[run].text;
            }
        }
        address = address.trimmed();
        if (address.isEmpty())
            return;
        for (TextRun *run : runs)
            run->link = address;
    }

    QXmlStreamReader &m_reader;
    // Starts with one empty line, so that last() is valid before any text has come.
    QList<Line> m_lines {Line()};
    QList<Position> m_links;
    int m_bold = 0;
    int m_italic = 0;
    int m_strikethrough = 0;
    int m_listItems = 0;
};

// Joins neighbouring runs that have the same style and link, because the reader makes a separate
// run for each piece of text it is given.
QList<TextRun> mergedRuns(const QList<TextRun> &runs)
{
    QList<TextRun> merged;
    for (const TextRun &run : runs) {
        if (!merged.isEmpty() && merged.last().style == run.style && merged.last().link == run.link)
            merged.last().text += run.text;
        else
            merged.append(run);
    }
    return merged;
}

// `runs` without their first `count` characters.
QList<TextRun> droppingPrefix(QList<TextRun> runs, qsizetype count)
{
    // Works across run borders: taking 3 characters from "ab", "cde" removes the whole first run,
    // leaves a count of 1 and ends with "de".
    while (count > 0 && !runs.isEmpty()) {
        TextRun &first = runs.first();
        const qsizetype taken = qMin(count, first.text.size());
        first.text.remove(0, taken);
        count -= taken;
        if (first.text.isEmpty())
            runs.removeFirst();
    }
    return runs;
}

Block blockFromLine(const Line &line, bool isTitleLine)
{
    Block block;
    block.id = QUuid::createUuid();
    block.runs = mergedRuns(line.runs);
    // The title line is kept as written, without looking for a list or checklist marker.
    if (isTitleLine)
        return block;
    // The list element already settles the kind, so an item whose own text looks like a marker
    // keeps it.
    if (line.inList) {
        block.kind = BlockKind::bullet;
        return block;
    }
    const QString text = block.plainText();
    const Block recognised = Block::fromLine(text);
    block.kind = recognised.kind;
    block.isChecked = recognised.isChecked;
    // Block::fromLine() sees plain text without styles or links, so only its kind, its tick and
    // the length of what it removed are used. If a line of 6 characters comes back with 4, the
    // first 2 are dropped from the styled runs.
    block.runs = droppingPrefix(block.runs, text.size() - recognised.plainText().size());
    return block;
}

NoteDocument documentFromLines(const QList<Line> &lines)
{
    NoteDocument document;
    for (qsizetype i = 0; i < lines.size(); ++i)
        document.blocks.append(blockFromLine(lines[i], i == 0));
    // Blank lines at the end are dropped, but the first block stays even when blank because it is
    // the title line.
    while (document.blocks.size() > 1 && document.blocks.last().plainText().trimmed().isEmpty())
        document.blocks.removeLast();
    return document;
}

QStringList readTags(QXmlStreamReader &reader)
{
    QStringList tags;
    // Each child must be consumed up to its end tag, by readElementText() or skipCurrentElement(),
    // or the loop would go down into it instead of on to the next sibling.
    while (reader.readNextStartElement()) {
        if (reader.name() == u"tag")
            tags.append(reader.readElementText());
        else
            reader.skipCurrentElement();
    }
    return tags;
}

} // namespace

QString GnoteNoteXml::write(const QString &title, const NoteDocument &body, const QStringList &tags)
{
    // A line break in the title would push its second half into the body. xmlSafe() comes first
    // because it turns carriage returns into "\n", so "A\r\nB" ends as "A B".
    const QString safeTitle = xmlSafe(title).replace(u'\n', u' ');
    QString xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeDefaultNamespace(noteNS);
    // Called before the start element, this declares the prefixes on the note element; the later
    // call comes after a start element and so applies to note-content.
    declarePrefixes(writer);
    writer.writeStartElement(noteNS, QStringLiteral("note"));
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("0.3"));
    writer.writeTextElement(noteNS, QStringLiteral("title"), safeTitle);
    writer.writeStartElement(noteNS, QStringLiteral("text"));
    // Tells XML readers that spaces and line breaks in the text are content, which matters as the
    // lines of the body are parted by nothing else.
    writer.writeAttribute(xmlNS, QStringLiteral("space"), QStringLiteral("preserve"));
    writer.writeStartElement(noteNS, QStringLiteral("note-content"));
    declarePrefixes(writer);
    writer.writeAttribute(QStringLiteral("version"), QStringLiteral("0.1"));
    BodyWriter(writer).writeLines(safeTitle, blocksAfterTitle(body, title.trimmed()));
    writer.writeEndElement();
    writer.writeEndElement();
    if (!tags.isEmpty()) {
        writer.writeStartElement(noteNS, QStringLiteral("tags"));
        for (const QString &tag : tags)
            writer.writeTextElement(noteNS, QStringLiteral("tag"), xmlSafe(tag));
        writer.writeEndElement();
    }
    // Also closes the note element, which is still open here.
    writer.writeEndDocument();
    return xml;
}

std::optional<GnoteNoteXml::Content> GnoteNoteXml::read(const QString &xml)
{
    QXmlStreamReader reader(xml);
    if (!reader.readNextStartElement() || reader.name() != u"note")
        return std::nullopt;
    Content content;
    // Kept optional so that a missing title element, which falls back to the body's first line,
    // differs from an empty one, which stays empty.
    std::optional<QString> title;
    bool hasBody = false;
    while (reader.readNextStartElement()) {
        const QStringView name = reader.name();
        if (name == u"title") {
            title = reader.readElementText();
        } else if (name == u"text") {
            while (reader.readNextStartElement()) {
                // The first note-content counts; a further one is skipped.
                if (reader.name() == u"note-content" && !hasBody) {
                    content.body = documentFromLines(BodyReader(reader).read());
                    hasBody = true;
                } else {
                    reader.skipCurrentElement();
                }
            }
        } else if (name == u"tags") {
            content.tags = readTags(reader);
        } else {
            reader.skipCurrentElement();
        }
    }
    // An error after the body also rejects the note, so a truncated document is not returned as a
    // shorter note.
    if (reader.hasError() || !hasBody)
        return std::nullopt;
    content.title = title               ? *title
        : content.body.blocks.isEmpty() ? QString()
                                        : content.body.blocks.first().plainText();
    return content;
}

// Compares titles and, block by block, kind, tick and plain text. Styles, links, tags and block
// ids are left out, so notes differing just in those are equal here.
bool GnoteNoteXml::sameText(const Content &a, const Content &b)
{
    if (a.title != b.title || a.body.blocks.size() != b.body.blocks.size())
        return false;
    for (qsizetype i = 0; i < a.body.blocks.size(); ++i) {
        const Block &x = a.body.blocks[i];
        const Block &y = b.body.blocks[i];
        if (x.kind != y.kind || x.isChecked != y.isChecked || x.plainText() != y.plainText())
            return false;
    }
    return true;
}

// Makes text fit for XML 1.0 by unifying line ends and dropping characters that the standard does
// not allow, which could not be written even as character references.
QString GnoteNoteXml::xmlSafe(QStringView text)
{
    QString safe;
    safe.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        // "a\r\nb" and "a\rb" both become "a\nb"; the extra step keeps a pair from turning into
        // two line breaks.
        if (u == u'\r') {
            safe += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else if (c.isHighSurrogate()) {
            // A surrogate pair is copied whole. A high surrogate without its partner is dropped
            // here, and a low one on its own falls outside the ranges below.
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                safe += c;
                safe += text[++i];
            }
        } else if (u == u'\t' || u == u'\n' || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD)) {
            // Reached by tab, line feed and the allowed ranges; other control characters, U+FFFE
            // and U+FFFF are left out.
            safe += c;
        }
    }
    return safe;
}
