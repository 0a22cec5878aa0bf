#pragma once

#include "editor/BlockAttribute.h"
#include "model/NoteDocument.h"

#include <QTextDocument>
#include <memory>

class QTextBlock;
class QTextCharFormat;
class QTextCursor;

// Converts between note documents and rich text. The editor text holds one QTextBlock per model
// block (a long paragraph in pieces, see LongParagraphs), its BlockAttribute in the block format
// and its runs as character formats. Its last
// block, when empty, is the trailing line, which carries the trailing attribute itself.
class DocumentTextBridge {
public:
    // Each line break (LF, CR, CRLF, VT, FF, NEL, LS, PS) becomes one space.
    static QString singleLine(QStringView text);

    // The blocks as editor text holds them, what reading the text back gives: each id once (a
    // block repeating an earlier id becomes a fresh, unticked block of its kind), runs on one line
    // with neighbours of equal style and link merged, and one empty paragraph for no blocks.
    static QList<Block> editorBlocks(const QList<Block> &blocks);
    // The blocks that hold the first `length` characters of the blocks, the last of them cut
    // there, and no more than `paragraphs` of them; `whole` tells whether that is all of them.
    static QList<Block> leadingBlocks(
        const QList<Block> &blocks, qsizetype length, qsizetype paragraphs, bool *whole = nullptr);
    // Fills an empty editor text with the blocks, one paragraph each; the last one carries the
    // trailing attribute (a fresh paragraph when there are no blocks).
    static void fill(QTextDocument &text, const QList<Block> &blocks);
    // Adds the blocks after the last paragraph of an editor text, one paragraph each.
    static void append(QTextDocument &text, const QList<Block> &blocks);
    // Writes blocks at the cursor: the runs of the first one into the cursor's paragraph, whose
    // attribute the caller decides, then one new paragraph with its attribute for each further one.
    static void insert(QTextCursor &cursor, const QList<Block> &blocks);
    // Writes blocks at the cursor as paragraphs of their own: a break, then each block.
    static void insertParagraphs(QTextCursor &cursor, const QList<Block> &blocks);
    // Writes a plain string at the cursor as the editor keeps text: LF, CR, CRLF and U+2029 end a
    // paragraph (the new one takes the cursor's paragraph format), any other line break becomes a
    // space and object replacement characters are dropped. True when the text ended a paragraph.
    static bool insertPlainText(QTextCursor &cursor, QStringView text, const QTextCharFormat &format);
    // A new editor text of the blocks; its last block carries the trailing attribute.
    static std::unique_ptr<QTextDocument> attributedString(const QList<Block> &blocks);
    // An empty document with the editor's default font.
    static std::unique_ptr<QTextDocument> makeEditorDocument();

    // The attribute of a paragraph, with any patched-in state; a fresh paragraph when it has none.
    static BlockAttribute attribute(const QTextBlock &block);
    // The runs of a span of one paragraph, in positions within the paragraph.
    static QList<TextRun> runs(const QTextBlock &block, int from, int to);
    // One paragraph of editor text as a model block; a piece of a long paragraph (see
    // LongParagraphs) reads without an id.
    static Block block(const QTextBlock &block);
    // The editor text as a document: one block per paragraph, trailing line included, pieces of
    // long paragraphs as block() reads them.
    static NoteDocument blocksFromEditorText(const QTextDocument &text);
    // The characters of a span of editor text as they are kept, paragraphs ended by LF.
    static QString plainText(const QTextDocument &text, int from, int to);
    // Foreign rich text as a document: new ids, kinds from lists and typed prefixes, no trailing
    // blank blocks (possibly no blocks at all).
    static NoteDocument blocksFromImported(const QTextDocument &text);
    // One paragraph of foreign rich text as a block with a new id: a list item of the given kind
    // (the tab, marker and tab some writers put before its text dropped), or else a paragraph
    // whose typed prefix ("- ", "1. ", "[x] ", a box) makes it a list item, the prefix dropped.
    static Block importedBlock(const QList<TextRun> &runs, std::optional<BlockKind> listKind);
    // Foreign text ends with no blank blocks, unless it is all blank: then one stays.
    static void dropTrailingBlankBlocks(QList<Block> &blocks);
    // One block as other applications see it: its visible list marker ("\u2022 ", "1. ", a box)
    // and its runs, with line breaks kept within the paragraph and invalid links dropped.
    struct MarkedParagraph {
        QString marker;
        QList<TextRun> runs;
    };
    static QList<MarkedParagraph> markedParagraphs(const QList<Block> &blocks);
    // The blocks with visible list markers and no block attributes, for other applications.
    static std::unique_ptr<QTextDocument> markedAttributedString(const QList<Block> &blocks);

    // Adds text with a format to a run list, extending the last run when style and link match.
    static void appendRun(const QTextCharFormat &format, QStringView text, QList<TextRun> &runs);

    DocumentTextBridge() = delete;
};
