/*
 * Pins down the value layer beneath the task list sync, with no gateway, store or event loop. Note
 * documents are turned into checklist items, a ReminderPlan is applied to a document, and baseline
 * entries go to JSON and back. The document tests build their blocks with the small helpers, call
 * checklistItems or applyItemChanges and compare the returned value. The two fixed block ids let a
 * plan, a document and a JSON text name the same block. Nothing mutable is shared, so the order of
 * the tests does not matter.
 */
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "reminders/ReminderBaseline.h"
#include "reminders/ReminderChecklist.h"

#include <gtest/gtest.h>

namespace {

// Both ids end in a hex letter, which makes letter case visible: the baseline test expects upper
// case in the written JSON and accepts lower case when reading, while QUuid itself prints lower
// case.
const QUuid blockA = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000A}"));
const QUuid blockB = QUuid::fromString(QStringLiteral("{00000000-0000-4000-8000-00000000000B}"));

Block checklist(const QUuid &id, QList<TextRun> runs, bool checked = false)
{
    Block block;
    block.id = id;
    block.kind = BlockKind::checklist;
    block.runs = std::move(runs);
    block.isChecked = checked;
    return block;
}

// The random id means that no plan in these tests can name a paragraph.
Block paragraph(const QString &text)
{
    Block block;
    block.id = QUuid::createUuid();
    block.runs = {TextRun {text, {}, std::nullopt}};
    return block;
}

TextRun plain(const QString &text)
{
    return TextRun {text, {}, std::nullopt};
}

TEST(ReminderValues, SameDueDateHasAToleranceBelowOneMinute)
{
    const Timestamp t(1700000000);
    // The tolerance works in both directions and ends before a full minute: 59.9 seconds earlier
    // or later still match, 60 do not. A missing date matches only another missing date.
    struct Case {
        std::optional<Timestamp> a, b;
        bool same;
    } cases[] = {
        {t, t.addingSeconds(59.9), true},
        {t, t.addingSeconds(-59.9), true},
        {t, t.addingSeconds(60), false},
        {t, std::nullopt, false},
        {std::nullopt, t, false},
        {std::nullopt, std::nullopt, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sameDueDate(c.a, c.b), c.same);
    // Equality is exact where matching is not.
    const ReminderFields fields {QStringLiteral("Milk"), false, t};
    ReminderFields later = fields;
    // 30 seconds is inside the tolerance, so matches() accepts the pair while the exact comparison
    // still tells the two apart.
    later.dueDate = t.addingSeconds(30);
    EXPECT_TRUE(fields.matches(later));
    EXPECT_NE(fields, later);
}

TEST(ReminderValues, ChecklistItemsJoinRunsAsTheyStand)
{
    NoteDocument document;
    // The title is the plain text of the runs with nothing put between them: "Buy " and "milk"
    // give "Buy milk". Bold and the link do not reach the item.
    Block styled = checklist(blockA,
        {TextRun {QStringLiteral("Buy "), InlineStyle::bold(), std::nullopt},
            TextRun {QStringLiteral("milk"), {}, QStringLiteral("https://example.com")}},
        true);
    styled.dueDate = Timestamp(1700000000);
    styled.reminderID = QStringLiteral("r1");
    // The paragraph yields no item, while the checklist block without runs still yields one, with
    // an empty title. Three blocks therefore give two items, in document order.
    document.blocks = {paragraph(QStringLiteral("Title")), styled, checklist(blockB, {})};
    const QList<ChecklistItem> items = checklistItems(document);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0],
        (ChecklistItem {
            blockA, {QStringLiteral("Buy milk"), true, Timestamp(1700000000)}, QStringLiteral("r1")}));
    EXPECT_EQ(items[1], (ChecklistItem {blockB, {QString(), false, std::nullopt}, std::nullopt}));
    EXPECT_TRUE(checklistItems(NoteDocument::fromPlainText(u"just text")).isEmpty());
}

