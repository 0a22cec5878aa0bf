#include "editor/ExternalPatches.h"

#include <gtest/gtest.h>

namespace {

TEST(ExternalPatches, APatchedFieldOverridesStatesWrittenBeforeItOnly)
{
    const BlockAttribute item(
        QUuid::createUuid(), BlockKind::checklist, false, Timestamp(5), QStringLiteral("R1"));
    ExternalPatches patches;
    EXPECT_EQ(patches.resolved(item, 0), item);

    // The outside ticks the item; its due date and reminder are what the editor already had.
    patches.record({{item, item.withChecked(true)}});
    EXPECT_EQ(patches.revision(), 1);
    EXPECT_EQ(patches.resolved(item, 0), item.withChecked(true)) << "written before the patch";
    EXPECT_EQ(patches.resolved(item.with(std::nullopt), 0), item.withChecked(true).with(std::nullopt))
        << "only the patched field is overridden";
    EXPECT_EQ(patches.resolved(item, 1), item) << "written after the patch";

    // A second patch of another field leaves the first one's revision as it was.
    patches.record({{item.withChecked(true), item.withChecked(true).with(std::optional(Timestamp(9)))}});
    EXPECT_EQ(patches.resolved(item, 1), item.with(std::optional(Timestamp(9))));
    EXPECT_EQ(patches.resolved(item, 2), item);

    const BlockAttribute other(QUuid::createUuid(), BlockKind::paragraph, false, std::nullopt, std::nullopt);
    EXPECT_EQ(patches.resolved(other, 0), other);
}

} // namespace
