/*
 * Exercises the sync against the fake bridge: a test scripts what the bridge answers, runs a send,
 * an import or a menu action, then checks the recorded calls, the note's link, the stored error
 * and the alerts. Sends asked for directly are tested without the store observer; a derived
 * fixture starts it to test updates that follow edits after a delay. Answers come back through the
 * event loop, so tests wait for a completion or for the set of busy notes to empty. The last test
 * needs no sync at all and checks how a note's XML becomes a document.
 */
#include "NotesAppSyncFixture.h"
#include "QtPrinters.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "notesapp/GnoteNoteXml.h"
#include "notesapp/NotesAppSync.h"
#include "shell/AppSettings.h"
#include "shell/Debouncer.h"
#include "support/FakeAlertPresenter.h"
#include "support/TemporaryEnvironment.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Kind = NotesAppSync::SendOutcome::Kind;

TEST_F(NotesAppSyncTest, FolderIsTheTrimmedSettingOrLumivane)
{
    // Trimming comes before the check for a missing name: the last setting is not empty as stored,
    // but nothing is left of it after the trim, so it falls back just like a null string.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Lumivane"), QStringLiteral("Lumivane")},
        {QStringLiteral("  Work \n"), QStringLiteral("Work")},
        {QString(), QStringLiteral("Lumivane")},
        {QStringLiteral(" \t\n "), QStringLiteral("Lumivane")},
    };
    for (const auto &[setting, folder] : cases) {
        settings.setAppleNotesFolder(setting);
        EXPECT_EQ(sync->folderName(), folder) << setting.toStdString();
    }
}

TEST_F(NotesAppSyncTest, FirstSendMakesACopyAndLinksTheNote)
{
    settings.setAppleNotesFolder(QStringLiteral(" Work "));
    auto note = addNote(QStringLiteral("Title line\nbody"));
    // Attached after the note is added, so the count below covers only events caused by the send.
    QSignalSpy events(store.get(), &NoteStore::storeEvent);
    QUuid flushed;
    // The send must call this hook with the note's id before the test's check; if it did not,
    // flushed would stay a null id and the comparison would fail.
    store->setWillApplyExternalChange([&](const QUuid &id) { flushed = id; });

    EXPECT_EQ(send(*note), (NotesAppSync::SendOutcome {Kind::created, std::nullopt}));
    EXPECT_EQ(flushed, note->id());
    ASSERT_EQ(bridge->calls.size(), 1);
    EXPECT_EQ(bridge->calls[0].operation, QStringLiteral("createNote"));
    EXPECT_EQ(bridge->calls[0].folder, QStringLiteral("Work"));
    EXPECT_EQ(bridge->calls[0].title, QStringLiteral("Title line"));
    EXPECT_EQ(bridge->calls[0].body.plainText(), QStringLiteral("Title line\nbody"));
    EXPECT_EQ(note->appleNoteID(), QStringLiteral("gnote-1"));
    EXPECT_TRUE(note->appleNotesLastSentAt());
    // The send saves the new link itself; a caller has nothing left to save.
    EXPECT_FALSE(note->hasUnsavedChanges());
    // Storing the copy's id and the time of sending together gives one event. Its kind is
    // localState and its origin app, which tells it apart from an edit of the text.
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0][0].value<StoreEvent>(),
        (StoreEvent {note->id(), StoreEvent::Kind::localState, ChangeOrigin::app}));
    EXPECT_TRUE(sync->busyNotes().isEmpty());

    // The next send replaces the same copy's content.
    edit(*note, QStringLiteral("Title line\nchanged"));
    EXPECT_EQ(send(*note).kind, Kind::updated);
    EXPECT_EQ(bridge->calls.last().operation, QStringLiteral("updateNote"));
    EXPECT_EQ(bridge->calls.last().noteID, QStringLiteral("gnote-1"));
    EXPECT_EQ(bridge->calls.last().body.plainText(), QStringLiteral("Title line\nchanged"));
}

TEST_F(NotesAppSyncTest, ACopyDeletedInTheNotesAppIsMadeAgain)
{
    auto note = addNote(QStringLiteral("x"));
    // The link is set by hand, so the send takes the update path without an earlier send.
    note->setAppleNoteID(QStringLiteral("old"));
    note->setAppleNotesKeepUpdated(true);
    store->save();
    // The update is answered with noteMissing, which does not count as a failure: the send goes on
    // to create a copy. The link moves from "old" to "gnote-1", the outcome is created, and the
    // wish to keep the copy updated survives the change of link.
    bridge->updateError = NotesAppError::noteMissing();
    EXPECT_EQ(send(*note).kind, Kind::created);
    EXPECT_EQ(note->appleNoteID(), QStringLiteral("gnote-1"));
    EXPECT_TRUE(note->appleNotesKeepUpdated());
}

