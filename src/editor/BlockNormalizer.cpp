/*
 * Walks the paragraphs of a span, works out the format each should have, collects those that
 * differ and writes them in one edit block. resolve picks each paragraph's attribute, and the set
 * of ids it fills lets the first holder of an id keep it.
 */
#include "editor/BlockNormalizer.h"

#include "editor/EditorStyle.h"
#include "editor/LongParagraphs.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

BlockAttribute BlockNormalizer::resolve(const std::optional<BlockAttribute> &carried, QSet<QUuid> &used)
{
    // After a split both halves carry one id: the first keeps its attribute whole, the second gets
    // a new id and the same kind, without tick, date or reminder.
    BlockAttribute result = carried && !carried->id().isNull() && !used.contains(carried->id())
        ? *carried
        : BlockAttribute(QUuid::createUuid(), carried ? carried->kind() : BlockKind::paragraph, false,
            std::nullopt, std::nullopt);
    used.insert(result.id());
    return result;
}

BlockNormalizer::Result BlockNormalizer::normalize(
    QTextDocument &document, int from, int to, int previousParagraphCount, Writes writes, int stamp)
{
    Result result;
    result.paragraphCount = document.blockCount();
    // characterCount includes the final paragraph separator, so an empty document has one
    // character and its last position is 0.
    const int lastPosition = document.characterCount() - 1;
    QTextBlock block = document.findBlock(std::clamp(from, 0, lastPosition));
    const QTextBlock last = document.findBlock(std::clamp(to, 0, lastPosition));
    const bool isEmptyText = lastPosition == 0;

    QSet<QUuid> used;
    // Pieces of a long paragraph carry the attribute of the block before them: its first block's.
    std::optional<BlockAttribute> paragraph;
    if (LongParagraphs::joinsPrevious(block) && block.previous().isValid()) {
        paragraph = EditorStyle::blockAttribute(block.previous().blockFormat());
        if (paragraph)
            used.insert(paragraph->id());
    }
    QList<std::pair<int, QTextBlockFormat>> changes;
    bool pastLast = false;
    while (block.isValid()) {
        const QTextBlockFormat current = block.blockFormat();
        const bool isPiece = paragraph && LongParagraphs::joinsPrevious(current);
        // Past the span, only pieces whose paragraph changed are written.
        if (pastLast && !isPiece)
            break;
        if (!isPiece) {
            paragraph = resolve(EditorStyle::blockAttribute(current), used);
            // Clearing three bullets leaves one empty bullet, which becomes a plain paragraph
            // here; emptying a text that was a single bullet keeps the bullet.
            if (isEmptyText && previousParagraphCount >= 2 && paragraph->kind() != BlockKind::paragraph)
                paragraph = paragraph->with(BlockKind::paragraph);
        }
        const auto written = [&](int withStamp) {
            const QTextBlockFormat format
                = EditorStyle::blockFormat(*paragraph, withStamp, block.textDirection());
            return isPiece ? LongParagraphs::joining(format) : format;
        };
        // A paragraph that already carries its attribute keeps the stamp it was written with.
        const bool isNormal = current == written(EditorStyle::blockStamp(current));
        if (pastLast && isNormal)
            break;
        // List membership (from foreign rich text) is dropped: the view paints its own markers.
        if (!isNormal || block.textList())
            changes.append({block.position(), written(stamp)});
        pastLast = pastLast || block == last;
        block = block.next();
    }
    // With Writes::none, `wrote` stays false even if differences were found.
    if (changes.isEmpty() || writes == Writes::none)
        return result;

    QTextCursor cursor(&document);
    if (writes == Writes::joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    // The collected positions stay valid throughout, since changing formats and leaving lists
    // moves no characters.
    for (const auto &[position, format] : changes) {
        cursor.setPosition(position);
        if (QTextList *list = cursor.block().textList())
            list->remove(cursor.block());
        // Set after the block has left its list, so that it replaces whatever leaving did to the
        // format.
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    result.wrote = true;
    return result;
}
