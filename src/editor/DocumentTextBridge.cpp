#include "editor/DocumentTextBridge.h"

#include "editor/BlockNormalizer.h"
#include "editor/EditorStyle.h"
#include "editor/LongParagraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QUrl>

namespace {

// Covers more than isParagraphBreak: a vertical tab, form feed, U+0085 or U+2028 in plain text
// becomes a space through singleLine, not a new paragraph.
bool isNewline(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x000A && u <= 0x000D) || u == 0x0085 || u == 0x2028 || u == 0x2029;
}

// The characters of a fragment as the note keeps them: stand-ins read back as what they replace.
QString keptText(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    if (!format.hasProperty(EditorStyle::standInProperty))
        return fragment.text();
    return QString(fragment.length(), QChar(char16_t(format.intProperty(EditorStyle::standInProperty))));
}

// Calls `use` with the kept text of each part of a fragment of `block` within [from, to) of the
// block's text, and its character format.
template <typename Use> void forEachPart(const QTextBlock &block, int from, int to, Use use)
{
    const int blockStart = block.position();
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (!fragment.isValid())
            continue;
        const int fragmentStart = fragment.position() - blockStart;
        // The range is cut to the fragment: one at 5 with length 10, asked for 8 to 12, gives
        // start 8 and end 12, so four characters from its index 3.
        const int start = std::max(fragmentStart, from);
        const int end = std::min(fragmentStart + fragment.length(), to);
        if (start >= end)
            continue;
        const QString text = keptText(fragment);
        // The view points into a local string, so `use` must copy what it wants to keep.
        use(QStringView(text).mid(start - fragmentStart, end - start), fragment.charFormat());
    }
}

// Runs of the fragments of `block` that lie in [from, to) of the block's text.
QList<TextRun> runsOf(const QTextBlock &block, int from, int to)
{
    QList<TextRun> runs;
    forEachPart(block, from, to, [&](QStringView text, const QTextCharFormat &format) {
        DocumentTextBridge::appendRun(format, text, runs);
    });
    return runs;
}

// Text of one paragraph. U+FDD0 and U+FDD1 go in as stand-ins: Qt would end the paragraph there.
void insertRunText(QTextCursor &cursor, QStringView text, const QTextCharFormat &format)
{
    qsizetype start = 0;
    const auto insertUpTo = [&](qsizetype end) {
        if (end > start)
            cursor.insertText(text.mid(start, end - start).toString(), format);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c != 0xFDD0 && c != 0xFDD1)
            continue;
        insertUpTo(i);
        QTextCharFormat standIn = format;
        standIn.setProperty(EditorStyle::standInProperty, int(c));
        cursor.insertText(QString(QChar(EditorStyle::standInCharacter)), standIn);
        start = i + 1;
    }
    insertUpTo(text.size());
}

bool isParagraphBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

bool isBlank(const Block &block)
{
    for (const TextRun &run : block.runs) {
        for (const QChar c : run.text) {
            // Line breaks count as content although isSpace accepts them, so a block that holds
            // only a U+2028 is not blank. A block without runs is.
            if (!(c.isSpace() && !isNewline(c)))
                return false;
        }
    }
    return true;
}

bool isNumberedListStyle(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return true;
    // Discs, circles, squares and other styles are imported as bullets.
    default:
        return false;
    }
}

QTextCharFormat markerFormat()
{
    return EditorStyle::attributes(InlineStyle {});
}

} // namespace

// Puts one space in place of each line break, with "\r\n" counting as one: "a\r\nb" becomes "a b".
// The result can thus be shorter than the input, and positions in one do not fit the other.
QString DocumentTextBridge::singleLine(QStringView text)
{
    if (std::none_of(text.begin(), text.end(), isNewline))
        return text.toString();
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isNewline(text[i])) {
            result += text[i];
            continue;
        }
        result += u' ';
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return result;
}

QList<Block> DocumentTextBridge::editorBlocks(const QList<Block> &blocks)
{
    // The result has at least one block, even for a note without any.
    if (blocks.isEmpty())
        return {BlockAttribute::freshParagraph().block()};
    constexpr InlineStyle kept {
        InlineStyle::boldBit | InlineStyle::italicBit | InlineStyle::strikethroughBit};
    QList<Block> result;
    result.reserve(blocks.size());
    QSet<QUuid> used;
    used.reserve(blocks.size());
    for (const Block &block : blocks) {
        // A block with a null or repeated id gets a new one here and loses its tick, due date and
        // reminder.
        const BlockAttribute attribute = BlockNormalizer::resolve(BlockAttribute::of(block), used);
        QList<TextRun> runs;
        for (const TextRun &run : block.runs) {
            if (run.text.isEmpty())
                continue;
            const InlineStyle style = run.style.intersected(kept);
            const std::optional<QString> link = run.link && !run.link->isEmpty() ? run.link : std::nullopt;
            const QString text = singleLine(run.text);
            // Compared after the reduction above, so runs that differed only in a dropped style,
            // or in an empty link against none, become one.
            if (!runs.isEmpty() && runs.last().style == style && runs.last().link == link)
                runs.last().text += text;
            else
                runs.append(TextRun {text, style, link});
        }
        result.append(attribute.block(std::move(runs)));
    }
    return result;
}