TEST_F(NotesAppSyncTest, AFailedSendChangesNoNoteAndIsRememberedUntilASuccess)
{
    auto note = addNote(QStringLiteral("Blank title?"));
    note->setAppleNoteID(QStringLiteral("copy"));
    store->save();
    // Taken after the link is saved, so anything the failed send changed in the attributes would
    // show in the comparison.
    const NoteAttributes before = note->attributes();
    QSignalSpy errors(sync.get(), &NotesAppSync::lastErrorChanged);
    bridge->updateError = NotesAppError::timedOut();

    const auto outcome = send(*note);
    EXPECT_EQ(outcome, (NotesAppSync::SendOutcome {Kind::failed, NotesAppError::timedOut()}));
    EXPECT_EQ(note->attributes(), before);
    EXPECT_EQ(sync->lastError(), NotesAppError::timedOut().message());
    // One signal for the error being set; the successful send below clears it and brings the count
    // to two.
    EXPECT_EQ(errors.size(), 1);

    bridge->updateError.reset();
    send(*note);
    EXPECT_EQ(sync->lastError(), std::nullopt);
    EXPECT_EQ(errors.size(), 2);
}

TEST_F(NotesAppSyncTest, ABlankNoteIsSentAsAnUntitledNote)
{
    // Only spaces and a line break, so there is no first line to take a title from, and the bridge
    // gets the stand-by title.
    auto note = addNote(QStringLiteral("  \n "));
    send(*note);
    EXPECT_EQ(bridge->calls.last().title, QStringLiteral("Untitled note"));
}

TEST_F(NotesAppSyncTest, MenuItemsFollowTheNotesState)
{
    auto note = addNote(QStringLiteral("menu"));
    QObject parent;
    auto items = sync->menuItemsForNote(*note, &parent);
    // The order matters to the checks below: the send item comes first, the keep-updated item
    // second.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Send to Gnote"));
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(items[0]->toolTip(),
        QStringLiteral(
            "Puts a copy of this note in Gnote. Changes made in Gnote do not come back to Lumivane."));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Keep Gnote Copy Updated"));
    // Without a copy in Gnote there is nothing to keep updated, so this item is enabled only once
    // the note is linked.
    EXPECT_FALSE(items[1]->isEnabled());
    EXPECT_FALSE(items[1]->isChecked());
    EXPECT_EQ(items[1]->toolTip(),
        QStringLiteral("Each edit here overwrites the copy in Gnote. Edits made in Gnote are replaced."));

    // While the send runs, the note cannot be sent again.
    bridge->holdAnswers = true;
    items[0]->trigger();
    EXPECT_EQ(sync->busyNotes(), QSet<QUuid> {note->id()});
    // A fresh set of items is requested whenever the state has changed; the test does not expect
    // items built earlier to follow along.
    EXPECT_FALSE(sync->menuItemsForNote(*note, &parent)[0]->isEnabled());
    bridge->releaseAnswers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sync->busyNotes().isEmpty(); }, 60000));
    // A send started from the menu also presents its result. This one made a first copy, so one
    // alert is expected.
    ASSERT_EQ(alerts.presented.size(), 1);

    items = sync->menuItemsForNote(*note, &parent);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Update Copy in Gnote"));
    EXPECT_TRUE(items[1]->isEnabled());
    // Triggering toggles the setting. It is still off here, as the alert had no scripted answer,
    // so one trigger turns it on.
    items[1]->trigger();
    EXPECT_TRUE(note->appleNotesKeepUpdated());
    EXPECT_TRUE(sync->menuItemsForNote(*note, &parent)[1]->isChecked());
}

TEST_F(NotesAppSyncTest, MenuActionsWithoutAKnownNoteDoNothing)
{
    QObject parent;
    // Three ways an action can fail to name a note: no data at all, text that is not an id, and a
    // well-formed id that belongs to no note in the store. Both handlers must give up before they
    // reach the bridge or mark anything busy.
    for (const QVariant &data :
        {QVariant(), QVariant(QStringLiteral("not an id")), QVariant::fromValue(QUuid::createUuid())}) {
        QAction action(&parent);
        action.setData(data);
        sync->sendAction(&action);
        sync->toggleKeepUpdated(&action);
    }
    EXPECT_TRUE(bridge->calls.isEmpty());
    EXPECT_TRUE(sync->busyNotes().isEmpty());
}

