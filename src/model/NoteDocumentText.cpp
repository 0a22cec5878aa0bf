/*
 * Converts between plain text and blocks, and renders documents as markdown and HTML. On import,
 * line endings are unified, the text is split, and each line is tried against checklist, bullet
 * and numbered markers before it becomes a paragraph. The renderings walk the blocks in order and
 * carry state from one to the next: the running number in markdown, the open list element in HTML.
 */
#include "model/NoteDocument.h"

#include <QTextBoundaryFinder>

namespace {

// True when a user-perceived character ends at `pos`, so a marker that ends there is not
// glued to a combining mark or joiner that follows it. The character before `pos` is ASCII
// in every caller, so the code point at `pos` alone decides.
bool endsCharacterAt(QStringView text, qsizetype pos)
{
    // ASCII never extends the character before it here, since "\r\n" does not arise after a
    // marker, so the boundary finder is needed only for other text.
    if (pos >= text.size() || text[pos].unicode() < 0x80)
        return true;
    // One unit before `pos` and up to two from it, enough for a surrogate pair, so the cost does
    // not grow with the line. `pos` must be at least 1, and it becomes position 1 in the window.
    const QStringView window = text.mid(pos - 1, qMin<qsizetype>(3, text.size() - pos + 1));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), window.size());
    finder.setPosition(1);
    return finder.isAtBoundary();
}

// `text` starts with `prefix` as whole characters.
bool startsWithMarker(QStringView text, QStringView prefix)
{
    return text.startsWith(prefix) && endsCharacterAt(text, prefix.size());
}

// The prefix includes its closing space, so the item's text starts right at prefix.size().
struct ChecklistMarker {
    QStringView prefix;
    bool checked;
};

// Tried in this order: "- [ ] x" is a checklist item, not a bullet whose text is "[ ] x".
constexpr ChecklistMarker checklistMarkers[] = {
    {u"- [ ] ", false},
    {u"- [] ", false},
    {u"- [x] ", true},
    {u"- [X] ", true},
    {u"* [ ] ", false},
    {u"* [x] ", true},
    {u"[ ] ", false},
    {u"[] ", false},
    {u"[x] ", true},
    {u"[X] ", true},
    {u"\u2610 ", false},
    {u"\u2611 ", true},
    {u"\u2713 ", true},
};

// Tried after the checklist markers, so "- [ ]" without a closing space ends up here as a bullet
// with the text "[ ]".
constexpr QStringView bulletMarkers[] = {u"- ", u"* ", u"+ ", u"\u2022 "};

Block lineBlock(BlockKind kind, QStringView text, bool checked = false)
{
    Block block;
    block.id = QUuid::createUuid();
    block.kind = kind;
    block.isChecked = checked;
    // Empty text leaves the block without runs rather than with one empty run.
    if (!text.isEmpty())
        block.runs.append(TextRun {text.toString(), {}, std::nullopt});
    return block;
}

QString runsHtml(const Block &block)
{
    QString html;
    for (const TextRun &run : block.runs)
        html += run.html();
    return html;
}

} // namespace

std::optional<QString> numberedListRemainder(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype digits = 0;
    // Counts all leading digits, not just three, so "1234. x" is refused as a whole. A digit
    // carrying a combining mark stops the count and then fails the test for "." or ")".
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9'
        && endsCharacterAt(text, digits + 1))
        ++digits;
    // The size test also keeps the read of text[digits] in range when the text is digits only.
    if (digits == text.size() || digits < 1 || digits > 3)
        return std::nullopt;
    const QChar mark = text[digits];
    if ((mark != u'.' && mark != u')') || !endsCharacterAt(text, digits + 1))
        return std::nullopt;
    const qsizetype space = digits + 1;
    if (space >= text.size() || text[space] != u' ' || !endsCharacterAt(text, space + 1))
        return std::nullopt;
    // "7. " gives an empty string, not nullopt, and so becomes a numbered block without text.
    return text.mid(space + 1).toString();
}

