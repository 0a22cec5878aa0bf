/*
 * Exercises the note record by itself, with no store opened: how it is built from a document or
 * from raw attributes, what it derives from its plain text, and how its setters report and repair
 * values. The larger tests loop over a table and build a new note for each row, so no row sees
 * what an earlier one wrote. A setter has two visible effects, a change signal for its attribute
 * and the unsaved-changes flag, and both must stay quiet when the value is the same. The closing
 * test ties the schema version to the encoded versions that the migration plan agrees to open.
 */
#include "StoreTestSupport.h"
#include "model/LumivaneMigrationPlan.h"
#include "model/Note.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

TEST(NoteRecord, InitializerFillsTheSyncedAttributesAndDefaults)
{
    const QUuid id = QUuid::createUuid();
    const NoteDocument document = documentWithText(QStringLiteral("Groceries\n- [ ] milk"));
    const Note note(id, document, NoteColor::purple, 0.35, storeTestTime);

    NoteAttributes expected;
    expected.id = id;
    expected.documentData = document.encodedData();
    expected.plainText = document.plainText();
    expected.colorRaw = QStringLiteral("purple");
    expected.opacity = 0.35; // never clamped by the record
    expected.createdAt = storeTestTime;
    expected.modifiedAt = storeTestTime;
    // Comparing the whole attribute set also covers what is not assigned above: those attributes
    // must still hold the defaults of NoteAttributes.
    EXPECT_EQ(note.attributes(), expected);
    EXPECT_FALSE(note.isDeleted());
    // Filling in a new record is not a write, so the flag starts out false.
    EXPECT_FALSE(note.hasUnsavedChanges());
}

TEST(NoteRecord, ColorFallsBackToYellowButKeepsTheStoredName)
{
    struct Case {
        QString raw;
        NoteColor color;
    };
    // Names match by exact case: "Blue" gives yellow, not blue. The "Yellow" row alone could not
    // show this, since the fallback is the same color.
    const Case cases[] = {
        {QStringLiteral("gray"), NoteColor::gray},
        {QStringLiteral("teal"), NoteColor::yellow},
        {QStringLiteral("Yellow"), NoteColor::yellow},
        {QStringLiteral("Blue"), NoteColor::yellow},
        {QString(), NoteColor::yellow},
    };
    for (const Case &c : cases) {
        Note note(NoteAttributes {});
        note.setColorRaw(c.raw);
        EXPECT_EQ(note.color(), c.color) << c.raw.toStdString();
        // The fallback applies only when the color is read. Replacing the stored name with
        // "yellow" would lose a name that this code does not know.
        EXPECT_EQ(note.colorRaw(), c.raw);
    }
}

