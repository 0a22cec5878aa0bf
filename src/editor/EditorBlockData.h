#pragma once

#include "editor/BlockAttribute.h"

#include <QTextBlockUserData>
#include <optional>

class QTextBlock;

// State a paragraph of the editor keeps outside the undo history. QTextDocument deletes it with
// its block and never copies it to a new block, so nothing here outlives the paragraph.
class EditorBlockData : public QTextBlockUserData {
public:
    // Per-block state patched in from outside without an undo step. It applies only while the
    // block format still holds `base`: any later format change, or an undo to an older format,
    // takes precedence.
    struct Overlay {
        BlockAttribute base;
        BlockAttribute patched;
    };

    std::optional<Overlay> overlay;
    // The paragraph as a model block; dropped whenever its text or formats change.
    std::optional<Block> cachedBlock;

    static EditorBlockData *of(const QTextBlock &block);
    static EditorBlockData &ensure(QTextBlock block);
};
