#include "editor/BlockNormalizer.h"

#include "editor/EditorStyle.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

BlockAttribute BlockNormalizer::resolve(const std::optional<BlockAttribute> &carried, QSet<QUuid> &used)
{
    BlockAttribute result = carried && !used.contains(carried->id())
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
    const int lastPosition = document.characterCount() - 1;
    QTextBlock block = document.findBlock(std::clamp(from, 0, lastPosition));
    const QTextBlock last = document.findBlock(std::clamp(to, 0, lastPosition));
    const bool isEmptyText = lastPosition == 0;

    QSet<QUuid> used;
    QList<std::pair<int, QTextBlockFormat>> changes;
    while (block.isValid()) {
        const QTextBlockFormat current = block.blockFormat();
        BlockAttribute attribute = resolve(EditorStyle::blockAttribute(current), used);
        if (isEmptyText && previousParagraphCount >= 2 && attribute.kind() != BlockKind::paragraph)
            attribute = attribute.with(BlockKind::paragraph);
        // A paragraph that already carries its attribute keeps the stamp it was written with.
        const bool isNormal
            = current == EditorStyle::blockFormat(attribute, EditorStyle::blockStamp(current));
        // List membership (from foreign rich text) is dropped: the view paints its own markers.
        if (!isNormal || block.textList())
            changes.append({block.position(), EditorStyle::blockFormat(attribute, stamp)});
        if (block == last)
            break;
        block = block.next();
    }
    if (changes.isEmpty() || writes == Writes::none)
        return result;

    QTextCursor cursor(&document);
    if (writes == Writes::joinPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    for (const auto &[position, format] : changes) {
        cursor.setPosition(position);
        if (QTextList *list = cursor.block().textList())
            list->remove(cursor.block());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
    result.wrote = true;
    return result;
}
