#include "editor/LongParagraphs.h"

#include "editor/EditorStyle.h"

#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool isPiece(const Block &block)
{
    return block.id.isNull();
}

bool isSameAttribute(const Block &a, const Block &b)
{
    return a.id == b.id && a.kind == b.kind && a.isChecked == b.isChecked && a.dueDate == b.dueDate
        && a.reminderID == b.reminderID;
}

// The same block, known from its texts being the same data rather than from comparing them.
bool isSameRead(const Block &a, const Block &b)
{
    if (!isSameAttribute(a, b) || a.runs.size() != b.runs.size())
        return false;
    for (qsizetype i = 0; i < a.runs.size(); ++i) {
        const TextRun &x = a.runs[i];
        const TextRun &y = b.runs[i];
        if (x.text.size() != y.text.size() || x.text.constData() != y.text.constData() || x.style != y.style
            || x.link != y.link)
            return false;
    }
    return true;
}

// The text of a block whose runs all have the style and link of `like`; nothing otherwise.
std::optional<QString> textStyledAs(const Block &block, const TextRun &like)
{
    QString text;
    for (const TextRun &run : block.runs) {
        if (run.style != like.style || run.link != like.link)
            return std::nullopt;
        text += run.text;
    }
    return text;
}

// How far back from a piece's length a cut looks for a space before it cuts inside a word.
constexpr int spaceSearch = 4 * 1024;

// Where the piece starting at `start` of a paragraph's text ends: after the last space in reach,
// else at the character boundary nearest before the piece length.
qsizetype cutAfter(const QString &text, qsizetype start)
{
    const qsizetype target = start + LongParagraphs::pieceLength;
    for (qsizetype i = target; i > target - spaceSearch && i > start; --i) {
        if (text[i - 1].isSpace())
            return i;
    }
    // A boundary between graphemes, found within a window around the target: the paragraph
    // may be megabytes long.
    const qsizetype windowStart = target - 32;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + windowStart, 64);
    graphemes.setPosition(int(target - windowStart));
    if (!graphemes.isAtBoundary())
        graphemes.toPreviousBoundary();
    const qsizetype cut = windowStart + std::max<qsizetype>(graphemes.position(), 0);
    return cut > start ? cut : target;
}

// Where the first character longer than a cluster piece begins among the characters starting in
// [start, end) of the text: a letter with thousands of combining marks, which the shaper takes in
// time growing faster than its length. `end` when there is none.
qsizetype longClusterStart(const QString &text, qsizetype start, qsizetype end)
{
    // Two units past a piece beyond the last start: the character there is whole, and so is what
    // tells a boundary.
    const qsizetype reach = std::min(text.size(), end + LongParagraphs::clusterPieceLength + 2) - start;
    if (reach <= LongParagraphs::clusterPieceLength)
        return end;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.constData() + start, reach);
    for (qsizetype at = 0; at < end - start;) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        if (next - at > LongParagraphs::clusterPieceLength)
            return start + at;
        at = next;
    }
    return end;
}

// Where the piece starting at `start` ends; the end of the text when the rest needs no cut. A long
// character starts a piece of its own and is cut into pieces of a cluster piece's length.
qsizetype pieceEnd(const QString &text, qsizetype start)
{
    if (longClusterStart(text, start, start + 1) == start) {
        const qsizetype cut = start + LongParagraphs::clusterPieceLength;
        return text[cut - 1].isHighSurrogate() ? cut - 1 : cut;
    }
    return longClusterStart(text, start,
        text.size() - start > LongParagraphs::longestPiece ? cutAfter(text, start) : text.size());
}

// Whether a block's text is to be cut: too long to lay out at each keystroke, or holding a
// character too long to shape at each.
bool needsCut(const QTextBlock &block)
{
    const int length = block.length() - 1;
    if (length > LongParagraphs::longestPiece)
        return true;
    if (length <= LongParagraphs::clusterPieceLength)
        return false;
    const QString text = block.text();
    // Of the units of one character, all but its base, or one of each pair of a joined emoji, are
    // at U+0300 or above (marks, joiners, prefixes, Hangul, surrogates): a text with fewer than
    // half a piece of those, such as most Latin text, has no long character to look for.
    const auto high
        = std::count_if(text.begin(), text.end(), [](QChar unit) { return unit.unicode() >= 0x300; });
    return high >= LongParagraphs::clusterPieceLength / 2
        && longClusterStart(text, 0, text.size()) < text.size();
}

void cut(QTextDocument &text, const QTextBlock &block)
{
    const QString content = block.text();
    QList<qsizetype> cuts;
    for (qsizetype start = pieceEnd(content, 0); start < content.size(); start = pieceEnd(content, start))
        cuts.append(start);
    const QTextBlockFormat piece = LongParagraphs::joining(block.blockFormat());
    QTextCursor cursor(&text);
    // From the end, so that the places before stay where they were.
    for (qsizetype i = cuts.size() - 1; i >= 0; --i) {
        cursor.setPosition(block.position() + int(cuts[i]));
        cursor.insertBlock(piece);
    }
}

} // namespace

bool LongParagraphs::joinsPrevious(const QTextBlockFormat &format)
{
    return format.boolProperty(EditorStyle::blockJoinsPreviousProperty);
}

bool LongParagraphs::joinsPrevious(const QTextBlock &block)
{
    return block.isValid() && joinsPrevious(block.blockFormat());
}

QTextBlock LongParagraphs::head(QTextBlock block)
{
    while (joinsPrevious(block) && block.previous().isValid())
        block = block.previous();
    return block;
}

