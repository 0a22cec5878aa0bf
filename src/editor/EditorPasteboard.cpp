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

namespace {

EditorPasteboard::Paste checked(QList<Block> blocks)
{
    if (EditorPasteboard::textLength(blocks) > EditorPasteboard::maximumPasteLength)
        return {std::nullopt, PasteError::textTooLong};
    return {std::move(blocks), std::nullopt};
}

// The data of the first of the types the clipboard offers, when it is not larger than `bound`.
std::optional<QByteArray> boundedData(
    const QMimeData &data, std::initializer_list<const char *> types, qsizetype bound)
{
    for (const char *type : types) {
        const QString format = QString::fromLatin1(type);
        if (!data.hasFormat(format))
            continue;
        QByteArray bytes = data.data(format);
        if (bytes.size() <= bound)
            return bytes;
    }
    return std::nullopt;
}

} // namespace

EditorPasteboard::Paste EditorPasteboard::formattedBlocks(const QMimeData &data)
{
    if (const std::optional<QByteArray> json = boundedData(data, {blocksType}, maximumRichTextSize)) {
        if (std::optional<QList<Block>> blocks = Block::listFromJson(*json))
            return checked(std::move(*blocks));
    }
    if (const std::optional<QByteArray> rtf
        = boundedData(data, {rtfType, rtfAlternateType}, maximumRichTextSize)) {
        bool tooLong = false;
        if (std::optional<QList<Block>> blocks = RtfReader::read(*rtf, maximumPasteLength, &tooLong))
            return tooLong ? Paste {std::nullopt, PasteError::textTooLong} : checked(std::move(*blocks));
    }
    if (data.hasHtml()) {
        if (const QString html = data.html(); html.size() <= maximumHtmlSize) {
            const std::unique_ptr<ImportTextDocument> rich = ImportTextDocument::fromHtml(html);
            return checked(DocumentTextBridge::blocksFromImported(*rich).blocks);
        }
    }
    return plainBlocks(data);
}

EditorPasteboard::Paste EditorPasteboard::plainBlocks(const QMimeData &data)
{
    if (!data.hasText())
        return {};
    return plainBlocks(data.text());
}

EditorPasteboard::Paste EditorPasteboard::plainBlocks(const QString &text)
{
    if (text.size() > maximumPasteLength)
        return {std::nullopt, PasteError::textTooLong};
    return {NoteDocument::fromPlainText(text).blocks, std::nullopt};
}

qsizetype EditorPasteboard::textLength(const QList<Block> &blocks)
{
    qsizetype length = blocks.isEmpty() ? 0 : blocks.size() - 1;
    for (const Block &block : blocks) {
        for (const TextRun &run : block.runs)
            length += run.text.size();
    }
    return length;
}
