/*
 * Turns RTF bytes into note blocks in one pass. The parser walks the input and sends control
 * words, symbols and text through the state of the current group, which says where text goes: into
 * the paragraph's runs, its list marker, a field's instruction, or nowhere. Bytes that need a code
 * page wait in a buffer, and flushBytes() must decode them before the state, the decoder or the
 * text changes, so that order and style hold. Finished paragraphs are checked for list markers and
 * then handed to DocumentTextBridge, which makes the blocks.
 */
#include "editor/RtfReader.h"

#include "editor/DocumentTextBridge.h"
#include "editor/Windows1252.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

namespace {

enum class Destination { text, skipped, fieldInstruction, listMarker };

// What a group hands down and gives back: openGroup() saves a copy and closeGroup() restores it,
// so a style, link or destination set inside a group ends with it.
struct GroupState {
    Destination destination = Destination::text;
    InlineStyle style;
    int unicodeSkip = 1;
    // The field whose instruction and result this group is part of.
    qsizetype field = -1;
    std::optional<QString> link;
};

struct Paragraph {
    QList<TextRun> runs;
    bool isListItem = false;
    QString marker;
};

constexpr qsizetype maximumInstructionLength = 4096;
constexpr qsizetype maximumMarkerLength = 16;
constexpr int maximumUnicodeSkip = 64;
// Longer numbers are no parameter any writer means; they are read as the largest one.
constexpr int maximumParameterDigits = 10;

// Destinations that hold no text of the document.
bool isSkippedDestination(QByteArrayView word)
{
    static const QSet<QByteArray> skipped = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
        "header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf", "footnote",
        "listtable", "listoverridetable", "rsidtbl", "generator", "pn", "xmlnstbl", "themedata",
        "colorschememapping", "latentstyles", "datastore", "filetbl", "revtbl", "pgdsctbl", "annotation",
        "atnid", "atnauthor", "txe", "xe", "tc", "bkmkstart", "bkmkend", "userprops", "docvar", "private",
        "mmathPr", "nonshppict", "shp", "shpinst", "template", "title", "author", "operator", "comment"};
    return skipped.contains(word.toByteArray());
}

