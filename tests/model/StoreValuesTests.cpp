/*
 * Gives the store bad data by three routes and checks that the notes survive: snapshots holding
 * NaN or infinity, a trigger that refuses one record, and rows spoiled with SQL through the
 * observer connection. For spoiled rows the order matters: save through the store, damage the row,
 * reopen so that it is read again, check the note, then save and look at what was written back.
 * The cases of such a test share one file, so the table is dropped and built anew after each.
 */
#include "StoreTestSupport.h"
#include "foundation/UuidText.h"
#include "model/NoteSnapshot.h"
#include "model/NoteTable.h"

#include <gtest/gtest.h>
#include <limits>

// Values that cannot be stored, rows that cannot be read and records that cannot be
// written: none of them may fail the saves of other notes, hide a note or purge it.

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double thirtyDays = 2592000.0;

// The values go in by position, so their order has to match that of NoteSnapshot.
NoteSnapshot snapshotOf(const Note &note)
{
    return {note.id(), note.documentData(), note.colorRaw(), note.opacity(), note.createdAt(),
        note.modifiedAt(), note.deletedAt(), note.conflictOfNoteID()};
}

// Another program's table of the same columns, without their constraints.
void dropConstraints(SqliteDatabase &database)
{
    // SQLite cannot simply strip a table's constraints in place, so the table is renamed, rebuilt
    // from bare column names and refilled. SELECT * copies by position, which means columnNames()
    // must give the table's own column order.
    const QByteArray columns = NoteTable::columnNames().join(QStringLiteral(", ")).toLatin1();
    const QByteArray steps[] = {"ALTER TABLE Note RENAME TO Old", "CREATE TABLE Note (" + columns + ")",
        "INSERT INTO Note SELECT * FROM Old", "DROP TABLE Old"};
    for (const QByteArray &sql : steps)
        ASSERT_TRUE(database.execute(sql.constData())) << database.errorMessage().toStdString();
}

} // namespace

TEST_F(StoreOnFile, SnapshotsWithNumbersThatAreNoNumbersSaveAndKeepTheNoteTrashed)
{
    StoreLogCapture log;
    const auto applied = store->create(makeNote(QStringLiteral("applied")));
    NoteSnapshot trashedAtNoTime = snapshotOf(*applied);
    trashedAtNoTime.opacity = notANumber;
    // SQLite stores a NaN as NULL. Written as it stands, this trash time would be read back as
    // none and the note would return to the live list.
    trashedAtNoTime.deletedAt = Timestamp(notANumber);
    trashedAtNoTime.modifiedAt = Timestamp(storeTestTime.seconds + 5);
    store->applySnapshot(trashedAtNoTime, *applied, std::nullopt);

    NoteSnapshot inserted = snapshotOf(*makeNote(QStringLiteral("inserted")));
    inserted.opacity = infinity;
    inserted.createdAt = Timestamp(-infinity);
    const auto insertedNote = store->insertSnapshot(inserted, std::nullopt, true);

    // Nothing pending and nothing logged means that both snapshots were saved without a refusal.
    EXPECT_FALSE(store->hasChanges());
    EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(u'\n').toStdString();
    // Other notes keep saving.
    const auto later = store->create(makeNote(QStringLiteral("later")));
    EXPECT_FALSE(store->hasChanges());

    const QUuid appliedID = applied->id();
    const QUuid insertedID = insertedNote->id();
    const auto again = reopened();
    ASSERT_TRUE(again->note(appliedID));
    EXPECT_TRUE(again->note(appliedID)->isDeleted()) << "a trashed note never comes back live";
    EXPECT_EQ(again->note(appliedID)->opacity(), 1.0);
    // This purge goes by the real clock, and storeTestTime is far more than thirty days in the
    // past. A trash time filled in from modifiedAt would already be due here.
    EXPECT_TRUE(again->purgeTrash(Timestamp::now(), thirtyDays).isEmpty()) << "nor is it purged early";
    ASSERT_TRUE(again->note(insertedID));
    EXPECT_EQ(again->note(insertedID)->opacity(), 1.0);
    EXPECT_TRUE(again->note(insertedID)->createdAt().isFinite());
}

TEST_F(StoreOnFile, ARecordThatCannotBeWrittenHoldsBackNoOtherNote)
{
    const auto other = store->create(makeNote(QStringLiteral("other")));
    // The trigger looks at the text, so it refuses this one row and lets the others through.
    ASSERT_TRUE(observer.execute("CREATE TRIGGER refuse BEFORE INSERT ON Note WHEN NEW.plainText = 'poison' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;"));
    StoreLogCapture log;
    const auto poison = store->create(makeNote(QStringLiteral("poison")));
    EXPECT_TRUE(store->hasChanges());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().contains(QStringLiteral("refused by test")));

    // The refused record is still pending during each of these saves. Its failure must not undo
    // the write of the other note, which is read back after every edit.
    for (int edit = 1; edit <= 3; ++edit) {
        const QString text = QStringLiteral("edit %1").arg(edit);
        store->updateDocument(
            documentWithText(text), *other, ChangeOrigin::editor, storeTestTime.addingSeconds(edit));
        // Read on the second connection, so the text is found only if it was committed.
        SqliteStatement row = observer.prepare("SELECT plainText FROM Note WHERE plainText LIKE 'edit%'");
        ASSERT_EQ(row.step(), SqliteStatement::StepResult::row);
        EXPECT_EQ(row.text(0), text) << "every save of another note goes through";
    }
    EXPECT_TRUE(poison->hasUnsavedChanges());

    ASSERT_TRUE(observer.execute("DROP TRIGGER refuse"));
    // No new edit is needed: the record was kept as pending, and a plain save writes it once the
    // trigger is gone.
    store->save();
    EXPECT_FALSE(store->hasChanges());
    const QUuid poisonID = poison->id();
    EXPECT_NE(reopened()->note(poisonID), nullptr);
}