TEST_F(NotesAppSyncTest, SendResultsAreShownAsTheUserExpects)
{
    auto note = addNote(QStringLiteral("shown"));
    settings.setAppleNotesFolder(QStringLiteral("Ideas"));

    // A routine update succeeds silently; only a first copy or a failure is worth an alert.
    sync->presentSendResult({Kind::updated, std::nullopt}, note->id());
    EXPECT_TRUE(alerts.presented.isEmpty());

    sync->presentSendResult({Kind::failed, NotesAppError::notPermitted()}, note->id());
    ASSERT_EQ(alerts.presented.size(), 1);
    EXPECT_EQ(alerts.presented[0].messageText, QStringLiteral("Gnote could not be reached"));
    EXPECT_EQ(alerts.presented[0].informativeText, NotesAppError::notPermitted().message());
    EXPECT_EQ(alerts.presented[0].buttons, QStringList {QStringLiteral("OK")});

    sync->presentSendResult({Kind::created, std::nullopt}, note->id());
    ASSERT_EQ(alerts.presented.size(), 2);
    // This refers into the list of presented alerts, so it is read before the next presentation
    // can make the list grow.
    const Alert &sent = alerts.presented[1];
    EXPECT_EQ(sent.messageText, QStringLiteral("Sent to Gnote"));
    EXPECT_EQ(sent.informativeText,
        QStringLiteral(
            "A copy is now in the \u201cIdeas\u201d notebook in Gnote. This is one-way: changes you make "
            "in Gnote will not come back to Lumivane."));
    EXPECT_EQ(sent.buttons, (QStringList {QStringLiteral("OK"), QStringLiteral("Keep the Copy Updated")}));
    // Cancelling counts as the plain OK at index 0, which leaves the copy as a one-time one.
    EXPECT_EQ(sent.cancelButton, 0);
    EXPECT_FALSE(note->appleNotesKeepUpdated());

    // The answer is an index into the buttons: 1 picks "Keep the Copy Updated". The presentation
    // before had no scripted answer and left the setting off.
    alerts.answers = {1};
    sync->presentSendResult({Kind::created, std::nullopt}, note->id());
    EXPECT_TRUE(note->appleNotesKeepUpdated());
}

// Keeping a copy updated, with a short delay and the sync's store observer.
class KeepUpdatedTest : public NotesAppSyncTest {
protected:
    // The base fixture does not start the sync, so updates that follow edits by themselves belong
    // to this fixture. The note is linked by hand instead of being sent, which leaves the bridge's
    // list of calls empty and lets each test count from zero.
    void SetUp() override
    {
        sync->setUpdateDelay(50ms);
        sync->start();
        note = addNote(QStringLiteral("kept"));
        note->setAppleNoteID(QStringLiteral("copy"));
        store->save();
    }

    // Lets every update scheduled so far fire, and its answer come back unless held: a
    // debouncer with a longer delay, scheduled after them, runs after them.
    void waitPastDelay()
    {
        bool done = false;
        // With the delay of 50 ms set above, the sentinel fires after 100 ms.
        Debouncer sentinel(sync->updateDelay() * 2);
        sentinel.schedule([&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
        // With answers held, a note being sent would stay busy and this wait would run into its
        // limit, so it is skipped.
        if (!bridge->holdAnswers) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return sync->busyNotes().isEmpty(); }, 60000));
        }
    }

    std::shared_ptr<Note> note;
};

TEST_F(KeepUpdatedTest, ABurstOfEditsGivesOneSendAfterTheLast)
{
    sync->setKeepUpdated(true, *note);
    // Turning the setting on already schedules a send. That one and the ten edits all fall within
    // one delay, as the event loop does not run in between, and they collapse into a single send
    // that carries the last text, "kept 9".
    for (int i = 0; i < 10; ++i)
        edit(*note, QStringLiteral("kept %1").arg(i));
    waitPastDelay();
    ASSERT_EQ(callsOf("updateNote"), 1);
    EXPECT_EQ(bridge->calls.last().body.plainText(), QStringLiteral("kept 9"));
}