// Takes blocks from the front until the characters or paragraphs run out, each paragraph break
// costing one character. With length 5, "abc" and "defg" leave 5 - 3 - 1 = 1 for the second block,
// which is cut to "d", and `whole` becomes false.
QList<Block> DocumentTextBridge::leadingBlocks(
    const QList<Block> &blocks, qsizetype length, qsizetype paragraphs, bool *whole)
{
    QList<Block> result;
    const auto done = [&](bool isWhole) {
        if (whole)
            *whole = isWhole;
        return result;
    };
    for (const Block &block : blocks) {
        // The length is -1 when the previous block's text used it up exactly and its break no
        // longer fitted. This is checked only when another block follows, so a last block that
        // fits exactly still counts as whole.
        if (length < 0 || result.size() == paragraphs)
            return done(false);
        result.append(block);
        QList<TextRun> &runs = result.last().runs;
        for (qsizetype i = 0; i < runs.size(); ++i) {
            if (runs[i].text.size() > length) {
                runs[i].text.truncate(length);
                runs.resize(i + 1);
                return done(false);
            }
            length -= runs[i].text.size();
        }
        // The paragraph break.
        --length;
    }
    return done(true);
}

void DocumentTextBridge::fill(QTextDocument &text, const QList<Block> &blocks)
{
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    const BlockAttribute first
        = blocks.isEmpty() ? BlockAttribute::freshParagraph() : BlockAttribute::of(blocks.first());
    // The document should be empty: the cursor stands at its start, and these formats go to the
    // paragraph already there, since insert opens none for the first block.
    cursor.setBlockFormat(EditorStyle::blockFormat(first));
    cursor.setBlockCharFormat(EditorStyle::attributes(InlineStyle {}));
    insert(cursor, blocks);
    cursor.endEditBlock();
}

// The first block's text goes into the paragraph at the cursor, so the caller must have given that
// paragraph the block's format; only later blocks open paragraphs of their own. Opening one for
// the first block too would leave an empty paragraph before it in fill and insertParagraphs.
void DocumentTextBridge::insert(QTextCursor &cursor, const QList<Block> &blocks)
{
    const int start = cursor.position();
    const QTextCharFormat separatorFormat = EditorStyle::attributes(InlineStyle {});
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        const Block &block = blocks[i];
        if (i > 0)
            cursor.insertBlock(EditorStyle::blockFormat(BlockAttribute::of(block)), separatorFormat);
        for (const TextRun &run : block.runs) {
            if (!run.text.isEmpty())
                insertRunText(cursor, singleLine(run.text), EditorStyle::attributes(run.style, run.link));
        }
    }
    LongParagraphs::reshape(*cursor.document(), start, cursor.position());
    // The text decides which way each paragraph runs, so the indents are placed once it is in.
    QTextCursor at(cursor.document());
    const QTextBlock last = cursor.block();
    for (QTextBlock block = cursor.document()->findBlock(start); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = EditorStyle::directed(block.blockFormat(), block.textDirection());
        // Only paragraphs whose format really differs are written, which spares the document
        // needless changes.
        if (format != block.blockFormat()) {
            at.setPosition(block.position());
            at.setBlockFormat(format);
        }
        if (block == last)
            break;
    }
}

void DocumentTextBridge::append(QTextDocument &text, const QList<Block> &blocks)
{
    if (blocks.isEmpty())
        return;
    QTextCursor cursor(&text);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    insertParagraphs(cursor, blocks);
    cursor.endEditBlock();
}

void DocumentTextBridge::insertParagraphs(QTextCursor &cursor, const QList<Block> &blocks)
{
    // blocks.first() below needs at least one block.
    if (blocks.isEmpty())
        return;
    cursor.insertBlock(EditorStyle::blockFormat(BlockAttribute::of(blocks.first())),
        EditorStyle::attributes(InlineStyle {}));
    insert(cursor, blocks);
}

