#include "editor/EditorPasteboard.h"

#include "editor/DocumentTextBridge.h"
#include "editor/ImportTextDocument.h"
#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "foundation/JsonWriter.h"

#include <QMimeData>

QMimeData *EditorPasteboard::mimeData(
    const QList<Block> &blocks, const QString &plainText, bool withinOneParagraph)
{
    auto *data = new QMimeData;
    data->setText(plainText);
    data->setData(QString::fromLatin1(blocksType), encodedBlocks(blocks));
    QList<Block> marked = blocks;
    // Part of one list line is no list item of its own in other applications.
    if (withinOneParagraph && !marked.isEmpty())
        marked.first().kind = BlockKind::paragraph;
    const QByteArray rich = rtf(marked);
    data->setData(QString::fromLatin1(rtfType), rich);
    data->setData(QString::fromLatin1(rtfAlternateType), rich);
    return data;
}

QByteArray EditorPasteboard::encodedBlocks(const QList<Block> &blocks)
{
    JsonWriter writer(16 + blocks.size() * 96);
    writer.beginArray();
    for (const Block &block : blocks)
        Block::writeJson(writer, block, false);
    writer.endArray();
    return writer.take();
}

QByteArray EditorPasteboard::rtf(const QList<Block> &blocks)
{
    return RtfWriter::write(DocumentTextBridge::markedParagraphs(blocks));
}

std::optional<QList<Block>> EditorPasteboard::formattedBlocks(const QMimeData &data)
{
    const QString blocksFormat = QString::fromLatin1(blocksType);
    if (data.hasFormat(blocksFormat)) {
        if (std::optional<QList<Block>> blocks = Block::listFromJson(data.data(blocksFormat)))
            return blocks;
    }
    std::unique_ptr<QTextDocument> rich;
    for (const char *type : {rtfType, rtfAlternateType}) {
        if (!rich && data.hasFormat(QString::fromLatin1(type)))
            rich = RtfReader::read(data.data(QString::fromLatin1(type)));
    }
    if (!rich && data.hasHtml())
        rich = ImportTextDocument::fromHtml(data.html());
    if (rich)
        return DocumentTextBridge::blocksFromImported(*rich).blocks;
    return plainBlocks(data);
}

std::optional<QList<Block>> EditorPasteboard::plainBlocks(const QMimeData &data)
{
    if (!data.hasText())
        return std::nullopt;
    return NoteDocument::fromPlainText(data.text()).blocks;
}
