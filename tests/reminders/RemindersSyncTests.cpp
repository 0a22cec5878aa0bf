/*
 * Drives whole reconcile runs between notes and the fake task lists, then compares the note's
 * document, its baseline, the tasks and the log. The baseline holds what both sides agreed on
 * last, which lets a run tell an item deleted on one side from one that is new on the other.
 * Gateway hooks such as beforeSecondLook and beforeApply place a change at an exact moment inside
 * a run, and the fail fields make one step go wrong. Tests use reconcileNow for a run they ask
 * for, and start with waitForRun where the sync has to begin by itself.
 */
#include "RemindersSyncFixture.h"
#include "reminders/LazyRemindersGateway.h"
#include "reminders/ReminderChecklist.h"

#include <QTest>

namespace {

TEST_F(RemindersSyncTest, LinkingMakesTheDefaultListAndSendsTheChecklist)
{
    const auto note = makeNote({checklist(QStringLiteral("Milk")), checklist(QStringLiteral("Eggs"), true)});
    std::optional<RemindersSync::EnableResult> result;
    sync.enableSync(note, std::nullopt, [&](const RemindersSync::EnableResult &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    EXPECT_EQ(result->kind, RemindersSync::EnableResult::Kind::enabled);

    // Neither the call nor the settings name a list, so the sync makes its own, even though
    // groceries is there and could be written to.
    ASSERT_EQ(note->remindersListID(), QStringLiteral("list-2"));
    EXPECT_EQ(gateway->find(QStringLiteral("list-2"))->info.title, QStringLiteral("Lumivane"));
    const auto &created = tasks(QStringLiteral("list-2"));
    ASSERT_EQ(created.size(), 2);
    // Completed items are sent too, and arrive as completed.
    EXPECT_EQ(created[1].fields, (ReminderFields {QStringLiteral("Eggs"), true, std::nullopt}));
    const NoteDocument document = documentOf(note);
    // The ids of the new tasks must come back to the block and the baseline. Without them the next
    // run could not tell that these tasks belong to these items.
    EXPECT_EQ(document.blocks[0].reminderID, created[0].id);
    const auto baseline = baselineEntries(*note);
    ASSERT_EQ(baseline.size(), 2);
    EXPECT_EQ(baseline[0].localID, created[0].localID);
    EXPECT_TRUE(diagnosticsLog().contains(QStringLiteral("[reminders] access=granted linkedNotes=1")));
    EXPECT_TRUE(diagnosticsLog().contains(QStringLiteral("to task list: create=2 update=0 delete=0")));
}

TEST_F(RemindersSyncTest, ANewLinkNeverTakesAStaleBaselineForDeletions)
{
    // Linked once to a list that is gone now: its baseline names tasks the new list never had.
    const auto note = makeNote({checklist(QStringLiteral("Milk"))});
    NoteDocument document = documentOf(note);
    document.blocks[0].reminderID = QStringLiteral("old-task");
    store->updateDocument(document, *note, ChangeOrigin::app, Timestamp::now());
    note->setRemindersListID(QStringLiteral("deleted-list"));
    // Block and baseline agree on "old-task", which the new list does not have. Compared with that
    // list, the old baseline would make Milk look deleted elsewhere and remove it from the note,
    // so linking has to drop it.
    note->setRemindersBaselineData(encodeBaseline({{document.blocks[0].id, QStringLiteral("old-task"),
        std::nullopt, {QStringLiteral("Milk"), false, {}}}}));
    store->save();

    bool done = false;
    sync.enableSync(note, std::nullopt, [&](const RemindersSync::EnableResult &) { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    EXPECT_EQ(documentOf(note).blocks.size(), 1) << "the item is kept";
    EXPECT_TRUE(note->remindersSyncEnabled());
}

TEST_F(RemindersSyncTest, ChangesInTheListComeBackToTheNote)
{
    const auto note = makeNote(
        {checklist(QStringLiteral("Milk")), checklist(QStringLiteral("Bread"))}, QStringLiteral("groceries"));
    sync.start();
    // The first run sends both items and stores the baseline. Without it the removal below could
    // not be recognised as a deletion.
    waitForRun();
    ASSERT_EQ(tasks().size(), 2);

    // Ticked, added and deleted elsewhere.
    gateway->changeOutside([&] {
        tasks()[0].fields.isCompleted = true;
        tasks()[0].lastModified = Timestamp::now().addingSeconds(5);
        tasks().removeAt(1);
        tasks().append({QStringLiteral("outside"), QStringLiteral("outside-l"),
            {QStringLiteral("Butter"), false, {}}, {}});
        // Completed and unknown to the note, so it stays in the list without becoming an item.
        tasks().append(
            {QStringLiteral("done"), QStringLiteral("done-l"), {QStringLiteral("Old"), true, {}}, {}});
    });
    waitForRun();
    const NoteDocument document = documentOf(note);
    // Milk stays and is ticked, Bread goes and Butter is added, which leaves two blocks.
    ASSERT_EQ(document.blocks.size(), 2);
    EXPECT_TRUE(document.blocks[0].isChecked);
    EXPECT_EQ(document.blocks[1].plainText(), QStringLiteral("Butter"));
    EXPECT_EQ(document.blocks[1].reminderID, QStringLiteral("outside"));
    EXPECT_EQ(baselineEntries(*note).size(), 2);
    EXPECT_TRUE(
        diagnosticsLog().contains(QStringLiteral("known reminders missing: first look 1, second look 1")));
    // Bread was missing from the first read, so the list is read afresh exactly once before its
    // item is removed.
    EXPECT_EQ(gateway->calls.count(QStringLiteral("fresh groceries")), 1);

    // Deleted in the note.
    NoteDocument edited = documentOf(note);
    // Removes Butter, whose task has to go as well. The completed task was never part of the note
    // or its baseline, so its absence from the note is no deletion, and it remains beside Milk.
    edited.blocks.removeAt(1);
    store->updateDocument(edited, *note, ChangeOrigin::editor, Timestamp::now());
    waitForRun();
    ASSERT_EQ(tasks().size(), 2);
    EXPECT_EQ(tasks()[1].id, QStringLiteral("done"));
}

TEST_F(RemindersSyncTest, ATaskBackOnTheSecondLookIsNotDeleted)
{
    const auto note = makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("groceries"));
    reconcileNow();
    const RemoteReminder task = tasks().takeFirst();
    // The task is missing on the first read and back before the second. Only a task missing from
    // both may take its item along.
    gateway->beforeSecondLook = [&] { tasks().append(task); };
    reconcileNow();
    EXPECT_EQ(documentOf(note).blocks.size(), 1);
    EXPECT_TRUE(
        diagnosticsLog().contains(QStringLiteral("known reminders missing: first look 1, second look 0")));

    // A failed second look changes nothing.
    tasks().clear();
    // Milk is missing again, but nothing confirms it this time. A failed read must not count as
    // proof of a deletion, so the item stays and the error is reported.
    gateway->failSecondLook = RemindersError::noAccess();
    reconcileNow();
    EXPECT_EQ(documentOf(note).blocks.size(), 1);
    EXPECT_TRUE(diagnosticsLog().contains(QStringLiteral(
        "known reminders missing (1) but the second look failed: nothing removed from notes")));
    EXPECT_EQ(sync.lastError(), RemindersError::noAccess().message());
}

TEST_F(RemindersSyncTest, ADeletedListUnlinksItsNotesAndKeepsTheirChecklists)
{
    const auto first = makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("groceries"));
    const auto second = makeNote({checklist(QStringLiteral("Tea"))}, QStringLiteral("groceries"));
    const auto other = makeNote({checklist(QStringLiteral("Nails"))}, QStringLiteral("hardware"));
    gateway->lists.append({{QStringLiteral("hardware"), QStringLiteral("Hardware"), {}}, {}, true});
    reconcileNow();
    const NoteDocument before = documentOf(first);

    // Groceries was added first by the fixture, so this deletes the list of two notes and leaves
    // hardware alone.
    gateway->lists.removeFirst();
    reconcileNow();
    // Switch, list id and baseline are all cleared, for both notes of the list. A baseline left
    // behind would describe tasks that no longer exist.
    for (const auto &note : {first, second}) {
        EXPECT_FALSE(note->remindersSyncEnabled());
        EXPECT_EQ(note->remindersListID(), std::nullopt);
        EXPECT_EQ(note->remindersBaselineData(), std::nullopt);
    }
    EXPECT_EQ(documentOf(first), before);
    EXPECT_TRUE(other->remindersSyncEnabled());
    EXPECT_EQ(sync.lastError(), RemindersError::listMissing().message());
    EXPECT_TRUE(diagnosticsLog().contains(
        QStringLiteral("list missing; sync turned off for 2 note(s), checklists kept")));
    EXPECT_TRUE(diagnosticsLog().contains(QStringLiteral("pass failed: listMissing")));

    // A clean run clears the problem.
    reconcileNow();
    // The notes no longer point to the deleted list, so this run has nothing to complain about and
    // the earlier message goes away.
    EXPECT_EQ(sync.lastError(), std::nullopt);
}

TEST_F(RemindersSyncTest, AFailedWriteLeavesTheNoteAsItWas)
{
    const auto note = makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("groceries"));
    const QByteArray before = note->documentData();
    gateway->failApply = RemindersError::saveFailed(QStringLiteral("disk full"));
    reconcileNow();
    EXPECT_EQ(note->documentData(), before);
    // A baseline stored in spite of the failure would claim that Milk has a task, and the next run
    // would take the missing task for a deletion.
    EXPECT_EQ(note->remindersBaselineData(), std::nullopt);
    EXPECT_EQ(sync.lastError(), QStringLiteral("Your task list could not save a change: disk full"));
    EXPECT_TRUE(diagnosticsLog().contains(QStringLiteral("pass failed: saveFailed(\"disk full\")")));
}

TEST_F(RemindersSyncTest, ANoteUnlinkedDuringTheWriteIsNotChanged)
{
    const auto note = makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("groceries"));
    const QByteArray before = note->documentData();
    // The link disappears after the run has read both sides and before its write is done. What the
    // write returns must then be dropped: no task id in the block and no new baseline.
    gateway->beforeApply = [&] { sync.disableSync(*note); };
    reconcileNow();
    EXPECT_EQ(note->documentData(), before);
    EXPECT_EQ(note->remindersBaselineData(), std::nullopt);
}

TEST_F(RemindersSyncTest, BurstsOfChangesMakeOneRunAndOwnChangesNone)
{
    const auto linked = makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("groceries"));
    const auto unlinked = makeNote({checklist(QStringLiteral("Tea"))});
    sync.start();
    waitForRun();
    gateway->calls.clear();

