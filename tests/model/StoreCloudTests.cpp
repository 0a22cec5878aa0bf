/*
 * Checks the store's side of cloud sync: which notes are due for upload, and what a received
 * snapshot does when it is applied to a note or inserted as a new one. A snapshot carries the
 * synced values, while the confirmed upload time and the system fields stay on the note beside
 * them. The confirmed time is compared with the modification time to decide whether a note goes
 * up, so applying a snapshot must set it or the note would be sent straight back. Event recorders
 * are attached after any setup, so they hold only what the tested call published.
 */
#include "StoreTestSupport.h"
#include "model/ConflictResolver.h"
#include "model/NoteSnapshot.h"

#include <gtest/gtest.h>

namespace {

// Fills the snapshot by position, so the order must follow the members of NoteSnapshot. Several
// neighbours share a type, and swapping two times would still compile. It serves both to prepare
// input and to compare a note with what was received.
NoteSnapshot snapshotOf(const Note &note)
{
    return {note.id(), note.documentData(), note.colorRaw(), note.opacity(), note.createdAt(),
        note.modifiedAt(), note.deletedAt(), note.conflictOfNoteID()};
}

using Kind = StoreEvent::Kind;

} // namespace

TEST(ConflictResolverDates, MatchWhenBothAbsentOrLessThanTwoMillisecondsApart)
{
    struct Case {
        std::optional<Timestamp> a;
        std::optional<Timestamp> b;
        bool match;
    };
    // The limit is exclusive and works in both directions: 0.0019 s apart matches, 0.002 s does
    // not. An absent time never equals time zero. The last row uses a present-day magnitude, where
    // doubles are about 0.24 microseconds apart, so a 1 ms difference is still well resolved.
    const Case cases[] = {
        {std::nullopt, std::nullopt, true},
        {Timestamp(0), std::nullopt, false},
        {std::nullopt, Timestamp(0), false},
        {Timestamp(0), Timestamp(0.0019), true},
        {Timestamp(0.0019), Timestamp(0), true},
        {Timestamp(0), Timestamp(0.002), false},
        {Timestamp(0), Timestamp(-0.002), false},
        {Timestamp(1700000000.5), Timestamp(1700000000.501), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ConflictResolver::datesMatch(c.a, c.b), c.match)
            << (c.a ? c.a->seconds : -1) << " / " << (c.b ? c.b->seconds : -1);
}

TEST(NoteSnapshotValue, DecodesItsDocumentAndNeverFails)
{
    NoteSnapshot snapshot;
    snapshot.documentData = documentWithText(QStringLiteral("Hi")).encodedData();
    EXPECT_EQ(snapshot.decodedDocument().plainText(), QStringLiteral("Hi"));
    // Covers no bytes, bytes that are not JSON, and valid JSON whose "v" is not a number. Each
    // gives an empty document, so callers need no error path.
    for (const QByteArray &bad : {QByteArray(), QByteArray("not json"), QByteArray(R"({"v":"one"})")}) {
        snapshot.documentData = bad;
        EXPECT_EQ(snapshot.decodedDocument(), (NoteDocument {1, {}})) << bad.constData();
    }
}

TEST(StoreCloudUpload, NeedsUploadFollowsTheConfirmedVersion)
{
    struct Case {
        const char *name;
        QString text;
        bool trashed;
        // Seconds from the confirmed time to the modification time. A negative value puts the
        // confirmation after the modification, and nullopt means no version was ever confirmed.
        std::optional<double> uploadedBeforeModified;
        bool needsUpload;
    };
    // Any gap beyond the tolerance makes an upload due, whichever time is later. Blank text holds
    // a note back only while it is live and was never confirmed; once a version was confirmed,
    // emptying the note is a change that has to go up.
    const Case cases[] = {
        {"confirmed 1 ms before", QStringLiteral("x"), false, 0.001, false},
        {"confirmed 2.5 ms before", QStringLiteral("x"), false, 0.0025, true},
        {"confirmed 2.5 ms after", QStringLiteral("x"), false, -0.0025, true},
        {"confirmed blank", QString(), false, 0.0025, true},
        {"never confirmed, blank and live", QStringLiteral(" \n"), false, std::nullopt, false},
        {"never confirmed, with text", QStringLiteral("x"), false, std::nullopt, true},
        {"never confirmed, blank and trashed", QString(), true, std::nullopt, true},
    };
    auto store = openInMemoryStore();
    for (const Case &c : cases) {
        NoteAttributes a;
        a.id = QUuid::createUuid();
        a.plainText = c.text;
        a.modifiedAt = storeTestTime;
        if (c.trashed)
            a.deletedAt = storeTestTime;
        if (c.uploadedBeforeModified)
            a.cloudUploadedModifiedAt = storeTestTime.addingSeconds(-*c.uploadedBeforeModified);
        // The note is never added to the store, so the answer depends on its own attributes alone.
        EXPECT_EQ(store->needsUpload(Note(a)), c.needsUpload) << c.name;
    }
}

TEST(StoreCloudUpload, NotesNeedingUploadListsLiveBeforeTrashedAndResetForgetsTheServer)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.store"));
    auto store = NoteStore::open(path);
    ASSERT_NE(store, nullptr);
    const auto trashed = store->create(makeNote(QStringLiteral("trashed"), storeTestTime.addingSeconds(5)));
    store->trash(*trashed, ChangeOrigin::app, storeTestTime.addingSeconds(6));
    const auto older = store->create(makeNote(QStringLiteral("older"), storeTestTime));
    const auto synced = store->create(makeNote(QStringLiteral("synced"), storeTestTime.addingSeconds(1)));
    // With the confirmed time equal to the modification time this note is not due, and it must be
    // missing from the list below.
    synced->setCloudUploadedModifiedAt(synced->modifiedAt());
    synced->setCloudSystemFields(QByteArray("fields"));
    const auto newer = store->create(makeNote(QStringLiteral("newer"), storeTestTime.addingSeconds(2)));
    store->create(makeNote(QString()));

    // The trashed note comes last although its times are the latest, so life is sorted before
    // time; among the live notes the newer one leads.
    EXPECT_EQ(store->notesNeedingUpload(), (NoteStore::NoteList {newer, older, trashed}));

    // Gives the trashed note cloud state too, so the reset has something to clear in both lists.
    trashed->setCloudSystemFields(QByteArray("x"));
    trashed->setCloudUploadedModifiedAt(trashed->modifiedAt());
    store->save();
    EventRecorder recorder(*store);
    store->resetCloudState();
    EXPECT_TRUE(recorder.seen.isEmpty());
    // The reset saves its own work and publishes nothing.
    EXPECT_FALSE(store->hasChanges());
    // Closes the store so that the checks below read what reached the file, not the objects still
    // in memory.
    store.reset();

    store = NoteStore::open(path);
    for (const auto *list : {&store->notes(), &store->deletedNotes()}) {
        for (const auto &note : *list) {
            EXPECT_EQ(note->cloudSystemFields(), std::nullopt);
            EXPECT_EQ(note->cloudUploadedModifiedAt(), std::nullopt);
        }
    }
    // Five notes were created. The synced one is due again now that its confirmation is gone, and
    // the blank live one still stays behind.
    EXPECT_EQ(store->notesNeedingUpload().size(), 5 - 1) << "all but the blank live note";
}