Block Block::fromLine(QStringView line)
{
    for (const ChecklistMarker &marker : checklistMarkers) {
        if (startsWithMarker(line, marker.prefix))
            return lineBlock(BlockKind::checklist, line.mid(marker.prefix.size()), marker.checked);
    }
    for (const QStringView prefix : bulletMarkers) {
        if (startsWithMarker(line, prefix))
            return lineBlock(BlockKind::bullet, line.mid(prefix.size()));
    }
    if (const std::optional<QString> remainder = numberedListRemainder(line))
        return lineBlock(BlockKind::numbered, *remainder);
    return lineBlock(BlockKind::paragraph, line);
}

NoteDocument NoteDocument::fromPlainText(QStringView text)
{
    QString normalized = text.toString();
    // Pairs go first: replacing a lone "\r" before them would turn "a\r\nb" into three lines.
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalized.replace(u'\r', u'\n');
    normalized.replace(QChar(0x2028), u'\n');
    normalized.replace(QChar(0x2029), u'\n');

    NoteDocument document;
    // The views point into `normalized`, which must stay unchanged while they are used. Empty text
    // still splits into one empty line and gives one paragraph; "a\n" gives two blocks.
    const QList<QStringView> lines = QStringView(normalized).split(u'\n');
    document.blocks.reserve(lines.size());
    for (const QStringView line : lines)
        document.blocks.append(Block::fromLine(line));
    return document;
}

QString NoteDocument::markdown() const
{
    QString text;
    int number = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks[i];
        if (i > 0)
            text += u'\n';
        // Any other kind restarts the count: numbered, numbered, bullet, numbered comes out as 1,
        // 2, a dash, 1.
        if (block.kind == BlockKind::numbered)
            ++number;
        else
            number = 0;
        switch (block.kind) {
        case BlockKind::paragraph:
            break;
        case BlockKind::bullet:
            text += u"- ";
            break;
        case BlockKind::numbered:
            text += QString::number(number);
            text += u". ";
            break;
        case BlockKind::checklist:
            text += block.isChecked ? u"- [x] " : u"- [ ] ";
            break;
        }
        // Run text goes out as it is, without marks for style or link.
        for (const TextRun &run : block.runs)
            text += run.text;
    }
    return text;
}

QString TextRun::html() const
{
    // Escaping comes before wrapping, or the added tags would be escaped too. Each wrap encloses
    // the last, so bold italic "a" gives <i><b>a</b></i>.
    QString html = text.toHtmlEscaped();
    const auto wrap = [&html](QStringView open, QStringView close) { html.prepend(open).append(close); };
    if (style.contains(InlineStyle::bold()))
        wrap(u"<b>", u"</b>");
    if (style.contains(InlineStyle::italic()))
        wrap(u"<i>", u"</i>");
    if (style.contains(InlineStyle::strikethrough()))
        wrap(u"<strike>", u"</strike>");
    // The address is escaped as well, so a quote in it cannot end the href attribute.
    if (link && !link->isEmpty())
        wrap(QStringLiteral("<a href=\"%1\">").arg(link->toHtmlEscaped()), u"</a>");
    return html;
}

QString NoteDocument::html() const
{
    QString html;
    std::optional<BlockKind> openList;
    const auto closeList = [&] {
        if (openList)
            html += *openList == BlockKind::bullet ? u"</ul>" : u"</ol>";
        openList.reset();
    };
    for (const Block &block : blocks) {
        switch (block.kind) {
        case BlockKind::bullet:
        case BlockKind::numbered:
            // An empty optional differs from every kind, so the first item opens a list;
            // neighbours of the same kind share it, and a change from bullet to numbered closes
            // one and opens the other.
            if (openList != block.kind) {
                closeList();
                html += block.kind == BlockKind::bullet ? u"<ul>" : u"<ol>";
                openList = block.kind;
            }
            html += u"<li>";
            html += runsHtml(block);
            html += u"</li>";
            break;
        case BlockKind::checklist:
            closeList();
            html += block.isChecked ? u"<div>\u2611 " : u"<div>\u2610 ";
            html += runsHtml(block);
            html += u"</div>";
            break;
        case BlockKind::paragraph: {
            closeList();
            const QString runs = runsHtml(block);
            html += u"<div>";
            // An empty div would take up no height, so a break keeps the blank line visible.
            html += runs.isEmpty() ? QStringLiteral("<br>") : runs;
            html += u"</div>";
            break;
        }
        }
    }
    // Closes the list of a document whose last block is a list item.
    closeList();
    return html;
}
