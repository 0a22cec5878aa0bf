/*
 * Drives a NoteStore through its public calls and checks what it saves, announces, lists and
 * finds. Tests on StoreOnFile work on a database file with a second connection beside it, so they
 * can tell what was really committed and can plant triggers that make a write fail; the others use
 * an in-memory store. The usual path is to create notes, attach an EventRecorder or signal spy,
 * act, then compare events, lists and saved values. Recorders are attached after the setup, since
 * a handler hears only events published after it was added. Times are handed in as offsets from
 * storeTestTime rather than read from the clock.
 */
#include "StoreTestSupport.h"
#include "model/SqliteDatabase.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Thirty days in seconds, 30 * 86400 = 2592000, the unit addingSeconds works in.
constexpr double thirtyDays = 2592000.0;

} // namespace

// Each case readies a note and then asks for something that is already so. Afterwards four things
// must hold: no event, equal attributes, nothing pending, and no commit seen from the second
// connection.
TEST_F(StoreOnFile, OperationsThatChangeNothingNeitherSaveNorPublish)
{
    struct Case {
        const char *name;
        std::function<void(NoteStore &, Note &)> prepare;
        std::function<void(NoteStore &, Note &)> act;
    };
    // Differs from the creation time, so a stray stamp on modifiedAt would show in the attribute
    // comparison.
    const Timestamp later = storeTestTime.addingSeconds(60);
    // In the too-young case the note is trashed at storeTestTime and purged 60 seconds later, far
    // below the limit of 2592000, so the returned list of ids is empty.
    const Case cases[] = {
        {"same document", {},
            [&](NoteStore &s, Note &n) {
                // Decoding the note's own bytes gives an equal but separate document, so sameness
                // has to be judged by content and not by identity.
                s.updateDocument(NoteDocument::decode(n.documentData()), n, ChangeOrigin::editor, later);
            }},
        {"same colour", {},
            [&](NoteStore &s, Note &n) { s.setColor(NoteColor::blue, n, ChangeOrigin::app, later); }},
        {"trash a trashed note", [](NoteStore &s, Note &n) { s.trash(n, ChangeOrigin::app, storeTestTime); },
            [&](NoteStore &s, Note &n) { s.trash(n, ChangeOrigin::app, later); }},
        {"restore a live note", {}, [&](NoteStore &s, Note &n) { s.restore(n, ChangeOrigin::app, later); }},
        {"purge trash too young", [](NoteStore &s, Note &n) { s.trash(n, ChangeOrigin::app, storeTestTime); },
            [&](NoteStore &s, Note &) { EXPECT_TRUE(s.purgeTrash(later, thirtyDays).isEmpty()); }},
        {"edit a purged record", [](NoteStore &s, Note &n) { s.purge(n, ChangeOrigin::app); },
            [&](NoteStore &s, Note &n) {
                // The caller still holds the record after prepare has purged it. None of these
                // three calls may change it, bring it back or publish anything.
                s.updateDocument(documentWithText(QStringLiteral("ghost")), n, ChangeOrigin::editor, later);
                s.trash(n, ChangeOrigin::app, later);
                s.purge(n, ChangeOrigin::app);
            }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Blue is the colour that the same-colour case sets again. The cases share one store, so
        // notes of earlier cases are still in it.
        const auto note = store->create(makeNote(QStringLiteral("Text"), storeTestTime, NoteColor::blue));
        // An empty prepare is written as {} above; calling an empty std::function would throw.
        if (c.prepare)
            c.prepare(*store, *note);
        // The attributes, the recorder and the commit mark all come after prepare, whose own
        // events and commits would otherwise be counted against the operation under test.
        const NoteAttributes before = note->attributes();
        EventRecorder recorder(*store);
        const qint64 mark = commitMark();

        c.act(*store, *note);
        EXPECT_TRUE(recorder.seen.isEmpty());
        EXPECT_EQ(note->attributes(), before);
        EXPECT_FALSE(store->hasChanges());
        EXPECT_EQ(commitMark(), mark) << "nothing was committed";
    }
}

// A list handed to create is one unit: every row is in the file before the first of its events
// goes out.
TEST_F(StoreOnFile, NotesCreatedTogetherAreSavedInOneCommitBeforeTheirEvents)
{
    QList<QUuid> heard;
    QObject context;
    store->observe(&context, [&](const StoreEvent &event) {
        EXPECT_EQ(event.kind, StoreEvent::Kind::created);
        // This query runs on the second connection, which sees committed rows only. A count of 3
        // at the first event therefore shows that the commit was already over.
        EXPECT_EQ(observer.queryInteger("SELECT count(*) FROM Note"), 3)
            << "all saved before the first event";
        EXPECT_TRUE(store->note(event.noteID)) << "listed by the time its event is heard";
        heard.append(event.noteID);
    });
    const QList<std::shared_ptr<Note>> notes = {
        makeNote(QStringLiteral("one")), makeNote(QStringLiteral("two")), makeNote(QStringLiteral("three"))};
    store->create(notes);
    // Events follow the order of the list that was passed in.
    EXPECT_EQ(heard, QList<QUuid>({notes[0]->id(), notes[1]->id(), notes[2]->id()}));
    EXPECT_EQ(store->notes().size(), 3);
}

// Takes one note through create, edit, recolour, trash and restore, with a later time for each
// step, and checks the stamps, the event kinds and origins, and finally the file itself.
TEST_F(StoreOnFile, EachChangeIsSavedBeforeItsEventIsPublished)
{
    QList<StoreEvent> events;
    QList<bool> savedWhenHeard;
    QObject context;
    store->observe(&context, [&](const StoreEvent &event) {
        events.append(event);
        // If hasChanges() is false while the event is being handled, the save is already done. The
        // answers are collected here and judged together at the end.
        savedWhenHeard.append(!store->hasChanges());
    });
    const auto note = store->create(makeNote(QStringLiteral("Draft")));
    const Timestamp t1 = storeTestTime.addingSeconds(1);
    store->updateDocument(documentWithText(QStringLiteral("Final")), *note, ChangeOrigin::editor, t1);
    EXPECT_EQ(note->plainText(), QStringLiteral("Final"));
    EXPECT_EQ(note->modifiedAt(), t1);
    // Recolouring is announced as content, the same kind as an edit; in the expected list the two
    // differ by origin alone.
    store->setColor(NoteColor::green, *note, ChangeOrigin::app, storeTestTime.addingSeconds(2));
    store->trash(*note, ChangeOrigin::app, storeTestTime.addingSeconds(3));
    // Trashing stamps deletedAt and modifiedAt with the same moment, here 3 seconds past the
    // start.
    EXPECT_EQ(note->deletedAt(), storeTestTime.addingSeconds(3));
    EXPECT_EQ(note->modifiedAt(), storeTestTime.addingSeconds(3));
    // Set on the note directly and not through the store, so no event for it appears in the
    // expected list. The restore that follows has to clear it.
    note->setConflictOfNoteID(QUuid::createUuid());
    store->restore(*note, ChangeOrigin::app, storeTestTime.addingSeconds(4));
    EXPECT_EQ(note->conflictOfNoteID(), std::nullopt) << "a restored conflict copy becomes an ordinary note";
    EXPECT_EQ(note->modifiedAt(), storeTestTime.addingSeconds(4));

    using K = StoreEvent::Kind;
    const QList<StoreEvent> expected = {
        {note->id(), K::created, ChangeOrigin::app},
        {note->id(), K::content, ChangeOrigin::editor},
        {note->id(), K::content, ChangeOrigin::app},
        {note->id(), K::trashed, ChangeOrigin::app},
        {note->id(), K::restored, ChangeOrigin::app},
    };
    EXPECT_EQ(events, expected);
    EXPECT_FALSE(savedWhenHeard.contains(false));

    // reopened() closes the current store first. The note is held by a shared pointer and outlives
    // it, so it can be compared with what is read back from the file.
    const auto again = reopened();
    ASSERT_TRUE(again->note(note->id()));
    EXPECT_EQ(again->note(note->id())->attributes(), note->attributes());
}

// The stored name decides whether setColor has work to do: a note holding the unrecognised name
// teal is rewritten to yellow and publishes one content event.
TEST(NoteStoreLifecycle, SettingYellowOnAnUnknownColourNameIsAChange)
{
    auto store = openInMemoryStore();
    const auto note = store->create(makeNote(QStringLiteral("x")));
    note->setColorRaw(QStringLiteral("teal"));
    // Writes the raw name first, so that setColor starts from a saved note.
    store->save();
    EventRecorder recorder(*store);
    store->setColor(NoteColor::yellow, *note, ChangeOrigin::app, storeTestTime.addingSeconds(1));
    EXPECT_EQ(note->colorRaw(), QStringLiteral("yellow"));
    EXPECT_EQ(
        recorder.events(), (QList<StoreEvent> {{note->id(), StoreEvent::Kind::content, ChangeOrigin::app}}));
}

// A note of nothing but whitespace is not kept in the trash. It goes at once, and the single event
// is purged instead of trashed, still carrying the origin the caller gave.
TEST(NoteStoreLifecycle, TrashingABlankNotePurgesItWithTheGivenOrigin)
{
    auto store = openInMemoryStore();
    const auto blank = store->create(makeNote(QStringLiteral(" \n\t")));
    EventRecorder recorder(*store);
    QSignalSpy deletedChanged(store.get(), &NoteStore::deletedNotesChanged);

    store->trash(*blank, ChangeOrigin::cloud, storeTestTime);

    ASSERT_EQ(recorder.seen.size(), 1);
    EXPECT_EQ(
        recorder.seen[0].event, (StoreEvent {blank->id(), StoreEvent::Kind::purged, ChangeOrigin::cloud}));
    // The note has left the index before the observers are called.
    EXPECT_FALSE(recorder.seen[0].foundByID);
    EXPECT_TRUE(store->notes().isEmpty());
    EXPECT_TRUE(store->deletedNotes().isEmpty());
    EXPECT_EQ(deletedChanged.count(), 0) << "it never entered Recently Deleted";
    // Whoever still holds the record can read it.
    EXPECT_EQ(blank->plainText(), QStringLiteral(" \n\t"));
    // The removal does not mark the record itself as trashed.
    EXPECT_FALSE(blank->isDeleted());
}

// The recorder keeps what the lookups gave at the moment of each event, so this holds only if
// lists and index are updated before observers are called. The entries are created, trashed and
// purged, in that order.
TEST(NoteStoreLifecycle, ObserversOfCreatedFindTheNoteAndOfPurgedDoNot)
{
    auto store = openInMemoryStore();
    EventRecorder recorder(*store);
    const auto note = store->create(makeNote(QStringLiteral("Hello")));
    store->trash(*note, ChangeOrigin::app, storeTestTime);
    store->purge(*note, ChangeOrigin::app);

    ASSERT_EQ(recorder.seen.size(), 3);
    EXPECT_TRUE(recorder.seen[0].foundByID && recorder.seen[0].inNotes);
    EXPECT_TRUE(recorder.seen[1].foundByID && recorder.seen[1].inDeletedNotes && !recorder.seen[1].inNotes);
    EXPECT_FALSE(recorder.seen[2].foundByID || recorder.seen[2].inDeletedNotes);
}

// purgeTrash measures age from deletedAt to the given now, removes what has reached the limit and
// returns the ids it removed.
TEST(NoteStoreLifecycle, PurgeTrashTakesNotesAtLeastThirtyDaysOld)
{
    auto store = openInMemoryStore();
    const Timestamp now = storeTestTime;
    struct Case {
        const char *text;
        double age;
        bool purged;
    };
    // The limit itself counts as old enough: 2591999.5 seconds stays, while 2592000 and 2592000.5
    // go. An age of -10 puts the trash time ten seconds after now, and such a note stays.
    const Case cases[] = {
        {"just too young", thirtyDays - 0.5, false},
        {"just old enough", thirtyDays + 0.5, true},
        {"exactly thirty days", thirtyDays, true},
        {"trashed in the future", -10, false},
        {"ancient", thirtyDays * 10, true},
    };
    QHash<QUuid, const Case *> byID;
    for (const Case &c : cases) {
        const auto note = store->create(makeNote(QString::fromLatin1(c.text)));
        // Turns the age into a trash time: 2592000.5 lies that many seconds before now, and -10
        // becomes ten seconds after it.
        store->trash(*note, ChangeOrigin::app, now.addingSeconds(-c.age));
        // Points into the local array, which outlives the hash, so the checks can get from an id
        // back to its case.
        byID.insert(note->id(), &c);
    }
    // Attached only now, so that the creating and trashing above are not in the record.
    EventRecorder recorder(*store);

    const QList<QUuid> purged = store->purgeTrash(now, thirtyDays);

    QList<QUuid> expected;
    for (const auto &note : store->deletedNotes())
        EXPECT_FALSE(byID[note->id()]->purged) << byID[note->id()]->text;
    for (const Case &c : cases) {
        // Looks the hash up by value; every case has its own address, so just one id fits.
        if (c.purged)
            expected.append(byID.key(&c));
    }
    // Most recently trashed first: the youngest of the old ones leads.
    std::sort(expected.begin(), expected.end(),
        [&](const QUuid &a, const QUuid &b) { return byID[a]->age < byID[b]->age; });
    // Sorted by age the cases are exactly thirty days, just old enough and ancient, at 2592000,
    // 2592000.5 and 25920000 seconds. The events must follow the same order as the returned ids.
    EXPECT_EQ(purged, expected);
    QList<StoreEvent> events;
    for (const QUuid &id : expected)
        events.append({id, StoreEvent::Kind::purged, ChangeOrigin::app});
    EXPECT_EQ(recorder.events(), events);
    // Three of the five go, which leaves the one that is too young and the one trashed in the
    // future.
    EXPECT_EQ(store->deletedNotes().size(), 2);
}

TEST(NoteStoreLifecycle, SearchIgnoresCaseAccentsAndTrash)
{
    auto store = openInMemoryStore();
    // The times fall from note to note, so the expected results also show that matches come latest
    // first.
    const auto milk = store->create(makeNote(QStringLiteral("Buy Milk"), storeTestTime.addingSeconds(3)));
    const auto loud = store->create(makeNote(QStringLiteral("MILK!"), storeTestTime.addingSeconds(2)));
    const auto creme
        = store->create(makeNote(QStringLiteral("Crème brûlée"), storeTestTime.addingSeconds(1)));
    const auto trashed = store->create(makeNote(QStringLiteral("old milk")));
    store->trash(*trashed, ChangeOrigin::app, storeTestTime);

    // A query of blanks alone filters nothing and gives the whole live list.
    EXPECT_EQ(store->search(QStringLiteral(" \n\t ")), store->notes());
    // Blanks around the query are dropped and case is ignored, so both live milk notes match. The
    // trashed one contains the word as well but is left out.
    EXPECT_EQ(store->search(QStringLiteral("  milk ")), (NoteStore::NoteList {milk, loud}));
    // Accents are ignored on both sides: the plain query finds the accented text, and so does the
    // accented one below.
    EXPECT_EQ(store->search(QStringLiteral("CREME BRULEE")), (NoteStore::NoteList {creme}));
    EXPECT_EQ(store->search(QStringLiteral("brûlée")), (NoteStore::NoteList {creme}));
    EXPECT_TRUE(store->search(QStringLiteral("%")).isEmpty()) << "no pattern syntax";

    // Full case folding; and a note is found by its text of the moment.
    const auto street = store->create(makeNote(QStringLiteral("Hauptstraße 5")));
    // Case folding turns ß into ss, which is how STRASSE meets Hauptstraße. Lower-casing alone
    // would keep the ß and miss it.
    EXPECT_EQ(store->search(QStringLiteral("STRASSE")), (NoteStore::NoteList {street}));
    store->updateDocument(documentWithText(QStringLiteral("Ringweg 2")), *street, ChangeOrigin::editor,
        storeTestTime.addingSeconds(9));
    // The edit replaced the text, so the old word must stop matching at once and the new one must
    // start to.
    EXPECT_TRUE(store->search(QStringLiteral("strasse")).isEmpty());
    EXPECT_EQ(store->search(QStringLiteral("ringweg")), (NoteStore::NoteList {street}));
}

TEST_F(StoreOnFile, ListsKeepLoadOrderForEqualTimesAndTheIndexKeepsTheFirstOfAnID)
{
    const QUuid shared = QUuid::createUuid();
    NoteAttributes first;
    first.id = shared;
    first.plainText = QStringLiteral("first");
    first.modifiedAt = storeTestTime;
    // The second record keeps the shared id and the third gets its own, while all three keep one
    // modifiedAt. Time cannot settle their order, so only the order of joining is left.
    NoteAttributes second = first;
    second.plainText = QStringLiteral("second");
    NoteAttributes third = first;
    third.id = QUuid::createUuid();
    third.plainText = QStringLiteral("third");
    // insert leaves the records pending, and the save after the loop writes them.
    for (const NoteAttributes &a : {first, second, third})
        store->insert(std::make_shared<Note>(a));
    store->save();

    const auto again = reopened();
    QStringList order;
    for (const auto &note : again->notes())
        order.append(note->plainText());
    EXPECT_EQ(order.join(u','), QStringLiteral("first,second,third"));
    // Both records with the shared id stay in the list, but a lookup by that id gives the one that
    // came first.
    EXPECT_EQ(again->note(shared)->plainText(), QStringLiteral("first"));
}

TEST(NoteStoreLifecycle, ListsNotifyOnlyWhenTheirContentsChange)
{
    auto store = openInMemoryStore();
    const auto older = store->create(makeNote(QStringLiteral("older"), storeTestTime));
    const auto newer = store->create(makeNote(QStringLiteral("newer"), storeTestTime.addingSeconds(10)));
    ASSERT_EQ(store->notes(), (NoteStore::NoteList {newer, older}));
    QSignalSpy notesChanged(store.get(), &NoteStore::notesChanged);
    QSignalSpy deletedChanged(store.get(), &NoteStore::deletedNotesChanged);

    // The newer note already leads, so moving its time from 10 to 20 seconds leaves the order
    // alone and no signal is sent.
    store->setColor(NoteColor::pink, *newer, ChangeOrigin::app, storeTestTime.addingSeconds(20));
    EXPECT_EQ(notesChanged.count(), 0);
    // At 30 seconds the older note passes the other one at 20, so the list really changes and
    // signals once.
    store->setColor(NoteColor::pink, *older, ChangeOrigin::app, storeTestTime.addingSeconds(30));
    EXPECT_EQ(notesChanged.count(), 1);
    EXPECT_EQ(store->notes(), (NoteStore::NoteList {older, newer}));
    EXPECT_EQ(deletedChanged.count(), 0);
}

TEST(NoteStoreLifecycle, ReloadSeesUnsavedInsertsAndRemovals)
{
    auto store = openInMemoryStore();
    const auto kept = store->create(makeNote(QStringLiteral("kept")));
    const auto added = makeNote(QStringLiteral("added"), storeTestTime.addingSeconds(1));
    store->insert(added);
    // Neither the insert nor this removal has been saved. The reload has to honour both instead of
    // falling back to what the database holds.
    store->remove(*kept);
    EXPECT_TRUE(store->hasChanges());
    store->reload();
    EXPECT_EQ(store->notes(), (NoteStore::NoteList {added}));
    EXPECT_EQ(store->note(kept->id()), nullptr);

    // Put back before the save: the record simply stays.
    store->insert(kept);
    store->save();
    store->reload();
    EXPECT_FALSE(store->hasChanges());
    // The added note is one second later, so it leads although the kept one was created first.
    EXPECT_EQ(store->notes(), (NoteStore::NoteList {added, kept}));
}

TEST(NoteStoreObservers, AreCalledSynchronouslyUntilTheirOwnerDies)
{
    auto store = openInMemoryStore();
    int calls = 0;
    // The object given to observe owns the subscription, and destroying it ends the calls.
    auto owner = std::make_unique<QObject>();
    store->observe(owner.get(), [&calls](const StoreEvent &) { ++calls; });

    // A handler added while an event is delivered does not hear that event.
    QObject context;
    int lateCalls = 0;
    bool added = false;
    // The flag lets this handler add one late observer only; without it the second create would
    // add another.
    store->observe(&context, [&](const StoreEvent &) {
        if (added)
            return;
        added = true;
        store->observe(&context, [&lateCalls](const StoreEvent &) { ++lateCalls; });
    });

    store->create(makeNote(QStringLiteral("one")));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lateCalls, 0);
    owner.reset();
    store->create(makeNote(QStringLiteral("two")));
    // The owner died before the second event, so its count stays at 1, while the late handler now
    // hears its first.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lateCalls, 1);
}