    // Created after the first run, so it counts only the runs that the edits below cause.
    QSignalSpy runs(&sync, &RemindersSync::reconcileFinished);
    // The loop never returns to the event loop, so no timer can fire between the edits. All five
    // fall into one delay, and the single run sees the last text, "Milk 4".
    for (int i = 0; i < 5; ++i) {
        NoteDocument document = documentOf(linked);
        document.blocks[0].runs[0].text = QStringLiteral("Milk %1").arg(i);
        store->updateDocument(document, *linked, ChangeOrigin::editor, Timestamp::now());
    }
    ASSERT_TRUE(runs.wait(60000));
    EXPECT_EQ(gateway->calls.count(QStringLiteral("reminders groceries")), 1);
    EXPECT_EQ(tasks()[0].fields.title, QStringLiteral("Milk 4"));

    // Local state, trashing and unlinked notes start nothing; the pass's own writes neither.
    gateway->calls.clear();
    linked->setPinned(true);
    store->save();
    store->publish(linked->id(), StoreEvent::Kind::localState, ChangeOrigin::app);
    store->updateDocument(
        NoteDocument::fromPlainText(u"- [ ] x"), *unlinked, ChangeOrigin::editor, Timestamp::now());
    store->trash(*linked, ChangeOrigin::app, Timestamp::now());
    // Here a timeout is the success. 200 milliseconds is ten times the fixture's delay of 20,
    // enough for a wrongly started run to show up.
    EXPECT_FALSE(runs.wait(200));
    EXPECT_TRUE(gateway->calls.isEmpty());
}

