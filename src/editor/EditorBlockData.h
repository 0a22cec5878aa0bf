#pragma once

#include "model/NoteDocument.h"

#include <QTextBlockUserData>
#include <optional>

class QTextBlock;

// What the editor caches about one paragraph. QTextDocument deletes it with its block and never
// copies it to a new block, so nothing here outlives the paragraph.
class EditorBlockData : public QTextBlockUserData {
public:
    // The paragraph as a model block; dropped whenever its text or formats change.
    std::optional<Block> cachedBlock;

    static EditorBlockData *of(const QTextBlock &block);
    static EditorBlockData &ensure(QTextBlock block);
};