QTextBlockFormat LongParagraphs::joining(QTextBlockFormat format)
{
    format.setProperty(EditorStyle::blockJoinsPreviousProperty, true);
    return format;
}

QTextBlockFormat LongParagraphs::separate(QTextBlockFormat format)
{
    format.clearProperty(EditorStyle::blockJoinsPreviousProperty);
    return format;
}

QTextBlockFormat LongParagraphs::keepingJoin(const QTextBlock &block, QTextBlockFormat format)
{
    return joinsPrevious(block) ? joining(std::move(format)) : separate(std::move(format));
}

bool LongParagraphs::reshape(QTextDocument &text, int from, int to, Step step)
{
    const int lastPosition = text.characterCount() - 1;
    QTextBlock block = text.findBlock(std::clamp(from, 0, lastPosition));
    const QTextBlock last = text.findBlock(std::clamp(to, 0, lastPosition));
    QList<QTextBlock> changing;
    for (; block.isValid(); block = block.next()) {
        const bool emptyPiece = block.length() == 1 && joinsPrevious(block) && block.previous().isValid();
        if (emptyPiece || needsCut(block))
            changing.append(block);
        if (block == last)
            break;
    }
    if (changing.isEmpty())
        return false;
    QTextCursor edit(&text);
    if (step == Step::joinPrevious)
        edit.joinPreviousEditBlock();
    else
        edit.beginEditBlock();
    // From the end, so that the blocks before stay where they were.
    for (qsizetype i = changing.size() - 1; i >= 0; --i) {
        const QTextBlock &changed = changing[i];
        if (changed.length() > 1) {
            cut(text, changed);
            continue;
        }
        QTextCursor separator(&text);
        separator.setPosition(changed.position() - 1);
        separator.setPosition(changed.position(), QTextCursor::KeepAnchor);
        separator.removeSelectedText();
    }
    edit.endEditBlock();
    return true;
}

qsizetype LongParagraphs::pieceCount(const QList<Block> &blocks)
{
    return std::count_if(blocks.begin(), blocks.end(), isPiece);
}

QList<Block> LongParagraphs::joined(const QList<Block> &blocks)
{
    QList<Block> result;
    result.reserve(blocks.size());
    for (qsizetype i = 0; i < blocks.size();) {
        qsizetype end = i + 1;
        while (end < blocks.size() && isPiece(blocks[end]))
            ++end;
        result.append(blocks[i]);
        Block &paragraph = result.last();
        if (paragraph.id.isNull())
            paragraph.id = QUuid::createUuid();
        if (end > i + 1) {
            // The runs of all pieces, neighbours of equal style and link as one, each text made
            // in one allocation: the paragraph may be megabytes long.
            QList<const TextRun *> parts;
            for (qsizetype k = i; k < end; ++k) {
                for (const TextRun &run : blocks[k].runs)
                    parts.append(&run);
            }
            paragraph.runs.clear();
            for (qsizetype p = 0; p < parts.size();) {
                qsizetype q = p + 1;
                qsizetype length = parts[p]->text.size();
                for (; q < parts.size() && parts[q]->style == parts[p]->style
                     && parts[q]->link == parts[p]->link;
                     ++q)
                    length += parts[q]->text.size();
                TextRun run = *parts[p];
                if (q > p + 1) {
                    run.text.reserve(length);
                    for (qsizetype r = p + 1; r < q; ++r)
                        run.text += parts[r]->text;
                }
                paragraph.runs.append(std::move(run));
                p = q;
            }
        }
        i = end;
    }
    return result;
}

const QList<Block> &JoinedBlocks::of(const QList<Block> &blocks)
{
    if (!spliceChange(blocks))
        m_joined = LongParagraphs::joined(blocks);
    m_read = blocks;
    return m_joined;
}

// A change of one block is put in place: a paragraph of one block takes it as it is, one in
// pieces when it is one run of one style before and after.
bool JoinedBlocks::spliceChange(const QList<Block> &blocks)
{
    if (m_read.size() != blocks.size() || m_joined.isEmpty())
        return false;
    std::optional<qsizetype> changed;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (isSameRead(m_read[i], blocks[i]))
            continue;
        if (changed)
            return false;
        changed = i;
    }
    if (!changed)
        return true;
    const qsizetype k = *changed;
    const Block &before = m_read[k];
    const Block &after = blocks[k];
    if (isPiece(before) != isPiece(after) || (!isPiece(after) && !isSameAttribute(before, after)))
        return false;
    qsizetype head = k;
    while (head > 0 && isPiece(blocks[head]))
        --head;
    const qsizetype paragraph = std::count_if(
        blocks.begin(), blocks.begin() + head, [](const Block &block) { return !isPiece(block); });
    if (paragraph >= m_joined.size())
        return false;
    if (head == k && (k + 1 == blocks.size() || !isPiece(blocks[k + 1]))) {
        m_joined[paragraph] = after;
        return true;
    }
    if (m_joined[paragraph].runs.size() != 1)
        return false;
    qsizetype offset = 0;
    for (qsizetype i = head; i < k; ++i) {
        for (const TextRun &run : blocks[i].runs)
            offset += run.text.size();
    }
    const TextRun &joined = m_joined[paragraph].runs.first();
    const std::optional<QString> old = textStyledAs(before, joined);
    const std::optional<QString> now = textStyledAs(after, joined);
    if (!old || !now || offset + old->size() > joined.text.size())
        return false;
    m_joined[paragraph].runs.first().text.replace(offset, old->size(), *now);
    return true;
}
