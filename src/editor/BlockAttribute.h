#pragma once

#include "model/NoteDocument.h"

#include <QString>
#include <QUuid>
#include <optional>

// What a paragraph of the editor text cannot hold in its characters: the identity of its block,
// its kind, tick, due date and reminder link. Immutable; every change makes a new value.
class BlockAttribute {
public:
    BlockAttribute(QUuid id, BlockKind kind, bool isChecked, std::optional<Timestamp> dueDate,
        std::optional<QString> reminderID);

    // A plain paragraph with a newly generated id.
    static BlockAttribute freshParagraph();
    static BlockAttribute of(const Block &block);

    QUuid id() const { return m_id; }
    BlockKind kind() const { return m_kind; }
    bool isChecked() const { return m_isChecked; }
    const std::optional<Timestamp> &dueDate() const { return m_dueDate; }
    const std::optional<QString> &reminderID() const { return m_reminderID; }

    // The same id with another kind. Only a checklist item keeps its tick, due date and reminder.
    BlockAttribute with(BlockKind kind) const;
    // with(kind), then the given tick.
    BlockAttribute with(BlockKind kind, bool isChecked) const;
    BlockAttribute with(std::optional<Timestamp> dueDate) const;
    BlockAttribute withChecked(bool isChecked) const;
    BlockAttribute withCheckedToggled() const;
    // The attribute of a new paragraph that continues this one: new id, same kind, nothing else.
    BlockAttribute continuation() const;

    // A block with these values and the given runs.
    Block block(QList<TextRun> runs = {}) const;

    friend bool operator==(const BlockAttribute &, const BlockAttribute &) = default;

private:
    QUuid m_id;
    BlockKind m_kind;
    bool m_isChecked;
    std::optional<Timestamp> m_dueDate;
    std::optional<QString> m_reminderID;
};

// Combines id, kind and tick only, so attributes equal by value hash alike.
size_t qHash(const BlockAttribute &attribute, size_t seed = 0) noexcept;
