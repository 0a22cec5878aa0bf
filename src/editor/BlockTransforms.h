#pragma once

#include "editor/BlockAttribute.h"

#include <functional>

// A change of a paragraph's attribute: the function from its attribute to the new one.
using BlockTransform = std::function<BlockAttribute(const BlockAttribute &)>;

// The changes of kinds, ticks and due dates that the editor makes through
// NoteTextView::updateBlocks.
class BlockTransforms {
public:
    // The kind, then the tick (a checklist item keeps its due date and reminder link).
    static BlockTransform setKind(BlockKind kind, bool isChecked);
    static BlockTransform plainParagraph();
    // Back to plain paragraphs when the caller found every paragraph already of the kind.
    static BlockTransform toggleKind(BlockKind kind, bool allAlreadyOfKind);
    // Every item done, or none when the caller found every item done already.
    static BlockTransform setDone(bool allChecked);
    static BlockTransform toggleDone();
    static BlockTransform dueDate(std::optional<Timestamp> date);

    BlockTransforms() = delete;
};