std::optional<char16_t> specialCharacter(QByteArrayView word)
{
    // The wide spaces become plain ones, and a line break becomes U+2028, which keeps it inside
    // the paragraph.
    static const QHash<QByteArray, char16_t> characters
        = {{"bullet", 0x2022}, {"emdash", 0x2014}, {"endash", 0x2013}, {"lquote", 0x2018}, {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", u' '}, {"enspace", u' '},
            {"qmspace", u' '}, {"line", 0x2028}, {"tab", u'\t'}};
    const auto it = characters.constFind(word.toByteArray());
    if (it == characters.constEnd())
        return std::nullopt;
    return *it;
}

// The address of a HYPERLINK field instruction; none for a link within the document (\l) or
// anything else.
std::optional<QString> hyperlinkAddress(const QString &instruction)
{
    QStringView rest = QStringView(instruction).trimmed();
    if (!rest.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return std::nullopt;
    rest = rest.mid(9).trimmed();
    // Other switches are passed over up to the next space; one with no space after it leaves
    // nothing, and so no address.
    while (rest.startsWith(u'\\')) {
        if (rest.startsWith(QLatin1String("\\l")))
            return std::nullopt;
        const qsizetype space = rest.indexOf(u' ');
        rest = space < 0 ? QStringView() : rest.mid(space).trimmed();
    }
    QString address;
    if (rest.startsWith(u'"')) {
        const qsizetype close = rest.indexOf(u'"', 1);
        address = rest.mid(1, close < 0 ? -1 : close - 1).toString();
    } else {
        const qsizetype space = rest.indexOf(u' ');
        address = rest.left(space < 0 ? rest.size() : space).toString();
    }
    // An address needs a scheme, so a bare file name or an empty text makes no link. The address
    // goes back as written, not as QUrl would spell it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return address;
}

std::optional<QStringDecoder> decoderForCodePage(int page)
{
    // Names are tried in turn and the first that Qt knows wins: for 1251 the two empty ones are
    // skipped and windows-1251 comes first. When none is known, the caller is left without a
    // decoder and flushBytes() reads Windows-1252.
    const QByteArray names[] = {
        page == 10000 ? QByteArray("macintosh") : QByteArray(),
        page == 65001 ? QByteArray("UTF-8") : QByteArray(),
        "windows-" + QByteArray::number(page),
        "cp" + QByteArray::number(page),
        "IBM" + QByteArray::number(page),
    };
    for (const QByteArray &name : names) {
        if (name.isEmpty())
            continue;
        // Each run of bytes is decoded by itself; nothing half read carries over to the next.
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid())
            return decoder;
    }
    return std::nullopt;
}

bool isBulletMarker(QStringView marker)
{
    static const QString bullets
        = QStringLiteral("\u2022\u00B7\u25AA\u25E6\u25CF\u25CB\u2023\u2043\u2013-*o\u00A7");
    return marker.size() == 1 && bullets.contains(marker.front());
}

bool isNumberMarker(QStringView marker)
{
    if (marker.size() < 2 || marker.size() > 6 || !(marker.endsWith(u'.') || marker.endsWith(u')')))
        return false;
    // "12." gives the label 12 and "(a)" gives a, while "1.2." fails on its inner point and "()"
    // on its empty label.
    const QStringView label
        = marker.chopped(1).startsWith(u'(') ? marker.mid(1).chopped(1) : marker.chopped(1);
    return !label.isEmpty()
        && std::all_of(label.begin(), label.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

bool isCheckboxMarker(QStringView marker)
{
    return marker == u"\u2610" || marker == u"\u2611" || marker == u"\u2612" || marker == u"\u2713"
        || marker == u"\u2714";
}

class Parser {
public:
    Parser(QByteArrayView in, qsizetype maximumLength)
        : m_in(in)
        , m_maximumLength(maximumLength)
    { }

    QList<Paragraph> parse();
    bool isTruncated() const { return m_length > m_maximumLength; }

private:
    void controlWord(QByteArrayView word, std::optional<int> parameter);
    void controlSymbol(char symbol);
    void openGroup();
    void closeGroup();
    void addByte(char byte);
    void flushBytes();
    void addText(QStringView text);
    void endParagraph();
    bool consumesFallback();
    std::optional<int> readParameter();
    qsizetype plainTextEnd() const;

    QByteArrayView m_in;
    const qsizetype m_maximumLength;
    // Characters of text read so far, paragraph breaks included.
    qsizetype m_length = 0;
    qsizetype m_pos = 0;
    GroupState m_state;
    QList<GroupState> m_stack;
    // Open groups beyond the depth limit, counted so that their closing braces are not taken for
    // those of saved groups.
    int m_overflowDepth = 0;
    bool m_ignorableNext = false;
    int m_fallbackLeft = 0;
    QByteArray m_bytes;
    // None means Windows-1252, also when the declared page is unknown.
    std::optional<QStringDecoder> m_decoder;
    QStringList m_fieldInstructions;
    Paragraph m_paragraph;
    QList<Paragraph> m_paragraphs;
};

// Where the plain ASCII text from the current position ends: text between control words comes
// in runs, read as one.
qsizetype Parser::plainTextEnd() const
{
    qsizetype end = m_pos;
    while (end < m_in.size()) {
        const char c = m_in[end];
        if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n'
            || static_cast<unsigned char>(c) >= 0x80)
            break;
        ++end;
    }
    return end;
}

QList<Paragraph> Parser::parse()
{
    // The limit is tested between steps, so the last piece of text read may run past it.
    while (m_pos < m_in.size() && !isTruncated()) {
        const char c = m_in[m_pos];
        if (c == '{') {
            ++m_pos;
            openGroup();
        } else if (c == '}') {
            ++m_pos;
            closeGroup();
            // The brace that closes the outermost group ends the document; whatever follows is not
            // read.
            if (m_stack.isEmpty() && m_overflowDepth == 0)
                break;
        } else if (c == '\r' || c == '\n') {
            ++m_pos;
        } else if (c != '\\') {
            if (consumesFallback()) {
                ++m_pos;
                continue;
            }
            if (static_cast<unsigned char>(c) >= 0x80) {
                ++m_pos;
                addByte(c);
            } else {
                flushBytes();
                const qsizetype end = plainTextEnd();
                const QString text = QString::fromLatin1(m_in.sliced(m_pos, end - m_pos));
                m_pos = end;
                addText(text);
            }
        } else if (++m_pos < m_in.size()) {
            const char next = m_in[m_pos];
            if (QChar::isLetter(uchar(next)) && uchar(next) < 0x80) {
                const qsizetype start = m_pos;
                while (
                    m_pos < m_in.size() && uchar(m_in[m_pos]) < 0x80 && QChar::isLetter(uchar(m_in[m_pos])))
                    ++m_pos;
                const QByteArrayView word = m_in.sliced(start, m_pos - start);
                const std::optional<int> parameter = readParameter();
                if (m_pos < m_in.size() && m_in[m_pos] == ' ')
                    ++m_pos;
                // Handled here and not in controlWord(), so that it holds in skipped groups as
                // well, where the raw bytes could contain braces.
                if (word == "bin") {
                    // Binary data of the given length, never text; a length past the end ends it.
                    const qsizetype length = std::max(0, parameter.value_or(0));
                    m_pos += std::min(length, m_in.size() - m_pos);
                    continue;
                }
                controlWord(word, parameter);
            } else if (next == '\'') {
                ++m_pos;
                const QByteArrayView hex = m_in.sliced(m_pos, std::min<qsizetype>(2, m_in.size() - m_pos));
                m_pos += hex.size();
                bool ok = false;
                const int value = hex.size() == 2 ? hex.toByteArray().toInt(&ok, 16) : 0;
                // An escape cut off by the end of the data, or with digits that are not
                // hexadecimal, is dropped and uses up no fallback.
                if (ok && !consumesFallback())
                    addByte(char(value));
            } else {
                ++m_pos;
                controlSymbol(next);
            }
        }
    }
    // The last paragraph may have no \par, and waiting bytes may be its only text, so they are
    // decoded before the test.
    flushBytes();
    if (!m_paragraph.runs.isEmpty() || m_paragraph.isListItem)
        endParagraph();
    return m_paragraphs;
}

std::optional<int> Parser::readParameter()
{
    const qsizetype start = m_pos;
    if (m_pos < m_in.size() && m_in[m_pos] == '-')
        ++m_pos;
    const qsizetype digitsStart = m_pos;
    while (m_pos < m_in.size() && m_in[m_pos] >= '0' && m_in[m_pos] <= '9')
        ++m_pos;
    if (m_pos == digitsStart) {
        // A lone minus is given back, to be read as text.
        m_pos = start;
        return std::nullopt;
    }
    // All digits are passed, but only ten are read: at most 9999999999, which fits in 64 bits and
    // is then cut to the largest int, so negating it cannot overflow.
    const QByteArrayView digits
        = m_in.sliced(digitsStart, std::min<qsizetype>(m_pos - digitsStart, maximumParameterDigits));
    const qint64 value = std::min<qint64>(digits.toByteArray().toLongLong(), std::numeric_limits<int>::max());
    return int(m_in[start] == '-' ? -value : value);
}

void Parser::openGroup()
{
    flushBytes();
    m_fallbackLeft = 0;
    // Nothing is saved past the limit, so what such a group sets stays in force until the deepest
    // saved group closes.
    if (m_stack.size() >= RtfReader::maximumDepth) {
        ++m_overflowDepth;
        return;
    }
    m_stack.append(m_state);
}

void Parser::closeGroup()
{
    // The waiting bytes belong to the closing group; after the restore they would take the outer
    // style and destination.
    flushBytes();
    m_fallbackLeft = 0;
    m_ignorableNext = false;
    if (m_overflowDepth > 0) {
        --m_overflowDepth;
        return;
    }
    if (!m_stack.isEmpty())
        m_state = m_stack.takeLast();
}

bool Parser::consumesFallback()
{
    if (m_fallbackLeft == 0)
        return false;
    --m_fallbackLeft;
    return true;
}

void Parser::controlWord(QByteArrayView word, std::optional<int> parameter)
{
    flushBytes();
    // The mark \* holds for the next word alone, so it is cleared as it is read. An unwanted
    // destination then stays skipped to the end of its group.
    if (std::exchange(m_ignorableNext, false)) {
        // Of the destinations a reader may ignore, only the parts of a link are wanted.
        if (word != "fldinst" && word != "fldrslt") {
            m_state.destination = Destination::skipped;
            return;
        }
    }
    // A control word counts as one character of fallback. In a skipped group no word gets past
    // this point, so a nested destination cannot bring text back.
    if (m_state.destination == Destination::skipped || consumesFallback())
        return;
    const bool on = parameter.value_or(1) != 0;
    const auto setStyle = [&](InlineStyle style) {
        if (on)
            m_state.style.insert(style);
        else
            m_state.style.remove(style);
    };
    if (isSkippedDestination(word)) {
        m_state.destination = Destination::skipped;
    } else if (word == "listtext" || word == "pntext") {
        m_state.destination = Destination::listMarker;
        m_paragraph.isListItem = true;
    } else if (word == "field") {
        // The index is that of the entry appended next. Groups inside copy it, so the instruction
        // and the result find the same entry, and a nested field has its own.
        m_state.field = m_fieldInstructions.size();
        m_fieldInstructions.append(QString());
    } else if (word == "fldinst") {
        m_state.destination = Destination::fieldInstruction;
    } else if (word == "fldrslt") {
        m_state.destination = Destination::text;
        // The instruction comes before the result, so it has been read by now; a field that is no
        // outside link leaves its text without one.
        if (m_state.field >= 0)
            m_state.link = hyperlinkAddress(m_fieldInstructions[m_state.field]);
    } else if (word == "par") {
        if (m_state.destination != Destination::fieldInstruction)
            endParagraph();
    } else if (word == "tab" && m_state.destination == Destination::listMarker) {
        // The marker ends at its tab; some writers go on with the item's text in the same group.
        m_state.destination = Destination::text;
    } else if (const std::optional<char16_t> character = specialCharacter(word)) {
        const QChar c(*character);
        addText(QStringView(&c, 1));
    } else if (word == "b") {
        setStyle(InlineStyle::bold());
    } else if (word == "i") {
        setStyle(InlineStyle::italic());
    } else if (word == "strike" || word == "striked") {
        setStyle(InlineStyle::strikethrough());
    } else if (word == "plain") {
        m_state.style = InlineStyle {};
    } else if (word == "u" && parameter) {
        const QChar c(char16_t(*parameter < 0 ? *parameter + 65536 : *parameter));
        addText(QStringView(&c, 1));
        m_fallbackLeft = m_state.unicodeSkip;
    } else if (word == "uc" && parameter) {
        m_state.unicodeSkip = std::clamp(*parameter, 0, maximumUnicodeSkip);
    } else if (word == "ansicpg" && parameter) {
        m_decoder = *parameter == 1252 ? std::nullopt : decoderForCodePage(*parameter);
    } else if (word == "mac") {
        m_decoder = decoderForCodePage(10000);
    } else if (word == "pc") {
        m_decoder = decoderForCodePage(437);
    } else if (word == "pca") {
        m_decoder = decoderForCodePage(850);
    }
}

void Parser::controlSymbol(char symbol)
{
    flushBytes();
    if (symbol == '*') {
        m_ignorableNext = true;
        return;
    }
    if (m_state.destination == Destination::skipped || consumesFallback())
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}': {
        const QChar c = QLatin1Char(symbol);
        addText(QStringView(&c, 1));
        break;
    }
    case '~':
        addText(u"\u00A0");
        break;
    case '_':
        addText(u"\u2011");
        break;
    // A backslash before a line break is another \par. Of a CR LF pair the CR ends the paragraph,
    // and parse() passes over the LF.
    case '\n':
    case '\r':
        if (m_state.destination != Destination::fieldInstruction)
            endParagraph();
        break;
    default:
        break;
    }
}