TEST(NoteRecord, TitleAndBlankTestFollowLinesAndGraphemes)
{
    const QString line120 = QString(120, u'x');
    const QString accent = QString(QChar(0x0301));
    // Builds one character out of a base letter and many combining marks. With 19 marks of one
    // code unit each it is 20 units long, which is why the size-limited row expects
    // titleMaximumSize / 20 whole characters.
    const auto marked = [](QStringView mark, qsizetype count) {
        return QStringLiteral("a") + mark.toString().repeated(count);
    };
    // Title and blankness are separate answers. A text made only of line separators is blank and
    // still has a title, while "  \r  \nnext" has a bare carriage return as its title and is not
    // blank.
    struct Case {
        QString plainText;
        QString title;
        bool isEmpty;
    };
    // Two limits act on a title: 120 characters as a reader counts them, and titleMaximumSize in
    // UTF-16 code units. In the last row each mark is a surrogate pair, so "a" plus
    // titleMaximumSize / 2 - 1 marks takes titleMaximumSize - 1 units, and the unit left over
    // cannot hold half a pair.
    const Case cases[] = {
        {QString(), QString(), true},
        {QStringLiteral(" \n\t \n"), QString(), true},
        // Every kind of line break and separator counts as blank; only a line feed ends a
        // title line and only spaces and tabs are trimmed from it.
        {QStringLiteral("\u2028\u2029\u0085\r\v\f\u00a0\u3000"), QStringLiteral("\u2028\u2029\u0085\r\v\f"),
            true},
        {QStringLiteral("\n   \n\tShopping list  \nmilk"), QStringLiteral("Shopping list"), false},
        {QString(130, u'a'), QString(120, u'a'), false},
        // The accent joins the 120th character instead of counting as the 121st.
        {line120 + accent + QStringLiteral("yz"), line120 + accent, false},
        // A no-break space is a space separator, so this line is skipped.
        {QStringLiteral(" \u00a0 \nsecond"), QStringLiteral("second"), false},
        // A carriage return and line feed is one character and does not end the line.
        {QStringLiteral("one\r\ntwo\nthree"), QStringLiteral("one\r\ntwo"), false},
        // A lone carriage return neither ends the line nor is trimmed.
        {QStringLiteral("  \r  \nnext"), QStringLiteral("\r"), false},
        // Emoji with modifiers and flags are single characters.
        {QString(119, u'a') + QStringLiteral("👍🏽🇫🇷"),
            QString(119, u'a') + QStringLiteral("👍🏽"), false},
        // Characters of many code units, and a line of megabytes.
        {QStringLiteral("á̂̃̄̅̆̇̈̉").repeated(130), QStringLiteral("á̂̃̄̅̆̇̈̉").repeated(120), false},
        {QString(10'000'000, u'b'), QString(120, u'b'), false},
        // A title holds as many whole characters as fit in its longest size; one character of a
        // million marks is cut between two of them, never inside a surrogate pair.
        {marked(u"\u0301", 19).repeated(130), marked(u"\u0301", 19).repeated(Note::titleMaximumSize / 20),
            false},
        {marked(u"\u0301", 1 << 20), marked(u"\u0301", Note::titleMaximumSize - 1), false},
        {marked(u"\U0001D167", 1 << 20), marked(u"\U0001D167", Note::titleMaximumSize / 2 - 1), false},
    };
    for (const Case &c : cases) {
        NoteAttributes attributes;
        // Only the text is set and the document bytes keep their default, so both answers have to
        // come from the stored plain text.
        attributes.plainText = c.plainText;
        const Note note(attributes);
        EXPECT_EQ(note.title(), c.title) << c.plainText.toStdString();
        EXPECT_EQ(note.isEmpty(), c.isEmpty) << c.plainText.toStdString();
    }
}

TEST(NoteRecord, AnEmptyChecklistItemIsBlank)
{
    Block item;
    item.id = QUuid::createUuid();
    item.kind = BlockKind::checklist;
    // Neither the block's kind nor its tick counts as content; without text the note is still
    // blank.
    item.isChecked = true;
    const Note note(QUuid::createUuid(), NoteDocument {1, {item}}, NoteColor::yellow, 1.0, storeTestTime);
    EXPECT_TRUE(note.isEmpty());
}

TEST(NoteRecord, WritesMarkTheRecordChangedOnlyWhenTheValueChanges)
{
    // The three writes that follow repeat what a record made from empty attributes already holds:
    // not pinned, "yellow" and no placements.
    Note note(NoteAttributes {});
    note.setPinned(false);
    note.setColorRaw(QStringLiteral("yellow"));
    note.setPlacementsData(std::nullopt);
    EXPECT_FALSE(note.hasUnsavedChanges());
    // An empty byte array still makes an optional that holds a value, so it is unequal to nullopt.
    // A setter that compared only the bytes' emptiness would drop this write.
    note.setPlacementsData(QByteArray());
    EXPECT_TRUE(note.hasUnsavedChanges()) << "empty bytes differ from none";
}