TEST(ReminderValues, ItemUpdatesKeepStylesOnlyWhenTheTextIsUnchanged)
{
    const QList<TextRun> styledRuns {TextRun {QStringLiteral("Buy "), InlineStyle::bold(), std::nullopt},
        TextRun {QStringLiteral("milk"), {}, QStringLiteral("https://example.com")}};
    NoteDocument document;
    // Any number but 1 would do here: the result is expected to carry version 1 whatever the input
    // had.
    document.version = 7;
    document.blocks = {checklist(blockA, styledRuns), checklist(blockB, {plain(QStringLiteral("Eggs"))})};

    ReminderPlan plan;
    // This title equals the joined text of the existing runs, so bold and link survive and only
    // the tick and the due date change.
    plan.itemUpdates.insert(blockA, {QStringLiteral("Buy milk"), true, Timestamp(1700000000)});
    plan.itemUpdates.insert(blockB, {QString(), true, std::nullopt});
    const NoteDocument result = applyItemChanges(plan, {}, {}, document);
    EXPECT_EQ(result.version, 1);
    ASSERT_EQ(result.blocks.size(), 2);
    EXPECT_EQ(result.blocks[0].runs, styledRuns);
    EXPECT_TRUE(result.blocks[0].isChecked);
    EXPECT_EQ(result.blocks[0].dueDate, Timestamp(1700000000));
    // An empty title leaves a block without runs, but the block stays.
    EXPECT_TRUE(result.blocks[1].runs.isEmpty());

    // "Buy oat milk" differs from "Buy milk", and there is no telling which style belongs to which
    // part of the new text, so a single plain run replaces both old ones.
    plan.itemUpdates[blockA].title = QStringLiteral("Buy oat milk");
    EXPECT_EQ(applyItemChanges(plan, {}, {}, document).blocks[0].runs,
        QList<TextRun> {plain(QStringLiteral("Buy oat milk"))});
}

TEST(ReminderValues, DeletionWinsAndNewIdsWinOverRelinks)
{
    NoteDocument document;
    document.blocks
        = {checklist(blockA, {plain(QStringLiteral("a"))}), checklist(blockB, {plain(QStringLiteral("b"))})};
    ReminderPlan plan;
    plan.itemDeletes = {blockA};
    // The same block is deleted and updated in one plan. The update must not bring it back.
    plan.itemUpdates.insert(blockA, {QStringLiteral("changed"), true, std::nullopt});
    // blockB gets a task id from two sides: this relink and the map of newly created ids passed as
    // the second argument. The created id has to win.
    plan.itemRelinks.insert(blockB, QStringLiteral("relinked"));
    // A relink for a block the document does not have is ignored and adds no block.
    plan.itemRelinks.insert(QUuid::createUuid(), QStringLiteral("names no block"));
    const NoteDocument result = applyItemChanges(plan, {{blockB, QStringLiteral("created")}}, {}, document);
    ASSERT_EQ(result.blocks.size(), 1);
    EXPECT_EQ(result.blocks[0].id, blockB);
    EXPECT_EQ(result.blocks[0].reminderID, QStringLiteral("created"));
}

TEST(ReminderValues, AppendsGoRightAfterTheLastChecklistBlock)
{
    const RemoteReminder first {
        QStringLiteral("r1"), QStringLiteral("l1"), {QStringLiteral("One"), false, Timestamp(5)}, {}};
    const RemoteReminder second {
        QStringLiteral("r2"), QStringLiteral("l2"), {QString(), false, std::nullopt}, {}};
    ReminderPlan plan;
    plan.itemAppends = {first, second};
    // The third argument maps a task id to the id its new block must get. Only r1 has an entry, so
    // the block for r2 is found by its reminderID instead.
    const QUuid chosen = QUuid::createUuid();

    NoteDocument middle;
    // The last checklist block is at index 1, so the two appended items land at 2 and 3 and
    // "After" moves from 2 to 4.
    middle.blocks = {paragraph(QStringLiteral("Title")), checklist(blockA, {plain(QStringLiteral("a"))}),
        paragraph(QStringLiteral("After"))};
    const NoteDocument result = applyItemChanges(plan, {}, {{QStringLiteral("r1"), chosen}}, middle);
    ASSERT_EQ(result.blocks.size(), 5);
    EXPECT_EQ(result.blocks[2].id, chosen);
    EXPECT_EQ(result.blocks[2].kind, BlockKind::checklist);
    EXPECT_EQ(result.blocks[2].runs, QList<TextRun> {plain(QStringLiteral("One"))});
    EXPECT_EQ(result.blocks[2].reminderID, QStringLiteral("r1"));
    EXPECT_EQ(result.blocks[2].dueDate, Timestamp(5));
    EXPECT_TRUE(result.blocks[3].runs.isEmpty());
    EXPECT_EQ(result.blocks[3].reminderID, QStringLiteral("r2"));
    EXPECT_EQ(result.blocks[4].plainText(), QStringLiteral("After"));

    NoteDocument none;
    // Without a checklist block the items go to the end: one paragraph and two items make three
    // blocks, and an empty document ends up with two.
    none.blocks = {paragraph(QStringLiteral("Title"))};
    const NoteDocument appended = applyItemChanges(plan, {}, {}, none);
    ASSERT_EQ(appended.blocks.size(), 3);
    EXPECT_EQ(appended.blocks[1].reminderID, QStringLiteral("r1"));
    EXPECT_EQ(applyItemChanges(plan, {}, {}, NoteDocument()).blocks.size(), 2);
}