TEST_F(RemindersSyncTest, ARequestDuringARunLeadsToOneMoreRun)
{
    makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("groceries"));
    QSignalSpy runs(&sync, &RemindersSync::reconcileFinished);
    bool firstDone = false;
    sync.reconcileAll([&] { firstDone = true; });
    int answeredAtOnce = 0;
    // The first request has started a run, and the event loop has had no chance to finish it.
    // These three are answered before reconcileAll returns and together ask for one further run.
    for (int i = 0; i < 3; ++i)
        sync.reconcileAll([&] { ++answeredAtOnce; });
    EXPECT_EQ(answeredAtOnce, 3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstDone; }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs.size() == 2; }, 60000));
    // Four requests end in two runs and two reads of the list, not four.
    EXPECT_EQ(gateway->calls.count(QStringLiteral("reminders groceries")), 2);
}

TEST_F(RemindersSyncTest, UnreachableListsAreReportedAndNothingIsRead)
{
    gateway->accessState = RemindersAccess::notDetermined;
    // Access is still open, so starting with a linked note asks for it and gets a refusal.
    gateway->answerToRequest = RemindersAccess::denied;
    const auto note = makeNote({checklist(QStringLiteral("Milk"))}, QStringLiteral("groceries"));
    const QByteArray before = note->documentData();
    sync.start();
    waitForRun();
    // The request is the whole record of calls: after the refusal no list is read and no task is
    // written.
    EXPECT_EQ(gateway->calls, QStringList {QStringLiteral("requestAccess")});
    EXPECT_EQ(sync.access(), RemindersAccess::denied);
    EXPECT_EQ(sync.lastError(), RemindersError::noAccess().message());
    EXPECT_EQ(note->documentData(), before);
    EXPECT_TRUE(diagnosticsLog().contains(QStringLiteral("access=denied linkedNotes=1")));
}