void Parser::addByte(char byte)
{
    m_bytes += byte;
}

void Parser::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    QString text;
    // Decoding the run as a whole keeps multi-byte characters together, such as \'82\'a0 in code
    // page 932.
    if (m_decoder) {
        text = m_decoder->decode(m_bytes);
    } else {
        text.reserve(m_bytes.size());
        for (const char byte : std::as_const(m_bytes))
            text += QChar(Windows1252::toUnicode(uchar(byte)));
    }
    m_bytes.clear();
    addText(text);
}

// No control characters, and nothing that would end a paragraph of the rich text.
bool isKept(char16_t u)
{
    return u == u'\t' || (u >= 0x20 && u != 0x7F && u != 0x2029 && u != 0xFDD0 && u != 0xFDD1);
}

void Parser::addText(QStringView text)
{
    QString kept;
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return isKept(c.unicode()); })) {
        kept = text.toString();
    } else {
        kept.reserve(text.size());
        for (const QChar c : text) {
            // A paragraph separator turns into a line separator, so the text keeps the break
            // without starting a new paragraph; other unwanted characters are dropped.
            if (isKept(c.unicode()))
                kept += c;
            else if (c.unicode() == 0x2029)
                kept += QChar(0x2028);
        }
    }
    if (kept.isEmpty())
        return;
    switch (m_state.destination) {
    // The paragraphs ab, a blank one and cd count as 2 + 3 = 5, since the blank one adds nothing.
    case Destination::text: {
        // The break before this paragraph counts once it has text.
        m_length += kept.size() + (m_paragraph.runs.isEmpty() && !m_paragraphs.isEmpty() ? 1 : 0);
        QList<TextRun> &runs = m_paragraph.runs;
        // Neighbours with equal style and link are joined, however many control words split the
        // text. findInlineMarker() relies on it, as it looks at the first run only.
        if (!runs.isEmpty() && runs.last().style == m_state.style && runs.last().link == m_state.link)
            runs.last().text += kept;
        else
            runs.append(TextRun {kept, m_state.style, m_state.link});
        break;
    }
    case Destination::listMarker:
        if (m_paragraph.marker.size() < maximumMarkerLength)
            m_paragraph.marker += kept.left(maximumMarkerLength - m_paragraph.marker.size());
        break;
    case Destination::fieldInstruction:
        if (m_state.field >= 0 && m_fieldInstructions[m_state.field].size() < maximumInstructionLength)
            m_fieldInstructions[m_state.field] += kept;
        break;
    case Destination::skipped:
        break;
    }
}

