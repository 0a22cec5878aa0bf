/*
 * Checks the value that holds a block's id, kind, tick, due date and reminder. An item with every
 * field set goes through the copying methods, and the results are compared with the expected
 * fields, so one that changes by accident shows up. The last test sends values through a
 * QTextBlockFormat and back, which is how the editor's text carries them.
 */
#include "editor/BlockAttribute.h"
#include "editor/EditorStyle.h"

#include <gtest/gtest.h>

namespace {

const Timestamp due(800000000);

// Sets every field to something other than its empty value, so a copy that loses one cannot
// compare equal. Each call draws a new id, so a test has to keep one item and not call twice.
BlockAttribute checkedItem()
{
    return BlockAttribute(QUuid::createUuid(), BlockKind::checklist, true, due, QStringLiteral("R1"));
}

TEST(BlockAttribute, KindChangeKeepsIdAndClearsChecklistStateUnlessChecklist)
{
    const BlockAttribute item = checkedItem();
    const BlockAttribute bullet = item.with(BlockKind::bullet);
    EXPECT_EQ(bullet, BlockAttribute(item.id(), BlockKind::bullet, false, std::nullopt, std::nullopt));
    EXPECT_EQ(item.with(BlockKind::checklist), item);
    // Through a bullet and back, the tick, due date and reminder are gone for good.
    EXPECT_EQ(bullet.with(BlockKind::checklist),
        BlockAttribute(item.id(), BlockKind::checklist, false, std::nullopt, std::nullopt));
}

TEST(BlockAttribute, ContinuationIsAFreshUncheckedItemOfTheSameKind)
{
    const BlockAttribute item = checkedItem();
    const BlockAttribute next = item.continuation();
    EXPECT_NE(next.id(), item.id());
    EXPECT_EQ(next.kind(), BlockKind::checklist);
    EXPECT_FALSE(next.isChecked());
    EXPECT_FALSE(next.dueDate());
    EXPECT_FALSE(next.reminderID());
}

TEST(BlockAttribute, TickAndDueDateCopiesChangeOnlyTheirField)
{
    const BlockAttribute item = checkedItem();
    EXPECT_EQ(item.withCheckedToggled(), BlockAttribute(item.id(), BlockKind::checklist, false, due, "R1"));
    EXPECT_EQ(item.withChecked(true), item);
    // The argument's type picks the due-date form of with; an empty optional clears the date
    // alone.
    EXPECT_EQ(item.with(std::optional<Timestamp>()),
        BlockAttribute(item.id(), BlockKind::checklist, true, std::nullopt, "R1"));
    const BlockAttribute bullet(item.id(), BlockKind::bullet, false, std::nullopt, std::nullopt);
    // This copy does not look at the kind, so a bullet takes a due date too.
    EXPECT_EQ(bullet.with(std::optional(due)).dueDate(), due);
}

TEST(BlockAttribute, EqualityIsByValueAndHashIgnoresDueDateAndReminder)
{
    const QUuid id = QUuid::createUuid();
    const BlockAttribute a(id, BlockKind::checklist, true, due, QStringLiteral("R1"));
    const BlockAttribute b(id, BlockKind::checklist, true, due, QStringLiteral("R1"));
    const BlockAttribute otherReminder(id, BlockKind::checklist, true, due, QStringLiteral("R2"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, otherReminder);
    // Unequal values may share a hash; the rule is that equal ones must.
    EXPECT_EQ(qHash(a), qHash(otherReminder));
    EXPECT_NE(a, a.with(due.addingSeconds(1)));
}

TEST(BlockAttribute, SurvivesABlockFormatWithEveryField)
{
    const BlockAttribute item = checkedItem();
    EXPECT_EQ(EditorStyle::blockAttribute(EditorStyle::blockFormat(item)), item);
    const BlockAttribute plain = BlockAttribute::freshParagraph();
    EXPECT_EQ(EditorStyle::blockAttribute(EditorStyle::blockFormat(plain)), plain);
    // A format that never got an attribute reads as an empty optional, not as a default paragraph.
    EXPECT_FALSE(EditorStyle::blockAttribute(QTextBlockFormat()));
}

} // namespace
