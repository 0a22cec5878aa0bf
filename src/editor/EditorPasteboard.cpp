/*
 * Writes copied blocks as several clipboard flavours and turns one flavour of a paste back into
 * blocks. formattedBlocks() goes from the richest flavour to plain text: one that is absent, too
 * large or unparsable hands the paste to the next, while one that parses into too much text ends
 * it with a refusal. A FlavourReader remembers that something was too large, so a paste that ends
 * with nothing can still give a reason.
 */
#include "editor/EditorPasteboard.h"

#include "editor/DocumentTextBridge.h"
#include "editor/HtmlNesting.h"
#include "editor/ImportTextDocument.h"
#include "editor/RtfReader.h"
#include "editor/RtfWriter.h"
#include "foundation/JsonWriter.h"

#include <QCoreApplication>
#include <QMimeData>
#include <QStringDecoder>
#include <QThread>
#include <limits>

QMimeData *EditorPasteboard::mimeData(
    const QList<Block> &blocks, const QString &plainText, bool withinOneParagraph)
{
    auto *data = new QMimeData;
    data->setText(plainText);
    data->setData(QString::fromLatin1(blocksType), encodedBlocks(blocks));
    // The kind is changed on a copy, and only for the RTF; the private flavour written above keeps
    // the block's real kind.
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

EditorPasteboard::Paste checked(QList<Block> blocks, qsizetype maximumLength)
{
    // A length equal to the maximum still passes; anything longer is refused whole, not cut.
    if (EditorPasteboard::textLength(blocks) > maximumLength)
        return {std::nullopt, PasteError::textTooLong};
    return {std::move(blocks), std::nullopt};
}

// HTML as browsers name its encoding: a byte order mark or a meta tag, else UTF-8.
QString decodedHtml(const QByteArray &html)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(html);
    return decoder.isValid() ? decoder.decode(html) : QString::fromUtf8(html);
}

// Reads the flavours of one paste, each within its bound, and remembers whether one was too large.
class FlavourReader {
public:
    explicit FlavourReader(ClipboardContent &content)
        : m_content(content)
    { }

    // The data of the first of the formats offered.
    std::optional<QByteArray> read(std::initializer_list<const char *> formats, qsizetype bound)
    {
        // The first name offered settles the result, even when its read brings no data; later
        // names are alternatives for a missing format, not for a failed read.
        for (const char *type : formats) {
            const QString format = QString::fromLatin1(type);
            if (!m_content.hasFormat(format))
                continue;
            ClipboardContent::Read read = m_content.read(format, m_content.isOwnCopy() ? unbounded : bound);
            // Once set, the flag stays: a later flavour that fits its bound does not clear it.
            m_tooLarge = m_tooLarge || read.tooLarge;
            return std::move(read.data);
        }
        return std::nullopt;
    }
    void markTooLarge() { m_tooLarge = true; }
    bool wasTooLarge() const { return m_tooLarge; }
    qsizetype maximumLength() const
    {
        return m_content.isOwnCopy() ? unbounded : EditorPasteboard::maximumPasteLength;
    }

private:
    static constexpr qsizetype unbounded = std::numeric_limits<qsizetype>::max();

    ClipboardContent &m_content;
    bool m_tooLarge = false;
};

} // namespace

EditorPasteboard::Paste EditorPasteboard::formattedBlocks(ClipboardContent &content)
{
    FlavourReader flavours(content);
    const qsizetype maximumLength = flavours.maximumLength();
    // JSON that does not parse falls through to RTF, but parsed blocks that are too long are
    // refused here without trying another flavour.
    if (const std::optional<QByteArray> json = flavours.read({blocksType}, maximumRichTextSize)) {
        if (std::optional<QList<Block>> blocks = Block::listFromJson(*json))
            return checked(std::move(*blocks), maximumLength);
    }
    if (const std::optional<QByteArray> rtf
        = flavours.read({rtfType, rtfAlternateType}, maximumRichTextSize)) {
        // Looked at only when the reader returns blocks; without them the paste goes on to HTML,
        // whatever the flag says.
        bool tooLong = false;
        if (std::optional<QList<Block>> blocks = RtfReader::read(*rtf, maximumLength, &tooLong))
            return tooLong ? Paste {std::nullopt, PasteError::textTooLong}
                           : checked(std::move(*blocks), maximumLength);
    }
    if (const std::optional<QByteArray> html = flavours.read({htmlType}, maximumRichTextSize)) {
        // Capped before it is measured, since the limit below applies to what is left. It counts
        // characters, not bytes: 300 * 1024 of them from another application are skipped on the
        // main thread but converted on any other.
        const QString capped = HtmlNesting::capped(decodedHtml(*html));
        const bool onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        if (content.isOwnCopy() || !onMainThread || capped.size() <= maximumHtmlLength) {
            const std::unique_ptr<ImportTextDocument> rich = ImportTextDocument::fromHtml(capped);
            return checked(DocumentTextBridge::blocksFromImported(*rich).blocks, maximumLength);
        }
        // Without this mark, skipped HTML with no plain text beside it would look like an empty
        // clipboard.
        flavours.markTooLarge();
    }
    Paste plain = plainBlocks(content);
    // Plain text that was read wins over the lost formatting, and a refusal of its own is kept.
    // plainBlocks() uses a separate reader, so the flag here speaks only of the rich flavours.
    if (!plain.blocks && !plain.refusal && flavours.wasTooLarge())
        plain.refusal = PasteError::formattingTooLarge;
    return plain;
}

EditorPasteboard::Text EditorPasteboard::plainText(ClipboardContent &content)
{
    FlavourReader flavours(content);
    const std::optional<QByteArray> bytes = flavours.read({plainType}, maximumPlainTextSize);
    // Asked before the missing data is, so that oversized text is refused instead of passing for
    // no text.
    if (flavours.wasTooLarge())
        return {std::nullopt, PasteError::textTooLong};
    if (!bytes)
        return {};
    QString text = QString::fromUtf8(*bytes);
    // The byte bound alone is too loose for text of one byte a character: ASCII of twice the
    // maximum length fits within three bytes a character, and is caught only here.
    if (text.size() > flavours.maximumLength())
        return {std::nullopt, PasteError::textTooLong};
    return {std::move(text), std::nullopt};
}

EditorPasteboard::Paste EditorPasteboard::plainBlocks(ClipboardContent &content)
{
    const Text read = plainText(content);
    // With no text offered the refusal is empty too, which callers see as nothing to paste.
    if (!read.text)
        return {std::nullopt, read.refusal};
    return {NoteDocument::fromPlainText(*read.text).blocks, std::nullopt};
}

EditorPasteboard::Paste EditorPasteboard::plainBlocks(const QString &text, qsizetype maximumLength)
{
    if (text.size() > maximumLength)
        return {std::nullopt, PasteError::textTooLong};
    return {NoteDocument::fromPlainText(text).blocks, std::nullopt};
}

qsizetype EditorPasteboard::textLength(const QList<Block> &blocks)
{
    // Blocks of 3 and 4 characters give 3 + 4 + 1 break = 8. The empty list is set apart because
    // it would otherwise start at -1.
    qsizetype length = blocks.isEmpty() ? 0 : blocks.size() - 1;
    for (const Block &block : blocks) {
        for (const TextRun &run : block.runs)
            length += run.text.size();
    }
    return length;
}