TEST_F(KeepUpdatedTest, OnlyLiveLinkedNotesKeptUpdatedAreSent)
{
    // Each note misses one condition: this one has the setting on but no copy in Gnote, while the
    // fixture's note has a copy but the setting off. Neither edit may reach the bridge.
    auto unlinked = addNote(QStringLiteral("never sent"));
    unlinked->setAppleNotesKeepUpdated(true);
    store->save();
    edit(*unlinked, QStringLiteral("changed"));
    edit(*note, QStringLiteral("keep-updated is off"));
    waitPastDelay();
    EXPECT_TRUE(bridge->calls.isEmpty());

    // Trashing cancels a pending send; restoring schedules none.
    sync->setKeepUpdated(true, *note);
    edit(*note, QStringLiteral("about to go"));
    // Trash and restore follow at once, before the delay can end. If trashing left the pending
    // send in place, it would find a live, linked note again and go out.
    store->trash(*note, ChangeOrigin::app, Timestamp::now());
    store->restore(*note, ChangeOrigin::app, Timestamp::now());
    waitPastDelay();
    EXPECT_TRUE(bridge->calls.isEmpty());

    // Turning it off lets a pending send find nothing to do.
    edit(*note, QStringLiteral("then off"));
    sync->setKeepUpdated(false, *note);
    waitPastDelay();
    EXPECT_TRUE(bridge->calls.isEmpty());
}

TEST_F(KeepUpdatedTest, AnUpdateWaitsForTheSendUnderWay)
{
    sync->setKeepUpdated(true, *note);
    // The send scheduled by the line above has not fired yet, so holding answers from here on
    // still catches it.
    bridge->holdAnswers = true;
    waitPastDelay();
    ASSERT_EQ(bridge->heldAnswers(), 1);
    edit(*note, QStringLiteral("edited meanwhile"));
    // The delay of the second update runs out while the first is unanswered. The count stays at
    // one: the update is put off, not sent alongside and not dropped.
    waitPastDelay();
    EXPECT_EQ(callsOf("updateNote"), 1);

    // Switched off before the release, so that the follow-up send gets its answer at once and is
    // not held in turn.
    bridge->holdAnswers = false;
    bridge->releaseAnswers();
    ASSERT_TRUE(QTest::qWaitFor([&] { return callsOf("updateNote") == 2; }, 60000));
    // The follow-up reads the note when it goes out, so it carries the text written during the
    // first send.
    EXPECT_EQ(bridge->calls.last().body.plainText(), QStringLiteral("edited meanwhile"));
}

TEST_F(KeepUpdatedTest, ABackgroundFailureShowsNoAlert)
{
    // Nobody asked for this send at that moment, so its failure is only kept in lastError, whereas
    // a failed send that is presented brings up an alert.
    bridge->updateError = NotesAppError::notesUnavailable();
    sync->setKeepUpdated(true, *note);
    waitPastDelay();
    EXPECT_EQ(callsOf("updateNote"), 1);
    EXPECT_TRUE(alerts.presented.isEmpty());
    EXPECT_EQ(sync->lastError(), QStringLiteral("Gnote could not be reached."));
}

// Gives the XML that the bridge would hand back for a note. Callers repeat the title as the first
// line of the text, since the body holds it too. The text is read by fromPlainText, so a line like
// "- one" loses its marker.
QString gnoteNote(const QString &title, const char *text)
{
    return GnoteNoteXml::write(title, NoteDocument::fromPlainText(QString::fromUtf8(text)), {});
}

