#pragma once

#include "editor/BlockAttribute.h"
#include "model/NoteDocument.h"

#include <QTextDocument>
#include <memory>

class QTextBlock;
class QTextCharFormat;
class QTextCursor;

// Converts between note documents and rich text. The editor text holds one QTextBlock per model
// block, its BlockAttribute in the block format and its runs as character formats. Its last
// block, when empty, is the trailing line, which carries the trailing attribute itself.
class DocumentTextBridge {
public:
    // Each line break (LF, CR, CRLF, VT, FF, NEL, LS, PS) becomes one space.
    static QString singleLine(QStringView text);

    // Writes the blocks at the cursor, the first one into the cursor's block. Returns the
    // attribute of the last line (a fresh paragraph when there are no blocks).
    static BlockAttribute insert(QTextCursor &cursor, const QList<Block> &blocks);
    // A new editor text of the blocks; its last block carries the trailing attribute.
    static std::unique_ptr<QTextDocument> attributedString(const QList<Block> &blocks);
    // An empty document with the editor's default font.
    static std::unique_ptr<QTextDocument> makeEditorDocument();

    // The attribute of a paragraph, with any patched-in state; a fresh paragraph when it has none.
    static BlockAttribute attribute(const QTextBlock &block);
    // One paragraph of editor text as a model block.
    static Block block(const QTextBlock &block);
    // The editor text as a document: one block per paragraph, trailing line included.
    static NoteDocument blocksFromEditorText(const QTextDocument &text);
    // Foreign rich text as a document: new ids, kinds from lists and typed prefixes, no trailing
    // blank blocks (possibly no blocks at all).
    static NoteDocument blocksFromImported(const QTextDocument &text);
    // The blocks with visible list markers and no block attributes, for other applications.
    static std::unique_ptr<QTextDocument> markedAttributedString(const QList<Block> &blocks);

    // Adds text with a format to a run list, extending the last run when style and link match.
    static void appendRun(const QTextCharFormat &format, QStringView text, QList<TextRun> &runs);

    DocumentTextBridge() = delete;
};
