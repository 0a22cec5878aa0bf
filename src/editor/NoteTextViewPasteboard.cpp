// Copy and paste: the clipboard flavours of the selection, the plain paste and the paste keeping
// formatting. Every paste is one insertion of blocks in place of the selection.
#include "editor/DocumentTextBridge.h"
#include "editor/EditorPasteboard.h"
#include "editor/LongParagraphs.h"
#include "editor/NoteTextView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextBlock>

QList<Block> NoteTextView::selectedBlocks() const
{
    const QTextCursor selection = textCursor();
    const TextRange range {selection.selectionStart(), selection.selectionEnd() - selection.selectionStart()};
    QList<Block> blocks;
    for (const ParagraphInfo &paragraph : paragraphs(range)) {
        const int start = paragraph.contentRange.location;
        const int from = std::max(range.location, start) - start;
        const int to = std::min(range.end(), paragraph.contentRange.end()) - start;
        blocks.append(
            paragraph.block.block(from < to ? DocumentTextBridge::runs(document()->findBlock(start), from, to)
                                            : QList<TextRun> {}));
        // The pieces of a long paragraph are copied as the one paragraph they are.
        if (blocks.size() > 1 && LongParagraphs::joinsPrevious(document()->findBlock(start)))
            blocks.last().id = QUuid();
    }
    return LongParagraphs::joined(blocks);
}

QMimeData *NoteTextView::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    const QList<Block> blocks = selectedBlocks();
    const bool withinOneParagraph = blocks.size() <= 1;
    if (withinOneParagraph) {
        const QString plain = DocumentTextBridge::plainText(
            *document(), selection.selectionStart(), selection.selectionEnd());
        return EditorPasteboard::mimeData(blocks, plain, true);
    }
    // A selection that ends on an empty list line takes the line break before it, not the
    // line's marker.
    QList<Block> lines = blocks;
    if (lines.last().plainText().isEmpty())
        lines.last().kind = BlockKind::paragraph;
    return EditorPasteboard::mimeData(blocks, NoteDocument {1, lines}.markdown(), false);
}

void NoteTextView::copySelection()
{
    if (textCursor().hasSelection())
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection());
}

void NoteTextView::copy()
{
    copySelection();
}

void NoteTextView::cut()
{
    if (!textCursor().hasSelection())
        return;
    copySelection();
    deleteSelection();
}

void NoteTextView::pastePlainText()
{
    insertPaste(EditorPasteboard::plainBlocks(*ClipboardContent::system()), InsertionSource::paste);
}

void NoteTextView::pasteKeepingFormatting()
{
    insertPaste(EditorPasteboard::formattedBlocks(*ClipboardContent::system()), InsertionSource::paste);
}

void NoteTextView::insertPaste(const EditorPasteboard::Paste &paste, InsertionSource source)
{
    if (paste.refusal) {
        if (onPasteRefused)
            onPasteRefused(*paste.refusal);
    } else if (paste.blocks) {
        insertBlocks(*paste.blocks, source);
    }
}

void NoteTextView::paste()
{
    pastePlainText();
}