// Removes `length` characters from the start of the runs.
void dropLeading(QList<TextRun> &runs, qsizetype length)
{
    while (length > 0 && !runs.isEmpty()) {
        TextRun &first = runs.first();
        const qsizetype taken = std::min(length, first.text.size());
        first.text.remove(0, taken);
        length -= taken;
        if (first.text.isEmpty())
            runs.removeFirst();
    }
}

// A marker and a tab that start a paragraph, as writers put them without a list destination.
void findInlineMarker(Paragraph &paragraph)
{
    if (paragraph.runs.isEmpty())
        return;
    const QString &text = paragraph.runs.first().text;
    if (paragraph.isListItem) {
        if (text.startsWith(u'\t'))
            dropLeading(paragraph.runs, 1);
        return;
    }
    // With "2." before a tab and Milk after it, the tab is at 2 and three characters go, leaving
    // Milk. A marker has at most six characters, as many as isNumberMarker() takes.
    const qsizetype tab = text.indexOf(u'\t');
    if (tab <= 0 || tab > 6)
        return;
    const QString marker = text.left(tab);
    if (isBulletMarker(marker) || isNumberMarker(marker) || isCheckboxMarker(marker)) {
        paragraph.isListItem = true;
        paragraph.marker = marker;
        dropLeading(paragraph.runs, tab + 1);
    }
}