TEST(NoteRecord, EveryAttributeWriteTellsThatAttributesObserversOnce)
{
    struct Case {
        const char *attribute;
        // The signals carry no argument, so an observer reads the new value back from the note.
        // The value must therefore be in place before the signal goes out.
        void (Note::*signal)();
        // A plain function pointer would not do, because the conflictOfNoteID row captures a local
        // id.
        std::function<void(Note &)> write;
    };
    // Made once, outside the lambda, so that both writes of its row pass the same id. A new id per
    // call would be a second real change.
    const QUuid other = QUuid::createUuid();
    const Case cases[] = {
        {"colorRaw", &Note::colorRawChanged, [](Note &n) { n.setColorRaw(QStringLiteral("blue")); }},
        {"opacity", &Note::opacityChanged, [](Note &n) { n.setOpacity(0.5); }},
        {"createdAt", &Note::createdAtChanged, [](Note &n) { n.setCreatedAt(Timestamp(5)); }},
        {"modifiedAt", &Note::modifiedAtChanged, [](Note &n) { n.setModifiedAt(Timestamp(5)); }},
        {"deletedAt", &Note::deletedAtChanged, [](Note &n) { n.setDeletedAt(storeTestTime); }},
        {"conflictOfNoteID", &Note::conflictOfNoteIDChanged, [&](Note &n) { n.setConflictOfNoteID(other); }},
        {"isCollapsed", &Note::isCollapsedChanged, [](Note &n) { n.setCollapsed(true); }},
        {"isPinned", &Note::isPinnedChanged, [](Note &n) { n.setPinned(true); }},
        {"isClickThrough", &Note::isClickThroughChanged, [](Note &n) { n.setClickThrough(true); }},
        {"placementsData", &Note::placementsDataChanged,
            [](Note &n) { n.setPlacementsData(QByteArray("{}")); }},
        {"expandedHeight", &Note::expandedHeightChanged, [](Note &n) { n.setExpandedHeight(80); }},
        {"remindersSyncEnabled", &Note::remindersSyncEnabledChanged,
            [](Note &n) { n.setRemindersSyncEnabled(true); }},
        {"remindersListID", &Note::remindersListIDChanged,
            [](Note &n) { n.setRemindersListID(QStringLiteral("L")); }},
        {"remindersBaselineData", &Note::remindersBaselineDataChanged,
            [](Note &n) { n.setRemindersBaselineData(QByteArray("[]")); }},
        {"appleNoteID", &Note::appleNoteIDChanged, [](Note &n) { n.setAppleNoteID(QStringLiteral("A")); }},
        {"appleNotesKeepUpdated", &Note::appleNotesKeepUpdatedChanged,
            [](Note &n) { n.setAppleNotesKeepUpdated(true); }},
        {"appleNotesLastSentAt", &Note::appleNotesLastSentAtChanged,
            [](Note &n) { n.setAppleNotesLastSentAt(Timestamp(5)); }},
        {"cloudSystemFields", &Note::cloudSystemFieldsChanged,
            [](Note &n) { n.setCloudSystemFields(QByteArray("f")); }},
        {"cloudUploadedModifiedAt", &Note::cloudUploadedModifiedAtChanged,
            [](Note &n) { n.setCloudUploadedModifiedAt(Timestamp(5)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attribute);
        Note note(NoteAttributes {});
        QSignalSpy changed(&note, c.signal);
        int otherSignals = 0;
        for (const Case &d : cases) {
            // The row's own signal is left out; every other signal in the table feeds one counter,
            // which catches a setter that announces the wrong attribute.
            if (d.signal != c.signal)
                QObject::connect(&note, d.signal, &note, [&otherSignals] { ++otherSignals; });
        }
        c.write(note);
        // The second write repeats the value and must stay silent, which keeps the expected count
        // at one.
        c.write(note);
        EXPECT_EQ(changed.count(), 1) << "once for the change, never for the same value again";
        EXPECT_EQ(otherSignals, 0);
        EXPECT_TRUE(note.hasUnsavedChanges());
    }

    // The document and its text change together: both are in place before either signal.
    Note note(NoteAttributes {});
    // Each handler records the half that its signal does not name. If a signal went out between
    // the two assignments, the entry would show the old, empty half instead of "y" or "x".
    QStringList seen;
    QObject::connect(&note, &Note::documentDataChanged, &note,
        [&] { seen.append(QStringLiteral("data:") + note.plainText()); });
    QObject::connect(&note, &Note::plainTextChanged, &note,
        [&] { seen.append(QStringLiteral("text:") + QString::fromUtf8(note.documentData())); });
    note.setDocumentData("x", QStringLiteral("y"));
    note.setDocumentData("x", QStringLiteral("y"));
    EXPECT_EQ(seen, (QStringList {QStringLiteral("data:y"), QStringLiteral("text:x")}));
}

TEST(NoteRecord, ANumberThatIsNoNumberGivesWayToTheAttributesSoundValue)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The replacement time is read from the clock inside the constructor, so the test can only
    // bracket it between two readings of its own.
    const Timestamp before = Timestamp::now();
    Note note(QUuid::createUuid(), NoteDocument(), NoteColor::yellow, nan, Timestamp(inf));
    const Timestamp after = Timestamp::now();
    EXPECT_EQ(note.opacity(), 1.0);
    EXPECT_TRUE(note.createdAt() >= before && note.createdAt() <= after) << note.createdAt().seconds;
    // Both times must come from one replacement value; two separate clock readings could differ
    // slightly.
    EXPECT_EQ(note.modifiedAt(), note.createdAt());

    note.setOpacity(1.7);
    EXPECT_EQ(note.opacity(), 1.7) << "a finite opacity is never clamped";
    // Negative infinity becomes 1.0 and is not pulled to the nearest bound, so it is treated as no
    // value instead of a very small one.
    note.setOpacity(-inf);
    EXPECT_EQ(note.opacity(), 1.0);
    note.setExpandedHeight(nan);
    EXPECT_EQ(note.expandedHeight(), 0.0);
    note.setModifiedAt(Timestamp(nan));
    EXPECT_TRUE(note.modifiedAt().isFinite());
    // Trashed at a time that is no time: still trashed, as of now, never brought back.
    note.setDeletedAt(Timestamp(nan));
    ASSERT_TRUE(note.deletedAt());
    EXPECT_GE(*note.deletedAt(), before);
    // For these two optional times the sound replacement is absence: no confirmed upload and no
    // last sending. That differs from deletedAt, where absence would mean the note is not trashed.
    note.setCloudUploadedModifiedAt(Timestamp(inf));
    EXPECT_FALSE(note.cloudUploadedModifiedAt());
    note.setAppleNotesLastSentAt(Timestamp(nan));
    EXPECT_FALSE(note.appleNotesLastSentAt());

    NoteAttributes stored;
    stored.opacity = inf;
    stored.deletedAt = Timestamp(-inf);
    // Attributes handed to the constructor go through the same repair as the setters, so a record
    // built from them cannot hold a non-finite opacity or deletion time.
    const Note read(stored);
    EXPECT_EQ(read.opacity(), 1.0);
    ASSERT_TRUE(read.deletedAt());
    EXPECT_GE(*read.deletedAt(), before);
}

TEST(NoteSchema, IsVersionOneWithoutMigrationStages)
{
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(LumivaneSchemaV1::versionIdentifier, (SchemaVersion {1, 0, 0}));
    EXPECT_EQ(LumivaneMigrationPlan::schemas.size(), 1u);
    EXPECT_TRUE(LumivaneMigrationPlan::stages.empty());
    EXPECT_TRUE(LumivaneMigrationPlan::canOpen(SchemaVersion {1, 0, 0}.encoded()));
    // Even a version that is newer only in its last part is refused, as is zero.
    EXPECT_FALSE(LumivaneMigrationPlan::canOpen(SchemaVersion {1, 0, 1}.encoded()));
    EXPECT_FALSE(LumivaneMigrationPlan::canOpen(0));
}