TEST(StoreCloudApply, PublishesByLifeAndContentChange)
{
    enum class Change { none, document, color, opacity, datesOnly };
    struct Case {
        bool liveBefore;
        bool liveNow;
        Change change;
        std::optional<Kind> event;
    };
    // Crossing between live and trashed decides the event by itself, even when the content changed
    // as well. Without a crossing, a change of document, color or opacity gives a content event,
    // for trashed notes too.
    const Case cases[] = {
        {true, true, Change::document, Kind::content},
        {true, true, Change::color, Kind::content},
        {true, true, Change::opacity, Kind::content},
        {true, true, Change::none, std::nullopt},
        {true, true, Change::datesOnly, std::nullopt},
        {false, true, Change::none, Kind::restored},
        {false, true, Change::document, Kind::restored},
        {true, false, Change::none, Kind::trashed},
        {true, false, Change::document, Kind::trashed},
        {false, false, Change::color, Kind::content},
        {false, false, Change::none, std::nullopt},
        {false, false, Change::datesOnly, std::nullopt},
    };
    auto store = openInMemoryStore();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.liveBefore << c.liveNow << int(c.change));
        const auto note = store->create(makeNote(QStringLiteral("Before")));
        note->setOpacity(0.5);
        note->setCloudSystemFields(QByteArray("old fields"));
        if (!c.liveBefore)
            store->trash(*note, ChangeOrigin::app, storeTestTime.addingSeconds(1));
        // The setters above only mark the note as changed. Saving here means the later check for
        // pending changes speaks of the applied snapshot alone.
        store->save();

        NoteSnapshot snapshot = snapshotOf(*note);
        // The modification time moves in every row, so the rows without an event also show that a
        // newer time alone publishes nothing.
        snapshot.modifiedAt = storeTestTime.addingSeconds(100);
        // A note that was already trashed locally at +1 s receives +50 s, so the rows that stay
        // trashed also change the deletion time without an event.
        snapshot.deletedAt
            = c.liveNow ? std::nullopt : std::optional(storeTestTime.addingSeconds(c.liveBefore ? 100 : 50));
        switch (c.change) {
        case Change::document:
            snapshot.documentData = documentWithText(QStringLiteral("After")).encodedData();
            break;
        case Change::color:
            // Applying keeps this unknown name as received, unlike inserting, which stores
            // "yellow" in its place.
            snapshot.colorRaw = QStringLiteral("teal");
            break;
        case Change::opacity:
            // A difference of 0.0002 counts as a content change; the next test shows that 0.00005
            // does not.
            snapshot.opacity = 0.5002;
            break;
        case Change::datesOnly:
            snapshot.createdAt = storeTestTime.addingSeconds(-100);
            snapshot.conflictOfNoteID = QUuid::createUuid();
            break;
        case Change::none:
            break;
        }
        EventRecorder recorder(*store);
        store->applySnapshot(snapshot, *note, std::nullopt);

        const QList<StoreEvent> expected = c.event
            ? QList<StoreEvent> {{note->id(), *c.event, ChangeOrigin::cloud}}
            : QList<StoreEvent> {};
        EXPECT_EQ(recorder.events(), expected);
        // Dates and the conflict id must be written even in the rows that publish nothing.
        EXPECT_EQ(snapshotOf(*note), snapshot);
        EXPECT_EQ(note->plainText(), snapshot.decodedDocument().plainText());
        EXPECT_EQ(note->cloudUploadedModifiedAt(), snapshot.modifiedAt);
        // Passing nullopt for the system fields keeps the ones the note already has.
        EXPECT_EQ(note->cloudSystemFields(), QByteArray("old fields"));
        EXPECT_FALSE(store->needsUpload(*note));
        EXPECT_FALSE(store->hasChanges());
        // The list compares shared pointers, so this also shows that the same note object moved
        // between the lists and was not replaced by a copy.
        EXPECT_EQ(store->deletedNotes().contains(note), !c.liveNow);
    }
}