TEST_F(NotesAppSyncTest, ImportStopsAtTheFirstFailureAndARetryImportsTheSelectionAgain)
{
    bridge->bodies = {
        {QStringLiteral("a"), gnoteNote(QStringLiteral("First"), "First\n- one")},
        {QStringLiteral("c"), gnoteNote(QStringLiteral("Third"), "Third")},
        {QStringLiteral("d"), gnoteNote(QStringLiteral("Fourth"), "Fourth")},
    };
    // Notes are fetched one after another in the order of the selection: "a" is imported, "b"
    // fails, and "c" and "d" are not asked for. That makes two noteBody calls, one note in the
    // store and an outcome of one import with the error.
    bridge->bodyErrors.insert(QStringLiteral("b"), NotesAppError::noteMissing());
    const QList<NotesAppNoteSummary> four
        = {{QStringLiteral("a"), QStringLiteral("First")}, {QStringLiteral("b"), QStringLiteral("Second")},
            {QStringLiteral("c"), QStringLiteral("Third")}, {QStringLiteral("d"), QStringLiteral("Fourth")}};

    std::optional<NotesAppSync::ImportOutcome> outcome;
    sync->importNotes(four, [&](const NotesAppSync::ImportOutcome &o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    EXPECT_EQ(*outcome, (NotesAppSync::ImportOutcome {1, NotesAppError::noteMissing()}));
    EXPECT_EQ(callsOf("noteBody"), 2);
    EXPECT_EQ(store->notes().size(), 1);
    EXPECT_EQ(sync->lastError(), NotesAppError::noteMissing().message());

    // The note reappears; importing the same selection again copies every note once more.
    bridge->bodyErrors.clear();
    bridge->bodies.insert(QStringLiteral("b"), gnoteNote(QStringLiteral("Second"), "Second"));
    outcome.reset();
    sync->importNotes(four, [&](const NotesAppSync::ImportOutcome &o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    // The count covers this run only. With the note left from the first run the store now holds
    // five, and "First" is there twice, because an import does not look for earlier copies.
    EXPECT_EQ(*outcome, (NotesAppSync::ImportOutcome {4, std::nullopt}));
    QStringList titles;
    for (const auto &note : store->notes())
        titles.append(note->title());
    // Sorted so that the check does not depend on the order in which the store lists its notes.
    titles.sort();
    EXPECT_EQ(titles,
        (QStringList {QStringLiteral("First"), QStringLiteral("First"), QStringLiteral("Fourth"),
            QStringLiteral("Second"), QStringLiteral("Third")}));
    EXPECT_EQ(sync->lastError(), std::nullopt);

    outcome.reset();
    // An empty selection still calls the completion, with a count of zero and no error, so a
    // caller can rely on it to finish.
    sync->importNotes({}, [&](const NotesAppSync::ImportOutcome &o) { outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    EXPECT_EQ(*outcome, (NotesAppSync::ImportOutcome {0, std::nullopt}));
}

TEST_F(NotesAppSyncTest, ANoteThatCannotBeMadeStopsTheImport)
{
    // The bridge delivers the body, but the callback that should make the note returns null.
    canCreate = false;
    bridge->bodies.insert(QStringLiteral("a"), gnoteNote(QStringLiteral("A"), "A"));
    // The optional tells whether an answer has come at all; the result inside it tells success
    // from failure.
    std::optional<NotesAppResult<std::shared_ptr<Note>>> result;
    sync->importNote(QStringLiteral("a"), QStringLiteral("A"), [&](const auto &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    EXPECT_EQ(result->error().message(),
        QStringLiteral("Gnote reported a problem: A new note could not be created."));
    // The failure reaches the caller through the result alone. Unlike a failure of the bridge, it
    // is not remembered.
    EXPECT_EQ(sync->lastError(), std::nullopt);
}

TEST_F(NotesAppSyncTest, ListFailuresAreRemembered)
{
    bridge->listError = NotesAppError::notPermitted();
    std::optional<NotesAppResult<QList<NotesAppNoteSummary>>> result;
    sync->recentNotes(200, [&](const auto &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60000));
    EXPECT_EQ(result->error(), NotesAppError::notPermitted());
    EXPECT_EQ(sync->lastError(), NotesAppError::notPermitted().message());
    // The limit is handed to the bridge unchanged.
    EXPECT_EQ(bridge->calls.last().limit, 200);
}

TEST(NotesAppDocument, ABodyWithoutTextBecomesTheNotesName)
{
    struct Case {
        QString xml;
        QString name;
        QString expected;
    };
    // The name is used only where the XML gives no text: text in the body wins over it, while
    // unreadable XML and a note with a blank title and no body fall back to it. With no name
    // either, the document is empty.
    const Case cases[] = {
        {gnoteNote(QStringLiteral("Real"), "Real\ntext"), QStringLiteral("Name"),
            QStringLiteral("Real\ntext")},
        {QStringLiteral("not xml"), QStringLiteral("Name"), QStringLiteral("Name")},
        {GnoteNoteXml::write(QStringLiteral(" "), {}, {}), QStringLiteral("Name"), QStringLiteral("Name")},
        {QString(), QString(), QString()},
    };
    for (const Case &c : cases) {
        const NoteDocument document = NotesAppSync::documentFromNoteXml(c.xml, c.name);
        EXPECT_EQ(document.plainText(), c.expected) << c.xml.toStdString();
        EXPECT_EQ(document.version, 1);
        // Even an empty document has a block, and the next check needs one to look at.
        ASSERT_FALSE(document.blocks.isEmpty());
        // Empty text means a block with no runs, not a block holding one run of empty text.
        EXPECT_EQ(document.blocks[0].runs.isEmpty(), c.expected.isEmpty());
    }
}

} // namespace