void Parser::endParagraph()
{
    flushBytes();
    findInlineMarker(m_paragraph);
    // The marker tests compare whole strings, so spaces around the marker would defeat them.
    m_paragraph.marker = m_paragraph.marker.trimmed();
    m_paragraphs.append(std::move(m_paragraph));
    m_paragraph = Paragraph {};
}

bool startsRtf(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && QChar::isSpace(uchar(data[i])))
        ++i;
    return data.sliced(i).startsWith("{\\rtf");
}

// A paragraph as the block it brings: its list marker gives its kind, or a typed prefix does.
Block blockOf(Paragraph paragraph)
{
    // The marker becomes text again, without a style: an empty box stays empty, and the other
    // marks, the crossed box included, turn into a ticked one.
    if (isCheckboxMarker(paragraph.marker)) {
        // Checklist markers are recognised in the text, as typed ones are.
        const QString box
            = paragraph.marker.front() == u'\u2610' ? QStringLiteral("\u2610 ") : QStringLiteral("\u2611 ");
        paragraph.runs.prepend(TextRun {box, {}, std::nullopt});
        return DocumentTextBridge::importedBlock(paragraph.runs, std::nullopt);
    }
    std::optional<BlockKind> listKind;
    // A list item whose marker is no number, or is empty, becomes a bullet.
    if (paragraph.isListItem)
        listKind = isNumberMarker(paragraph.marker) ? BlockKind::numbered : BlockKind::bullet;
    return DocumentTextBridge::importedBlock(paragraph.runs, listKind);
}

} // namespace

std::optional<QList<Block>> RtfReader::read(QByteArrayView rtf, qsizetype maximumLength, bool *truncated)
{
    // None is kept for data that is not RTF; RTF without any text still gives a list.
    if (!startsRtf(rtf))
        return std::nullopt;
    Parser parser(rtf, maximumLength);
    QList<Block> blocks;
    for (Paragraph &paragraph : parser.parse())
        blocks.append(blockOf(std::move(paragraph)));
    if (truncated)
        *truncated = parser.isTruncated();
    DocumentTextBridge::dropTrailingBlankBlocks(blocks);
    return blocks;
}