TEST_F(StoreOnFile, RowsWrittenByAnotherProgramNeverHideOrPurgeANote)
{
    struct Case {
        const char *column;
        const char *value;
        std::function<void(const Note &)> check;
    };
    // Taken before any row is read, so a time replaced by the current one cannot be earlier than
    // this.
    const Timestamp opened = Timestamp::now();
    // The values are SQL literals. Text that is no number stays text even in a numeric column,
    // X'00' is a blob, and 9e999 is too large for a double and becomes infinity.
    const Case cases[] = {
        {"opacity", "'abc'", [](const Note &n) { EXPECT_EQ(n.opacity(), 1.0); }},
        {"opacity", "X'00'", [](const Note &n) { EXPECT_EQ(n.opacity(), 1.0); }},
        {"opacity", "9e999", [](const Note &n) { EXPECT_EQ(n.opacity(), 1.0); }},
        {"deletedAt", "'soon'",
            [&](const Note &n) {
                ASSERT_TRUE(n.deletedAt());
                EXPECT_GE(*n.deletedAt(), opened) << "trashed as of now, so never purged for it";
            }},
        {"deletedAt", "-9e999",
            [&](const Note &n) { EXPECT_GE(n.deletedAt().value_or(Timestamp()), opened); }},
        // No believable clock trashed these: kept as if trashed now, never purged as ancient.
        {"deletedAt", "-1e308",
            [&](const Note &n) { EXPECT_GE(n.deletedAt().value_or(Timestamp()), opened); }},
        {"deletedAt", "0", [&](const Note &n) { EXPECT_GE(n.deletedAt().value_or(Timestamp()), opened); }},
        {"deletedAt", "1e300",
            [&](const Note &n) { EXPECT_GE(n.deletedAt().value_or(Timestamp()), opened); }},
        // A time that is missing or unreadable takes one stand-in, the current time.
        {"modifiedAt", "'yesterday'", [&](const Note &n) { EXPECT_GE(n.modifiedAt(), opened); }},
        {"modifiedAt", "NULL", [&](const Note &n) { EXPECT_GE(n.modifiedAt(), opened); }},
        {"createdAt", "NULL", [&](const Note &n) { EXPECT_GE(n.createdAt(), opened); }},
        {"createdAt", "X'01'", [&](const Note &n) { EXPECT_GE(n.createdAt(), opened); }},
        {"isPinned", "'yes'", [](const Note &n) { EXPECT_FALSE(n.isPinned()); }},
        {"expandedHeight", "'tall'", [](const Note &n) { EXPECT_EQ(n.expandedHeight(), 0.0); }},
        {"conflictOfNoteID", "'not an id'", [](const Note &n) { EXPECT_FALSE(n.conflictOfNoteID()); }},
        {"cloudUploadedModifiedAt", "'x'", [](const Note &n) { EXPECT_FALSE(n.cloudUploadedModifiedAt()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " = " << c.value);
        store = reopened();
        const auto note = store->create(makeNote(QStringLiteral("kept")));
        // Trashed by the real clock because the purge below uses it too. Where another column is
        // damaged, the note must not be due for purging on account of its age.
        store->trash(*note, ChangeOrigin::app, Timestamp::now());
        const QUuid id = note->id();
        // The NULL cases need a table whose columns accept NULL.
        if (QByteArray(c.value) == "NULL")
            dropConstraints(observer);
        // The table holds a single row at this point, so no WHERE is needed.
        const QByteArray damage = QByteArray("UPDATE Note SET ") + c.column + " = " + c.value;
        ASSERT_TRUE(observer.execute(damage.constData())) << observer.errorMessage().toStdString();
        store = reopened();
        ASSERT_NE(store, nullptr);
        const auto read = store->note(id);
        ASSERT_NE(read, nullptr);
        c.check(*read);
        EXPECT_TRUE(store->notes().contains(read) || store->deletedNotes().contains(read));
        EXPECT_TRUE(store->purgeTrash(Timestamp::now(), thirtyDays).isEmpty());

        // The sound values are what the next save writes back.
        EXPECT_TRUE(store->hasChanges());
        store->save();
        EXPECT_FALSE(store->hasChanges());
        // typeof shows how the value is held in the file, so text that was planted above has to be
        // gone after the save.
        const QByteArray type = QByteArray("SELECT typeof(") + c.column + ") FROM Note";
        SqliteStatement row = observer.prepare(type.constData());
        ASSERT_EQ(row.step(), SqliteStatement::StepResult::row);
        EXPECT_NE(row.text(0), QStringLiteral("text"));
        // Ends the read before the table is dropped; SQLite refuses DROP TABLE while a statement
        // on the same connection is still reading.
        row = SqliteStatement();
        store.reset();
        ASSERT_TRUE(observer.execute("DROP TABLE Note"));
        // Brings back the constraints too, where dropConstraints had removed them, and gives the
        // next case an empty table.
        ASSERT_TRUE(observer.execute(NoteTable::createSql().constData()));
    }

    // A row whose id is unreadable keeps its note, under a new id of its own.
    store = reopened();
    store->create(makeNote(QStringLiteral("one")));
    store->create(makeNote(QStringLiteral("two")));
    // Both rows get the same unreadable id, yet each note has to come back under an id of its own;
    // a common new id would leave one entry in the index.
    ASSERT_TRUE(observer.execute("UPDATE Note SET id = 'broken'"));
    store = reopened();
    ASSERT_EQ(store->notes().size(), 2);
    EXPECT_EQ(store->index().size(), 2);
    EXPECT_NE(store->notes()[0]->id(), store->notes()[1]->id());
}

TEST_F(StoreOnFile, RowsSharingAnIdOrHavingNoneEachKeepTheirNote)
{
    struct Case {
        const char *name;
        const char *damage;
        // True where the damage touches the copy's row alone and the original still has its id.
        // False where both rows lose theirs.
        bool olderKeepsItsID;
    };
    // Lower case is another spelling of the same id, so it must count as a duplicate although the
    // two texts differ.
    const Case cases[] = {
        {"the same id in small letters", "UPDATE Note SET id = lower(?1) WHERE plainText = 'copy'", true},
        {"a copy of the id", "UPDATE Note SET id = ?1 WHERE plainText = 'copy'", true},
        {"no id at all", "UPDATE Note SET id = NULL", false},
        {"the all-zero id", "UPDATE Note SET id = '00000000-0000-0000-0000-000000000000'", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store = reopened();
        const auto original = store->create(makeNote(QStringLiteral("original")));
        const auto copy = store->create(makeNote(QStringLiteral("copy")));
        // Sync values set on the copy, as if they had come along with a copied row. The checks
        // below look at what becomes of them once the copy gets a new id.
        copy->setCloudSystemFields(QByteArray("fields of the original's record"));
        copy->setCloudUploadedModifiedAt(copy->modifiedAt());
        copy->setRemindersListID(QStringLiteral("list of the original"));
        copy->setRemindersSyncEnabled(true);
        store->save();
        const QUuid originalID = original->id();
        dropConstraints(observer);
        SqliteStatement damage = observer.prepare(c.damage);
        // Only the first two statements have a parameter to bind.
        if (QByteArray(c.damage).contains("?1"))
            damage.bind(1, uuidText(originalID));
        ASSERT_TRUE(damage.run()) << observer.errorMessage().toStdString();

        store = reopened();
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(store->notes().size(), 2) << "every row is on screen";
        EXPECT_EQ(store->index().size(), 2);
        QStringList texts;
        for (const auto &note : store->notes())
            texts.append(note->plainText());
        texts.sort();
        EXPECT_EQ(texts, QStringList({QStringLiteral("copy"), QStringLiteral("original")}));
        // The copy is found by its text, since its id is no longer the one it was created with.
        const auto renamed
            = store->notes()[0]->plainText() == QLatin1String("copy") ? store->notes()[0] : store->notes()[1];
        // Where both notes get new ids the test says nothing about the reminders flag.
        if (c.olderKeepsItsID) {
            ASSERT_TRUE(store->note(originalID));
            EXPECT_EQ(store->note(originalID)->plainText(), QStringLiteral("original"));
            EXPECT_FALSE(renamed->remindersSyncEnabled()) << "the original's task list stays the original's";
        }
        EXPECT_FALSE(renamed->cloudSystemFields()) << "a new id has no record on the server yet";
        EXPECT_FALSE(renamed->cloudUploadedModifiedAt());

        // The new ids are what the next save writes back, so they stay the same.
        store->save();
        // upper() makes two spellings of one id count once, so 2 means that two different ids were
        // written.
        EXPECT_EQ(observer.queryInteger("SELECT count(DISTINCT upper(id)) FROM Note"), 2);
        const QUuid renamedID = renamed->id();
        store = reopened();
        // Finding the copy under the same id after another reopening shows that the new id was
        // stored and not made up again on each load.
        EXPECT_EQ(store->note(renamedID)->plainText(), QStringLiteral("copy"));
        store.reset();
        ASSERT_TRUE(observer.execute("DROP TABLE Note"));
        ASSERT_TRUE(observer.execute(NoteTable::createSql().constData()));
    }
}