TEST(ReminderValues, BaselineRoundTripsAndReadsDueDatesSince2001)
{
    // The first entry holds what an encoder could damage: a quote, a slash, a letter outside ASCII
    // and a quarter second. The second leaves out every optional value.
    const QList<ReminderBaselineEntry> entries {
        {blockA, QStringLiteral("r\"1/"), QStringLiteral("local"),
            {QStringLiteral("Milk \u00e9"), true, Timestamp(1700000000.25)}},
        {blockB, QStringLiteral("r2"), std::nullopt, {QString(), false, std::nullopt}},
    };
    const auto encoded = encodeBaseline(entries);
    ASSERT_TRUE(encoded);
    EXPECT_EQ(decodeBaseline(encoded), entries);
    EXPECT_TRUE(encoded->startsWith("[{\"blockID\":\"00000000-0000-4000-8000-00000000000A\""));

    // Due dates are stored as seconds since the start of 2001 in UTC, which is 978307200 in Unix
    // time, so 86400 reads as 978393600. A null localID counts as missing, and the unknown key is
    // skipped.
    const auto read = decodeBaseline(QByteArray(
        R"([{"blockID":"00000000-0000-4000-8000-00000000000a","reminderID":"r",)"
        R"("localID":null,"extra":1,"fields":{"title":"t","isCompleted":false,"dueDate":86400}}])"));
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].localID, std::nullopt);
    EXPECT_EQ(read[0].fields.dueDate, Timestamp(978307200 + 86400));

    // JSON has no way to write NaN, so the encoder gives up on the whole baseline and returns
    // nothing.
    ReminderBaselineEntry notANumber = entries[0];
    notANumber.fields.dueDate = Timestamp(qQNaN());
    EXPECT_EQ(encodeBaseline({notANumber}), std::nullopt);
}

TEST(ReminderValues, AnyFlawDropsTheWholeBaseline)
{
    // The sixth text starts with a valid entry and is spoiled by the number after it, so an empty
    // result shows that no good entries are kept from a flawed array. The others break the syntax,
    // the outer type, a required field or the type of one value.
    const char *flawed[] = {
        "not json",
        R"({"blockID":"x"})",
        R"([{"blockID":"00000000-0000-4000-8000-00000000000A","reminderID":"r","fields":{"title":"t"}}])",
        R"([{"blockID":"not a uuid","reminderID":"r","fields":{"title":"t","isCompleted":true}}])",
        R"([{"blockID":"00000000-0000-4000-8000-00000000000A","reminderID":5,"fields":{"title":"t","isCompleted":true}}])",
        R"([{"blockID":"00000000-0000-4000-8000-00000000000A","reminderID":"r","fields":{"title":"t","isCompleted":true}},7])",
        R"([{"blockID":"00000000-0000-4000-8000-00000000000A","reminderID":"r","fields":{"title":"t","isCompleted":"yes"}}])",
    };
    for (const char *bytes : flawed)
        EXPECT_TRUE(decodeBaseline(QByteArray(bytes)).isEmpty()) << bytes;
    EXPECT_TRUE(decodeBaseline(std::nullopt).isEmpty());
}

} // namespace
