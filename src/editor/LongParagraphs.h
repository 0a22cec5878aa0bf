#pragma once

#include "model/NoteDocument.h"

#include <QTextBlock>

class QTextDocument;

// A paragraph of tens of thousands of characters is shown as several QTextBlocks, its pieces.
// Qt lays a QTextBlock out and shapes it whole after any change in it, so each keystroke in a long
// block would cost as much as the block is long. Every piece after the first carries the
// attribute of the paragraph's first block and the join mark; reading joins the pieces again, so
// the note never sees them.
class LongParagraphs {
public:
    // A block longer than this is cut into pieces of about pieceLength characters, after a space
    // where there is one, so that typing into a piece lays out at most this much.
    static constexpr int longestPiece = 32 * 1024;
    static constexpr int pieceLength = 16 * 1024;
    // One character of thousands of combining marks, which has no place to cut between characters
    // and which the shaper takes in time growing faster than its length, starts a piece of its own
    // and is cut into pieces this short, in a paragraph of any length.
    static constexpr int clusterPieceLength = 256;

    static bool joinsPrevious(const QTextBlockFormat &format);
    static bool joinsPrevious(const QTextBlock &block);
    // The first block of the paragraph that the block is part of.
    static QTextBlock head(QTextBlock block);
    // The format with or without the join mark.
    static QTextBlockFormat joining(QTextBlockFormat format);
    static QTextBlockFormat separate(QTextBlockFormat format);
    // A format for the block, which keeps the block's join mark.
    static QTextBlockFormat keepingJoin(const QTextBlock &block, QTextBlockFormat format);

    // Cuts the blocks touching [from, to] that are longer than longestPiece or hold a character
    // longer than clusterPieceLength, and gives empty pieces back to the block before them, as one
    // edit block or as part of the last one; true when there was anything to do.
    enum class Step { own, joinPrevious };
    static bool reshape(QTextDocument &text, int from, int to, Step step = Step::own);

    // Editor blocks as the note keeps them: a block without an id (how a piece reads) goes on the
    // block before it.
    static QList<Block> joined(const QList<Block> &blocks);
    // How many of the blocks are pieces.
    static qsizetype pieceCount(const QList<Block> &blocks);

    LongParagraphs() = delete;
};

// The note's blocks made from editor blocks whose long paragraphs are in pieces, kept from one
// reading to the next: typing changes one piece, whose text is then put in place in the text of
// its paragraph, where joining the paragraph again would copy all of it.
class JoinedBlocks {
public:
    const QList<Block> &of(const QList<Block> &blocks);

private:
    bool spliceChange(const QList<Block> &blocks);

    // The editor blocks read last, and what they joined into.
    QList<Block> m_read;
    QList<Block> m_joined;
};