TEST(StoreCloudApply, SmallOpacityDriftIsWrittenSilentlyAndSystemFieldsReplaceWhenGiven)
{
    auto store = openInMemoryStore();
    const auto note = store->create(makeNote(QStringLiteral("x")));
    note->setOpacity(0.5);
    store->save();
    EventRecorder recorder(*store);

    NoteSnapshot snapshot = snapshotOf(*note);
    snapshot.opacity = 0.50005;
    store->applySnapshot(snapshot, *note, QByteArray("new fields"));
    EXPECT_EQ(note->opacity(), 0.50005);
    EXPECT_EQ(note->cloudSystemFields(), QByteArray("new fields"));
    EXPECT_TRUE(recorder.seen.isEmpty());

    // Bytes that do not decode are kept as they came, with no text.
    snapshot.documentData = QByteArray("{broken");
    // Only the document bytes differ from the state just applied, so the single event expected
    // below comes from them.
    store->applySnapshot(snapshot, *note, std::nullopt);
    EXPECT_EQ(note->documentData(), QByteArray("{broken"));
    EXPECT_EQ(note->plainText(), QString());
    EXPECT_EQ(recorder.events(), (QList<StoreEvent> {{note->id(), Kind::content, ChangeOrigin::cloud}}));
}

TEST(StoreCloudInsert, CreatesTheNoteAsReceived)
{
    auto store = openInMemoryStore();
    EventRecorder recorder(*store);
    // Same document, but not in the bytes this system would write: kept as received.
    const QByteArray foreignBytes = R"({"b":[],  "v":1})";
    NoteSnapshot copy {QUuid::createUuid(), foreignBytes, QStringLiteral("teal"), 0.7, storeTestTime,
        storeTestTime.addingSeconds(5), storeTestTime.addingSeconds(6), QUuid::createUuid()};

    // The last argument decides whether the snapshot's modification time is recorded as confirmed.
    // With false the note stays unconfirmed and is therefore due for upload.
    const auto note = store->insertSnapshot(copy, std::nullopt, false);

    ASSERT_TRUE(note);
    EXPECT_EQ(recorder.seen.size(), 1);
    // A note that arrives already trashed is announced as created, not as trashed.
    EXPECT_EQ(recorder.seen[0].event, (StoreEvent {copy.id, Kind::created, ChangeOrigin::cloud}));
    // These flags show that the note could already be found by its id and among the trashed notes
    // when the event was recorded.
    EXPECT_TRUE(recorder.seen[0].foundByID && recorder.seen[0].inDeletedNotes);
    NoteSnapshot stored = copy;
    stored.colorRaw = QStringLiteral("yellow");
    EXPECT_EQ(snapshotOf(*note), stored);
    EXPECT_EQ(note->cloudUploadedModifiedAt(), std::nullopt);
    EXPECT_EQ(note->cloudSystemFields(), std::nullopt);
    // The copy has no text, yet it is due because it is trashed; a blank live note would be held
    // back.
    EXPECT_TRUE(store->needsUpload(*note)) << "a kept conflict copy goes up as a new record";
    EXPECT_FALSE(store->hasChanges());

    NoteSnapshot fetched = copy;
    fetched.id = QUuid::createUuid();
    fetched.documentData = documentWithText(QStringLiteral("Fetched")).encodedData();
    fetched.deletedAt.reset();
    const auto live = store->insertSnapshot(fetched, QByteArray("fields"), true);
    EXPECT_EQ(live->plainText(), QStringLiteral("Fetched"));
    EXPECT_EQ(live->cloudUploadedModifiedAt(), fetched.modifiedAt);
    EXPECT_EQ(live->cloudSystemFields(), QByteArray("fields"));
    EXPECT_FALSE(store->needsUpload(*live));
    // The first copy went to the trashed notes, so the live list holds only the second one.
    EXPECT_EQ(store->notes(), (NoteStore::NoteList {live}));
}
