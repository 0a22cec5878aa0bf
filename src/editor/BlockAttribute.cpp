/*
 * Makes paragraph attributes and converts them to and from blocks. Each change passes all five
 * values to the constructor again, so the id survives it; only freshParagraph and continuation
 * generate a new one.
 */
#include "editor/BlockAttribute.h"

#include <QHashFunctions>

BlockAttribute::BlockAttribute(QUuid id, BlockKind kind, bool isChecked, std::optional<Timestamp> dueDate,
    std::optional<QString> reminderID)
    : m_id(id)
    , m_kind(kind)
    , m_isChecked(isChecked)
    , m_dueDate(dueDate)
    , m_reminderID(std::move(reminderID))
{ }

BlockAttribute BlockAttribute::freshParagraph()
{
    return BlockAttribute(QUuid::createUuid(), BlockKind::paragraph, false, std::nullopt, std::nullopt);
}

BlockAttribute BlockAttribute::of(const Block &block)
{
    return BlockAttribute(block.id, block.kind, block.isChecked, block.dueDate, block.reminderID);
}

BlockAttribute BlockAttribute::with(BlockKind kind) const
{
    if (kind == BlockKind::checklist)
        return BlockAttribute(m_id, kind, m_isChecked, m_dueDate, m_reminderID);
    // The dropped values are not remembered: a ticked item turned into a bullet and back is
    // unticked and has no date.
    return BlockAttribute(m_id, kind, false, std::nullopt, std::nullopt);
}

BlockAttribute BlockAttribute::with(BlockKind kind, bool isChecked) const
{
    // The tick is set last because with(kind) clears it for kinds other than checklist; the given
    // value therefore holds whatever the kind.
    return with(kind).withChecked(isChecked);
}

BlockAttribute BlockAttribute::with(std::optional<Timestamp> dueDate) const
{
    // The kind is not looked at, so the caller decides which paragraphs may get a date.
    return BlockAttribute(m_id, m_kind, m_isChecked, dueDate, m_reminderID);
}

BlockAttribute BlockAttribute::withChecked(bool isChecked) const
{
    return BlockAttribute(m_id, m_kind, isChecked, m_dueDate, m_reminderID);
}

BlockAttribute BlockAttribute::withCheckedToggled() const
{
    return withChecked(!m_isChecked);
}

BlockAttribute BlockAttribute::continuation() const
{
    return BlockAttribute(QUuid::createUuid(), m_kind, false, std::nullopt, std::nullopt);
}

Block BlockAttribute::block(QList<TextRun> runs) const
{
    Block result;
    result.id = m_id;
    result.kind = m_kind;
    result.runs = std::move(runs);
    result.isChecked = m_isChecked;
    result.dueDate = m_dueDate;
    result.reminderID = m_reminderID;
    return result;
}

size_t qHash(const BlockAttribute &attribute, size_t seed) noexcept
{
    // Attributes that differ only in due date or reminder share a hash, and operator== tells them
    // apart.
    return qHashMulti(seed, attribute.id(), static_cast<int>(attribute.kind()), attribute.isChecked());
}
