#pragma once

#include "editor/BlockAttribute.h"

#include <QSet>
#include <optional>

class QTextDocument;

// Restores the invariants of the editor text over a span of paragraphs: each paragraph carries a
// block attribute of its own (ids unique, a split's second half gets a new one) and the paragraph
// style of that attribute. It writes only where a paragraph differs, so a state it produced
// before is left untouched.
class BlockNormalizer {
public:
    struct Result {
        bool wrote = false;
        int paragraphCount = 0;
    };

    enum class Writes {
        none, // only look
        joinPrevious, // part of the edit that was just made, so one undo reverts both
        standalone, // no undo history to join (loading)
    };

    // Normalises the paragraphs that hold the positions from..to. `previousParagraphCount` is the
    // count after the last normalisation: a text cleared from two or more paragraphs is left with a
    // plain paragraph. What it writes carries `stamp` (see ExternalPatches).
    static Result normalize(
        QTextDocument &document, int from, int to, int previousParagraphCount, Writes writes, int stamp = 0);

    // The attribute a paragraph keeps, given the one it carries (if any) and the ids already taken
    // by earlier paragraphs of the span; records the chosen id in `used`.
    static BlockAttribute resolve(const std::optional<BlockAttribute> &carried, QSet<QUuid> &used);

    BlockNormalizer() = delete;
};
