/*
 * Builds functions that map a paragraph's attribute to a changed one with the same id. Their
 * arguments are captured by value, so a transform can outlive the call that made it.
 */
#include "editor/BlockTransforms.h"

BlockTransform BlockTransforms::setKind(BlockKind kind, bool isChecked)
{
    return [=](const BlockAttribute &block) { return block.with(kind, isChecked); };
}

BlockTransform BlockTransforms::plainParagraph()
{
    return [](const BlockAttribute &block) { return block.with(BlockKind::paragraph); };
}

BlockTransform BlockTransforms::toggleKind(BlockKind kind, bool allAlreadyOfKind)
{
    // For a bullet, a bullet and a paragraph the caller passes false, and all three become
    // bullets; a second toggle makes them paragraphs.
    const BlockKind target = allAlreadyOfKind ? BlockKind::paragraph : kind;
    return [=](const BlockAttribute &block) { return block.with(target); };
}

BlockTransform BlockTransforms::setDone(bool allChecked)
{
    return [=](const BlockAttribute &block) { return block.withChecked(!allChecked); };
}

BlockTransform BlockTransforms::toggleDone()
{
    return [](const BlockAttribute &block) { return block.withCheckedToggled(); };
}

BlockTransform BlockTransforms::dueDate(std::optional<Timestamp> date)
{
    return [=](const BlockAttribute &block) { return block.with(date); };
}