// The task deleted elsewhere between the run's read and its write of an edit of the item: the
// edit is not taken as agreed with a task that is gone, so it becomes a new task instead of
// being deleted with the old one.
TEST_F(RemindersSyncTest, AnItemEditedWhileItsTaskIsDeletedElsewhereBecomesANewTask)
{
    const auto note = makeNote(
        {checklist(QStringLiteral("Milk")), checklist(QStringLiteral("Bread"))}, QStringLiteral("groceries"));
    reconcileNow();
    ASSERT_EQ(tasks().size(), 2);
    // A copy of the id, since the hook below removes the task it came from.
    const QString bread = tasks()[1].id;

    NoteDocument document = documentOf(note);
    document.blocks[1].runs[0].text = QStringLiteral("Rolls");
    store->updateDocument(document, *note, ChangeOrigin::editor, Timestamp::now());
    bool deleted = false;
    gateway->beforeApply = [&] {
        // The exchange lets only the first write remove the task, so the second run works on a
        // list that nobody changes meanwhile.
        if (!std::exchange(deleted, true))
            tasks().removeIf([&](const RemoteReminder &task) { return task.id == bread; });
    };
    // Two runs are needed. The first still reads Bread's task and finds it gone when writing the
    // edit; the second sees an edited item without a task and creates one for it.
    reconcileNow();
    reconcileNow();

    ASSERT_EQ(tasks().size(), 2);
    EXPECT_EQ(tasks()[1].fields.title, QStringLiteral("Rolls"));
    const QList<ChecklistItem> items = checklistItems(documentOf(note));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[1].fields.title, QStringLiteral("Rolls"));
    // The item must point to the new task, not to the deleted one.
    EXPECT_EQ(items[1].reminderID, tasks()[1].id);
}

// Access granted once shows as granted from the next launch's first moment, while the gateway
// is not even loaded, and the lists follow by themselves.
TEST_F(RemindersSyncTest, AccessGrantedOnceIsShownFromTheNextStart)
{
    std::optional<bool> granted;
    // Getting access here is what leaves the answer in the settings for the second sync to find.
    sync.ensureAccess([&](bool answer) { granted = answer; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, 60000));
    ASSERT_TRUE(*granted);

    // Reads the stored settings again, the way the next launch would.
    AppSettings relaunched(environment.reopenDefaults());
    int made = 0;
    // The factory counts its calls, so the test can tell when and how often the real gateway is
    // made.
    RemindersSync next(*store, relaunched, std::make_unique<LazyRemindersGateway>([&] {
        ++made;
        auto fake = std::make_unique<FakeRemindersGateway>();
        // This gateway does not claim access by itself, so the granted state seen before start()
        // can only come from the settings.
        fake->accessState = RemindersAccess::notDetermined;
        fake->lists = gateway->lists;
        return fake;
    }),
        diagnostics, alerts, RemindersSync::Timing {shortDelay, shortDelay});
    EXPECT_EQ(next.access(), RemindersAccess::granted);
    next.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !next.availableLists().isEmpty(); }, 60000));
    EXPECT_EQ(next.access(), RemindersAccess::granted);
    // One gateway serves the whole session: the factory is not called again for later requests.
    EXPECT_EQ(made, 1);
}

TEST_F(RemindersSyncTest, StartWithoutLinkedNotesAsksNothing)
{
    // With access undecided, a needless question would be recorded as a call. Without linked notes
    // the user must not be asked at launch.
    gateway->accessState = RemindersAccess::notDetermined;
    sync.start();
    QSignalSpy runs(&sync, &RemindersSync::reconcileFinished);
    EXPECT_FALSE(runs.wait(200));
    EXPECT_TRUE(gateway->calls.isEmpty());
}

} // namespace
