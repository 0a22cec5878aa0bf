// Copy and paste: the clipboard flavours of the selection, the plain paste and the paste keeping
// formatting. Every paste is one insertion of blocks in place of the selection.
#include "editor/DocumentTextBridge.h"
#include "editor/EditorPasteboard.h"
#include "editor/EditorStyle.h"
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
    pasteContent(ClipboardContent::system(), PasteKind::plain);
}

void NoteTextView::pasteKeepingFormatting()
{
    pasteContent(ClipboardContent::system(), PasteKind::keepingFormatting);
}

// Another application may take its time to hand its data over, and a large paste takes a while to
// read: where the content allows, both happen on a thread of their own, and the paste goes where
// it was asked for once it is read.
void NoteTextView::pasteContent(
    std::unique_ptr<ClipboardContent> content, PasteKind kind, InsertionSource source)
{
    using Reader = EditorPasteboard::Paste (*)(ClipboardContent & content);
    const Reader read = kind == PasteKind::plain ? Reader(&EditorPasteboard::plainBlocks)
                                                 : &EditorPasteboard::formattedBlocks;
    const QTextCursor asked = textCursor();
    ClipboardContent::fetch<EditorPasteboard::Paste>(
        std::move(content), read,
        [this, asked, source](const EditorPasteboard::Paste &paste) {
            afterPaste([this, asked, source, paste] {
                // A text loaded meanwhile leaves the paste at the caret.
                if (asked.document() == document() && asked != textCursor())
                    setTextCursor(asked);
                insertPaste(paste, source);
            });
        },
        this);
}

void NoteTextView::pasteSelection(QPoint position)
{
    setTextCursor(cursorForPosition(position));
    pasteContent(ClipboardContent::system(QClipboard::Selection), PasteKind::plain);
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

bool NoteTextView::isPasting() const
{
    return m_pastingStep.isActive();
}

void NoteTextView::pasteMore()
{
    PendingPaste &pending = *m_pendingPaste;
    const qsizetype from = pending.inserted;
    pending.inserted = sliceEnd(pending.blocks, from, pastedAtOnce, paragraphsPastedAtOnce);
    const bool last = pending.inserted == pending.blocks.size();
    // The last piece ends the edit that reports the whole paste.
    if (last)
        m_pastingStep.stop();
    edit(EditKind::continuingPaste, [&] {
        QTextCursor cursor = pending.end;
        const int start = cursor.position();
        cursor.beginEditBlock();
        DocumentTextBridge::insertParagraphs(cursor, pending.blocks.mid(from, pending.inserted - from));
        if (last && pending.endsWithBreak) {
            cursor.insertBlock(pending.following, EditorStyle::attributes(InlineStyle {}));
            if (cursor.blockFormat() != pending.following)
                cursor.setBlockFormat(pending.following);
        }
        cursor.endEditBlock();
        setTextCursor(cursor);
        pending.end = cursor;
        detectLinks(start, cursor.position(), false);
        m_revealsCaret = true;
    });
    if (last)
        finishPaste();
}

// The rest goes where the next piece would, into the paragraph there: what follows the piece in
// that paragraph follows the rest, as a paragraph of its own when the paste ends with a break.
NoteDocument NoteTextView::documentWithPaste() const
{
    if (!isPasting())
        return currentDocument();
    const PendingPaste &pending = *m_pendingPaste;
    const QTextBlock at = pending.end.block();
    const int offset = pending.end.positionInBlock();
    QList<Block> blocks = m_blocks.toList();
    const qsizetype index = at.blockNumber();
    Block tail = blocks[index];
    blocks[index].runs = DocumentTextBridge::runs(at, 0, offset);
    tail.runs = DocumentTextBridge::runs(at, offset, at.length() - 1);
    if (const std::optional<BlockAttribute> following = EditorStyle::blockAttribute(pending.following);
        following && pending.endsWithBreak)
        tail = following->block(tail.runs);
    // A piece (no id) goes on the last pasted paragraph; a paragraph of its own gets an id of its own.
    tail.id = pending.endsWithBreak ? QUuid::createUuid() : QUuid();
    QList<Block> rest = pending.blocks.mid(pending.inserted);
    for (Block &block : rest) {
        for (TextRun &run : block.runs)
            run.text = DocumentTextBridge::singleLine(run.text);
    }
    rest.append(tail);
    return NoteDocument {NoteDocument {}.version,
        LongParagraphs::joined(blocks.first(index + 1) + rest + blocks.sliced(index + 1))};
}

void NoteTextView::finishPaste()
{
    m_pendingPaste.reset();
    while (!m_afterPaste.isEmpty() && !isPasting())
        m_afterPaste.takeFirst()();
}

void NoteTextView::afterPaste(const std::function<void()> &action)
{
    if (isPasting())
        m_afterPaste.append(action);
    else
        action();
}

void NoteTextView::paste()
{
    pastePlainText();
}