// Returns whether the text ended in a paragraph break, which leaves the cursor at the start of a
// new paragraph. "a\r\nb\n" inserts "a", a break, "b" and another break, and gives true.
bool DocumentTextBridge::insertPlainText(QTextCursor &cursor, QStringView text, const QTextCharFormat &format)
{
    const int position = cursor.position();
    qsizetype start = 0;
    const auto insertLineUpTo = [&](qsizetype end) {
        QString line = singleLine(text.mid(start, end - start));
        // U+FFFC marks an embedded object in a QTextDocument, so plain text must not bring one in.
        line.remove(QChar::ObjectReplacementCharacter);
        insertRunText(cursor, line, format);
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isParagraphBreak(text[i]))
            continue;
        insertLineUpTo(i);
        // Without this skip, "\r\n" would leave an empty paragraph between two lines.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        // A break inside a piece of a long paragraph starts a paragraph of its own.
        cursor.insertBlock(LongParagraphs::separate(cursor.blockFormat()), format);
        start = i + 1;
    }
    insertLineUpTo(text.size());
    LongParagraphs::reshape(*cursor.document(), position, cursor.position());
    return !text.isEmpty() && isParagraphBreak(text.back());
}

std::unique_ptr<QTextDocument> DocumentTextBridge::makeEditorDocument()
{
    auto document = std::make_unique<QTextDocument>();
    document->setDefaultFont(EditorStyle::fontTable()[0]);
    return document;
}

std::unique_ptr<QTextDocument> DocumentTextBridge::attributedString(const QList<Block> &blocks)
{
    std::unique_ptr<QTextDocument> document = makeEditorDocument();
    // Turned off before the text goes in, so that building it records no undo steps.
    document->setUndoRedoEnabled(false);
    fill(*document, blocks);
    return document;
}

BlockAttribute DocumentTextBridge::attribute(const QTextBlock &block)
{
    if (std::optional<BlockAttribute> stored = EditorStyle::blockAttribute(block.blockFormat()))
        return *stored;
    // The fallback gets a new id on every call, so reading the same paragraph twice gives two
    // different attributes until one is stored.
    return BlockAttribute::freshParagraph();
}

QList<TextRun> DocumentTextBridge::runs(const QTextBlock &block, int from, int to)
{
    return runsOf(block, from, to);
}

Block DocumentTextBridge::block(const QTextBlock &block)
{
    // The length of a QTextBlock includes its separator, which is not part of the text.
    Block read = attribute(block).block(runsOf(block, 0, block.length() - 1));
    // A piece carries the attribute of the paragraph it continues, id included. Clearing it leaves
    // the id to the paragraph's first block alone.
    if (LongParagraphs::joinsPrevious(block))
        read.id = QUuid();
    return read;
}

NoteDocument DocumentTextBridge::blocksFromEditorText(const QTextDocument &text)
{
    NoteDocument document;
    document.blocks.reserve(text.blockCount());
    for (QTextBlock it = text.begin(); it.isValid(); it = it.next())
        document.blocks.append(block(it));
    return document;
}

QString DocumentTextBridge::plainText(const QTextDocument &text, int from, int to)
{
    QString result;
    for (QTextBlock it = text.findBlock(from); it.isValid() && it.position() <= to; it = it.next()) {
        const int start = it.position();
        forEachPart(
            it, from - start, to - start, [&](QStringView part, const QTextCharFormat &) { result += part; });
        const int separator = start + it.length() - 1;
        // The separator becomes a line feed only if it lies in [from, to) and the next block
        // starts a paragraph of its own, so pieces of a long paragraph read as one line. For the
        // paragraphs "ab" and "cd", 1 to 4 gives "b\nc".
        if (from <= separator && separator < to && it.next().isValid()
            && !LongParagraphs::joinsPrevious(it.next()))
            result += u'\n';
    }
    return result;
}

NoteDocument DocumentTextBridge::blocksFromImported(const QTextDocument &text)
{
    NoteDocument document;
    // Without this an empty text would give one blank block, as dropTrailingBlankBlocks keeps the
    // last one left.
    if (text.isEmpty())
        return document;
    for (QTextBlock it = text.begin(); it.isValid(); it = it.next()) {
        std::optional<BlockKind> listKind;
        if (const QTextList *list = it.textList())
            listKind = isNumberedListStyle(list->format().style()) ? BlockKind::numbered : BlockKind::bullet;
        document.blocks.append(importedBlock(runsOf(it, 0, it.length() - 1), listKind));
    }
    dropTrailingBlankBlocks(document.blocks);
    return document;
}

