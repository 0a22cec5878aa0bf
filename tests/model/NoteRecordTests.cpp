#include "StoreTestSupport.h"
#include "model/LumivaneMigrationPlan.h"
#include "model/Note.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(note.attributes(), expected);
    EXPECT_FALSE(note.isDeleted());
    EXPECT_FALSE(note.hasUnsavedChanges());
}

TEST(NoteRecord, ColorFallsBackToYellowButKeepsTheStoredName)
{
    struct Case {
        QString raw;
        NoteColor color;
    };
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
        EXPECT_EQ(note.colorRaw(), c.raw);
    }
}

TEST(NoteRecord, TitleAndBlankTestFollowLinesAndGraphemes)
{
    const QString line120 = QString(120, u'x');
    const QString accent = QString(QChar(0x0301));
    struct Case {
        QString plainText;
        QString title;
        bool isEmpty;
    };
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
    };
    for (const Case &c : cases) {
        NoteAttributes attributes;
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
    item.isChecked = true;
    const Note note(QUuid::createUuid(), NoteDocument {1, {item}}, NoteColor::yellow, 1.0, storeTestTime);
    EXPECT_TRUE(note.isEmpty());
}

TEST(NoteRecord, WritesMarkTheRecordChangedOnlyWhenTheValueChanges)
{
    Note note(NoteAttributes {});
    note.setPinned(false);
    note.setColorRaw(QStringLiteral("yellow"));
    note.setPlacementsData(std::nullopt);
    EXPECT_FALSE(note.hasUnsavedChanges());
    note.setPlacementsData(QByteArray());
    EXPECT_TRUE(note.hasUnsavedChanges()) << "empty bytes differ from none";
}

TEST(NoteSchema, IsVersionOneWithoutMigrationStages)
{
    EXPECT_EQ(LumivaneSchemaV1::versionIdentifier, (SchemaVersion {1, 0, 0}));
    EXPECT_EQ(LumivaneMigrationPlan::schemas.size(), 1u);
    EXPECT_TRUE(LumivaneMigrationPlan::stages.empty());
    EXPECT_TRUE(LumivaneMigrationPlan::canOpen(SchemaVersion {1, 0, 0}.encoded()));
    EXPECT_FALSE(LumivaneMigrationPlan::canOpen(SchemaVersion {1, 0, 1}.encoded()));
    EXPECT_FALSE(LumivaneMigrationPlan::canOpen(0));
}