// The default hook takes an id and does nothing, so it can be called before anyone has set one.
TEST(NoteStoreObservers, TheExternalChangeHookDoesNothingUntilSet)
{
    auto store = openInMemoryStore();
    const QUuid id = QUuid::createUuid();
    store->willApplyExternalChange()(id);
    QUuid flushed;
    store->setWillApplyExternalChange([&flushed](const QUuid &noteID) { flushed = noteID; });
    store->willApplyExternalChange()(id);
    EXPECT_EQ(flushed, id);
}

// Runs an insert, an update and a delete, each against a trigger that refuses it. The change has
// to stay pending with one log line to tell of it, and reach the file once the trigger is gone.
TEST_F(StoreOnFile, AFailedSaveKeepsTheChangePendingAndTheNextSaveWritesIt)
{
    struct Case {
        const char *trigger;
        // Returns the note it touched, whose id is looked up again after the reopening.
        std::function<std::shared_ptr<Note>(NoteStore &)> act;
        // What the reopened store must show for the note, once the retry went through.
        std::function<void(NoteStore &, const QUuid &)> check;
    };
    const Case cases[] = {
        {"BEFORE INSERT", [](NoteStore &s) { return s.create(makeNote(QStringLiteral("new note"))); },
            [](NoteStore &s, const QUuid &id) {
                ASSERT_TRUE(s.note(id));
                EXPECT_EQ(s.note(id)->plainText(), QStringLiteral("new note"));
            }},
        {"BEFORE UPDATE",
            [](NoteStore &s) {
                const auto note = s.note(s.notes().first()->id());
                s.updateDocument(documentWithText(QStringLiteral("edited")), *note, ChangeOrigin::editor,
                    storeTestTime.addingSeconds(5));
                return note;
            },
            [](NoteStore &s, const QUuid &id) {
                EXPECT_EQ(s.note(id)->plainText(), QStringLiteral("edited"));
            }},
        {"BEFORE DELETE",
            [](NoteStore &s) {
                // The shared pointer keeps the record alive past the purge, so its id can still be
                // read afterwards.
                const auto note = s.notes().first();
                s.purge(*note, ChangeOrigin::app);
                return note;
            },
            [](NoteStore &s, const QUuid &id) { EXPECT_EQ(s.note(id), nullptr); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.trigger);
        // Every case gets a new store and a new observer on the same file, where rows of earlier
        // cases remain.
        store = reopened();
        observer = SqliteDatabase::open(storePath(), SqliteDatabase::Mode::readWrite);
        // Gives the update and delete cases a row that is already saved.
        store->create(makeNote(QStringLiteral("existing")));
        // RAISE(ABORT) makes the refused statement fail with this message, which the log check
        // below looks for.
        const QByteArray trigger = QByteArray("CREATE TRIGGER refuse ") + c.trigger
            + " ON Note BEGIN SELECT RAISE(ABORT, 'refused by test'); END;";
        ASSERT_TRUE(observer.execute(trigger.constData()));

        StoreLogCapture log;
        EventRecorder recorder(*store);
        const auto note = c.act(*store);
        EXPECT_EQ(recorder.seen.size(), 1) << "the event is published all the same";
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_TRUE(log.messages().first().startsWith(QStringLiteral("Saving notes failed: ")));
        EXPECT_TRUE(log.messages().first().contains(QStringLiteral("refused by test")));
        EXPECT_TRUE(store->hasChanges());

        ASSERT_TRUE(observer.execute("DROP TRIGGER refuse"));
        // An unrelated later change saves the pending one with it.
        const auto other = store->notes().last();
        store->setColor(NoteColor::gray, *other, ChangeOrigin::app, storeTestTime.addingSeconds(9));
        EXPECT_FALSE(store->hasChanges());
        // Still one line: a save that goes through logs nothing here, even with info lines
        // captured.
        EXPECT_EQ(log.messages().size(), 1);

        const QUuid id = note->id();
        store = reopened();
        c.check(*store, id);
    }
}

// The lists and the index are kept up to date change by change; after every change they must
// be exactly what sorting every record afresh gives: latest first, equal times in the order
// the records joined the store, and of records sharing an id the earliest indexed.
TEST(NoteStoreLifecycle, ListsAndIndexMatchAFreshSortAfterEveryChange)
{
    auto store = openInMemoryStore();
    // The seed differs from run to run and is put into the trace, so a failing sequence can be
    // repeated by fixing it here.
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    // The model the store is compared with: live and trashed records alike, in the order they
    // joined, without the purged ones.
    NoteStore::NoteList joined;
    // Keeps the ids of purged records too, so a reused id is not always one that is still taken.
    QList<QUuid> ids;
    // Few distinct times, so that ties are common.
    const auto someTime = [&] { return storeTestTime.addingSeconds(random.bounded(8)); };
    const auto someNote = [&]() -> std::shared_ptr<Note> {
        return joined.isEmpty() ? nullptr : joined[random.bounded(int(joined.size()))];
    };
    const auto join = [&](const std::shared_ptr<Note> &note) {
        joined.removeOne(note);
        joined.append(note);
    };

    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE(testing::Message() << "step " << step);
        const auto note = someNote();
        // With no record yet the bound is 1, which can only give 0, so the step creates one. Cases
        // 1 to 8 may therefore use note without a test.
        switch (random.bounded(note ? 9 : 1)) {
        case 0: {
            // Now and then a second record with an id that is already taken.
            const QUuid id = !ids.isEmpty() && random.bounded(4) == 0 ? ids[random.bounded(int(ids.size()))]
                                                                      : QUuid::createUuid();
            ids.append(id);
            // The text is never blank. Trashing a blank note purges it, and case 2 would then
            // leave it in the model but not in the store.
            const auto added = std::make_shared<Note>(
                id, documentWithText(QStringLiteral("n%1").arg(step)), NoteColor::yellow, 1.0, someTime());
            join(added);
            store->create(added);
            break;
        }
        case 1:
            // The model needs no update here: it shares the records with the store and reads their
            // times afresh below.
            store->updateDocument(
                documentWithText(QStringLiteral("e%1").arg(step)), *note, ChangeOrigin::editor, someTime());
            break;
        case 2:
            store->trash(*note, ChangeOrigin::app, someTime());
            break;
        case 3:
            store->restore(*note, ChangeOrigin::app, someTime());
            break;
        case 4:
            // The local shared pointer keeps the record alive after the model lets go of it.
            joined.removeOne(note);
            store->purge(*note, ChangeOrigin::app);
            break;
        case 5:
            // Taken out and put back before a reload: it joins the store anew.
            store->remove(*note);
            store->insert(note);
            join(note);
            store->reload();
            break;
        case 6:
            // Set without telling the store, so the lists can be wrong until the reload sorts them
            // again.
            note->setModifiedAt(someTime());
            store->reload();
            break;
        case 7:
            // Many at once, as a sync may do.
            for (const auto &each : std::as_const(joined)) {
                if (random.bounded(3) == 0)
                    each->setModifiedAt(someTime());
            }
            store->save();
            store->reload();
            break;
        case 8:
            // Only a record already in the trash gets a new trash time, so this reorders the trash
            // and moves nothing between the lists.
            if (note->isDeleted())
                note->setDeletedAt(someTime());
            store->reload();
            break;
        }

        NoteStore::NoteList live;
        NoteStore::NoteList trashed;
        QHash<QUuid, std::shared_ptr<Note>> index;
        for (const auto &each : std::as_const(joined)) {
            (each->isDeleted() ? trashed : live).append(each);
            // QHash::insert would replace an earlier entry, and the earliest record of an id has
            // to win.
            if (!index.contains(each->id()))
                index.insert(each->id(), each);
        }
        // A stable sort keeps ties in joining order, which std::sort does not promise.
        std::stable_sort(live.begin(), live.end(),
            [](const auto &a, const auto &b) { return a->modifiedAt() > b->modifiedAt(); });
        std::stable_sort(trashed.begin(), trashed.end(),
            [](const auto &a, const auto &b) { return *a->deletedAt() > *b->deletedAt(); });
        // ASSERT ends the run at the first step that differs, so the trace names the change that
        // caused it.
        ASSERT_EQ(store->notes(), live);
        ASSERT_EQ(store->deletedNotes(), trashed);
        ASSERT_EQ(store->index(), index);
    }
    // Cases 6 and 8 reload without saving, so changes may still be pending here. One save has to
    // clear them all.
    store->save();
    EXPECT_FALSE(store->hasChanges());
}