Block DocumentTextBridge::importedBlock(const QList<TextRun> &runs, std::optional<BlockKind> listKind)
{
    QString content;
    for (const TextRun &run : runs)
        content += run.text;
    Block block;
    block.id = QUuid::createUuid();
    qsizetype keptStart = 0;
    // A list item without text does not take the list's kind; it goes through Block::fromLine as
    // text outside lists does.
    if (listKind && !content.isEmpty()) {
        block.kind = *listKind;
        // Rich text from some applications spells the marker out between two tabs.
        if (content.startsWith(u'\t')) {
            // In "\t1.\tMilk" the second tab is at 3, so the kept text starts at 4 with "Milk". If
            // there is no second tab, indexOf gives -1 and everything is kept.
            const qsizetype secondTab = content.indexOf(u'\t', 1);
            if (secondTab > 0)
                keptStart = secondTab + 1;
        }
    } else if (const Block line = Block::fromLine(content); line.kind != BlockKind::paragraph) {
        block.kind = line.kind;
        block.isChecked = line.isChecked;
        // What fromLine leaves is the end of the content, so the difference in length is the
        // marker's: 10 characters with 6 left means 4 to cut.
        keptStart = content.size() - line.plainText().size();
    }
    for (const TextRun &run : runs) {
        // The cut may span runs: with 4 to cut and runs of 3 and 5 characters, the first is
        // skipped and the second loses one character. Empty runs are dropped here too.
        if (keptStart >= run.text.size()) {
            keptStart -= run.text.size();
            continue;
        }
        block.runs.append(TextRun {run.text.mid(keptStart), run.style, run.link});
        keptStart = 0;
    }
    return block;
}

void DocumentTextBridge::dropTrailingBlankBlocks(QList<Block> &blocks)
{
    // The first block stays even when blank, and blank blocks between others are left alone.
    while (blocks.size() > 1 && isBlank(blocks.last()))
        blocks.removeLast();
}

QList<DocumentTextBridge::MarkedParagraph> DocumentTextBridge::markedParagraphs(const QList<Block> &blocks)
{
    QList<MarkedParagraph> paragraphs;
    paragraphs.reserve(blocks.size());
    // Counts an unbroken stretch of numbered blocks; any other kind resets it. Two numbered
    // blocks, a bullet and a numbered block get 1, 2, the bullet and 1 again.
    int number = 0;
    for (const Block &block : blocks) {
        MarkedParagraph paragraph;
        switch (block.kind) {
        case BlockKind::paragraph:
            number = 0;
            break;
        case BlockKind::bullet:
            number = 0;
            paragraph.marker = QStringLiteral("\u2022 ");
            break;
        case BlockKind::numbered:
            ++number;
            paragraph.marker = QString::number(number) + QStringLiteral(". ");
            break;
        case BlockKind::checklist:
            number = 0;
            paragraph.marker = block.isChecked ? QStringLiteral("\u2611 ") : QStringLiteral("\u2610 ");
            break;
        }
        for (const TextRun &run : block.runs) {
            if (run.text.isEmpty())
                continue;
            std::optional<QString> link;
            // A link that does not parse strictly is dropped, but its text stays.
            if (run.link && QUrl(*run.link, QUrl::StrictMode).isValid())
                link = run.link;
            // A line break inside a run stays a break within the paragraph.
            QString text = run.text;
            // The pair is replaced first, or the loop below would make two breaks of it.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\u2028"));
            for (QChar &c : text) {
                // insertText would start a new paragraph at these characters, while U+2028 only
                // breaks the line.
                if (c == u'\n' || c == u'\r' || c == QChar(0x2029))
                    c = QChar(0x2028);
            }
            paragraph.runs.append(TextRun {text, run.style, link});
        }
        paragraphs.append(std::move(paragraph));
    }
    return paragraphs;
}

std::unique_ptr<QTextDocument> DocumentTextBridge::markedAttributedString(const QList<Block> &blocks)
{
    std::unique_ptr<QTextDocument> document = makeEditorDocument();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document.get());
    cursor.beginEditBlock();
    const QList<MarkedParagraph> paragraphs = markedParagraphs(blocks);
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), markerFormat());
        if (!paragraphs[i].marker.isEmpty())
            cursor.insertText(paragraphs[i].marker, markerFormat());
        for (const TextRun &run : paragraphs[i].runs)
            cursor.insertText(run.text, EditorStyle::attributes(run.style, run.link));
    }
    cursor.endEditBlock();
    return document;
}

void DocumentTextBridge::appendRun(const QTextCharFormat &format, QStringView text, QList<TextRun> &runs)
{
    if (text.isEmpty())
        return;
    const InlineStyle style = EditorStyle::inlineStyle(format);
    std::optional<QString> link = EditorStyle::link(format);
    if (!runs.isEmpty() && runs.last().style == style && runs.last().link == link) {
        runs.last().text += text;
        return;
    }
    runs.append(TextRun {text.toString(), style, std::move(link)});
}
