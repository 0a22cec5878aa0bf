#pragma once

class QTextBlock;
class QTextBlockFormat;

// Sets the format of one paragraph (in no list) without an undo entry. QTextDocument records every format
// change in its undo history and has no public way to make one outside it short of clearing the
// whole history, which outside patches and their re-application after undo must keep intact.
class UndoFreeBlockFormat {
public:
    // Relays the paragraph out and reports the change through the document's change signals.
    static void set(const QTextBlock &block, const QTextBlockFormat &format);

    UndoFreeBlockFormat() = delete;
};
