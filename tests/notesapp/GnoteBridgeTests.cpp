/*
 * Runs the real GnoteBridge over D-Bus against a FakeGnote served from the same process on a
 * private bus. Calls return at once and their results arrive through the event loop, so a test
 * makes a call, waits on its Answer and then looks at the result, at the fake's notes or at the
 * list of methods called. The fake's switches are set before the call they should disturb. The
 * last two tests do without the fixture: one needs buses set up differently, the other checks the
 * mapping of errors alone.
 */
#include "Answer.h"
#include "FakeGnote.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "model/NoteDocument.h"
#include "notesapp/GnoteBridge.h"
#include "notesapp/GnoteNoteXml.h"
#include "notesapp/GnoteRemote.h"

#include <QDBusError>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Summaries = QList<NotesAppNoteSummary>;

NoteDocument body(const char *text)
{
    return NoteDocument::fromPlainText(QString::fromUtf8(text));
}

QString gnoteXml(const QString &title, const char *text, const QStringList &tags = {})
{
    return GnoteNoteXml::write(title, body(text), tags);
}

// The bridge against a Gnote served from this test on a bus of its own.
class GnoteBridgeTest : public ::testing::Test {
protected:
    // ASSERT, because without a bus or a served Gnote the tests could only fail later with
    // misleading errors.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isValid());
        ASSERT_TRUE(gnote.serve(bus.connect()));
    }

    std::unique_ptr<GnoteBridge> makeBridge(int eventTimeout = 8, double watchdog = 12.0)
    {
        return std::make_unique<GnoteBridge>(bus.connect(), eventTimeout, watchdog);
    }

    // Declared before the fake so that it is destroyed after it. The bridges are locals of the
    // tests and go before both.
    PrivateBus bus;
    FakeGnote gnote;
};

TEST_F(GnoteBridgeTest, CreatesTheNoteInItsNotebookUnderAFreeTitle)
{
    // Titles are compared without regard to case, so this note occupies "plan" too. That accounts
    // for the two FindNote calls expected below: the first, for "plan", finds this note, the
    // second, for "plan (2)", finds none.
    gnote.addNote(QStringLiteral("Plan"), gnoteXml(QStringLiteral("Plan"), "Plan"), 10);
    auto bridge = makeBridge();
    Answer<QString> created;
    bridge->createNote(QStringLiteral("Lumivane"), QStringLiteral("plan"), body("plan\n- milk\n[x] done"),
        created.completion());
    ASSERT_TRUE(created.wait());
    ASSERT_TRUE(created.succeeded()) << created.error().message().toStdString();

    const FakeGnote::StoredNote *note = gnote.note(created.result().value());
    ASSERT_TRUE(note);
    // Gnote's titles are unique regardless of case.
    EXPECT_EQ(note->title, QStringLiteral("plan (2)"));
    // In lower case because the bridge reads the tags back before it writes the note: the fake's
    // GetTagsForNote lowers them, and SetNoteCompleteXml replaces the stored tags with those in
    // the XML.
    EXPECT_EQ(note->tags, QStringList {QStringLiteral("system:notebook:lumivane")});
    const auto content = GnoteNoteXml::read(note->xml);
    ASSERT_TRUE(content);
    // The note's first line is its title. The body's own "plan" differs from "plan (2)" and is
    // kept below it, whereas the list and checkbox marks have become block kinds and are not part
    // of the plain text.
    EXPECT_EQ(content->body.plainText(), QStringLiteral("plan (2)\nplan\nmilk\ndone"));
    EXPECT_EQ(gnote.calls,
        (QStringList {QStringLiteral("FindNote"), QStringLiteral("FindNote"),
            QStringLiteral("CreateNamedNote"), QStringLiteral("AddTagToNote"),
            QStringLiteral("GetTagsForNote"), QStringLiteral("SetNoteCompleteXml"),
            QStringLiteral("GetNoteCompleteXml")}));
}

TEST_F(GnoteBridgeTest, UpdateReplacesTitleAndBodyAndKeepsTheTags)
{
    const QString id = gnote.addNote(QStringLiteral("Old"), gnoteXml(QStringLiteral("Old"), "Old\nbefore"),
        10, {QStringLiteral("system:notebook:Work"), QStringLiteral("urgent")});
    auto bridge = makeBridge();
    Answer<NotesAppDone> updated;
    bridge->updateNote(id, QStringLiteral("New"), body("New\nafter"), updated.completion());
    ASSERT_TRUE(updated.wait());
    ASSERT_TRUE(updated.succeeded()) << updated.error().message().toStdString();
    EXPECT_EQ(gnote.note(id)->title, QStringLiteral("New"));
    EXPECT_EQ(gnote.note(id)->tags,
        (QStringList {QStringLiteral("system:notebook:work"), QStringLiteral("urgent")}));
    // Here the body's first line equals the title, and "New" appears once, not twice.
    EXPECT_EQ(GnoteNoteXml::read(gnote.note(id)->xml)->body.plainText(), QStringLiteral("New\nafter"));

    // Leaves only the calls of the second update in the list, which shows that nothing is written
    // once NoteExists has said no.
    gnote.calls.clear();
    Answer<NotesAppDone> missing;
    bridge->updateNote(
        QStringLiteral("note://gnote/gone"), QStringLiteral("New"), body("x"), missing.completion());
    ASSERT_TRUE(missing.wait());
    EXPECT_EQ(missing.error(), NotesAppError::noteMissing());
    EXPECT_EQ(gnote.calls, QStringList {QStringLiteral("NoteExists")});
}

TEST_F(GnoteBridgeTest, ABodyThatGnoteDroppedIsNoSuccess)
{
    const QString id
        = gnote.addNote(QStringLiteral("Kept"), gnoteXml(QStringLiteral("Kept"), "Kept\nold"), 10);
    // The fake still answers "true" to the write, so the loss shows only when the bridge reads the
    // note back and compares.
    gnote.dropsBodies = true;
    auto bridge = makeBridge();
    Answer<NotesAppDone> updated;
    bridge->updateNote(id, QStringLiteral("Kept"), body("Kept\nnew text"), updated.completion());
    ASSERT_TRUE(updated.wait());
    EXPECT_EQ(updated.error().message(),
        QStringLiteral("Gnote reported a problem: the note did not arrive intact"));
}

TEST_F(GnoteBridgeTest, RecentNotesPairEachIdWithItsOwnTitleNewestFirst)
{
    const QString older = gnote.addNote(QStringLiteral("Older"), {}, 100);
    // The most recently changed of all, yet absent from both results: its system:template tag
    // marks it as a notebook's template and not a note.
    gnote.addNote(QStringLiteral("Work Notebook Template"), {}, 900,
        {QStringLiteral("system:notebook:Work"), QStringLiteral("system:template")});
    // A note without a title has to stay in the list, so an empty title cannot be taken as a sign
    // that a note is gone.
    const QString newest = gnote.addNote(QString(), {}, 300);
    const QString vanishing = gnote.addNote(QStringLiteral("Vanishing"), {}, 500);
    const QString middle = gnote.addNote(QStringLiteral("Middle"), {}, 200);
    const QString tie = gnote.addNote(QStringLiteral("Tie"), {}, 100);
    // The fake removes this note after it has copied the list, so its id is listed, but questions
    // about it get an empty title and -1 as the date.
    gnote.vanishesAfterListing = vanishing;
    auto bridge = makeBridge();

    Answer<Summaries> all;
    bridge->recentNotes(200, all.completion());
    ASSERT_TRUE(all.wait());
    ASSERT_TRUE(all.succeeded());
    // Sorted by date: 300, 200, then the two at 100, which keep the order in which they were
    // listed.
    EXPECT_EQ(all.result().value(),
        (Summaries {{newest, QString()}, {middle, QStringLiteral("Middle")}, {older, QStringLiteral("Older")},
            {tie, QStringLiteral("Tie")}}));

    Answer<Summaries> two;
    // The limit applies after sorting: cutting the listing to its first two ids would have given
    // "Older" and the template.
    bridge->recentNotes(2, two.completion());
    ASSERT_TRUE(two.wait());
    EXPECT_EQ(two.result().value(), (Summaries {{newest, QString()}, {middle, QStringLiteral("Middle")}}));
}

TEST_F(GnoteBridgeTest, NoteBodyIsTheWholeNoteOrMissing)
{
    const QString xml = gnoteXml(QStringLiteral("Here"), "Here\ntext");
    const QString id = gnote.addNote(QStringLiteral("Here"), xml, 10);
    auto bridge = makeBridge();
    Answer<QString> found;
    bridge->noteBody(id, found.completion());
    Answer<QString> missing;
    bridge->noteBody(QStringLiteral("note://gnote/gone"), missing.completion());
    // Waiting for the second call is enough: the bridge works through its calls in order, so the
    // first has been answered by then.
    ASSERT_TRUE(missing.wait());
    ASSERT_TRUE(found.succeeded()) << found.count() << found.error().message().toStdString();
    EXPECT_EQ(found.result().value(), xml);
    EXPECT_EQ(missing.error(), NotesAppError::noteMissing());
}

TEST_F(GnoteBridgeTest, ACallThatComesTooEarlyIsTriedOnceMore)
{
    gnote.addNote(QStringLiteral("One"), {}, 10);
    auto bridge = makeBridge();
    gnote.notReadyCalls = 1;
    Answer<Summaries> retried;
    bridge->recentNotes(200, retried.completion());
    ASSERT_TRUE(retried.wait());
    ASSERT_TRUE(retried.succeeded());
    EXPECT_EQ(retried.result().value().size(), 1);

    // Both the first attempt and the repeated one are refused now. The bridge then gives up and
    // passes on the text of the bus error.
    gnote.notReadyCalls = 2;
    Answer<Summaries> failed;
    bridge->recentNotes(200, failed.completion());
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.error(), NotesAppError::scriptFailed(QStringLiteral("Object does not exist at path")));
}

TEST_F(GnoteBridgeTest, AGnoteThatDoesNotAnswerTimesOut)
{
    gnote.hangingMethods = {QStringLiteral("ListAllNotes")};
    // Whichever ends the wait, the call's own timeout or the watchdog, the user reads one text.
    const std::pair<int, double> limits[] = {{1, 60.0}, {60, 0.2}};
    for (const auto &[eventTimeout, watchdog] : limits) {
        auto bridge = makeBridge(eventTimeout, watchdog);
        Answer<Summaries> answer;
        bridge->recentNotes(200, answer.completion());
        ASSERT_TRUE(answer.wait());
        EXPECT_EQ(answer.error().message(),
            QStringLiteral(
                "Gnote did not respond in time. Check that Gnote opens normally, then try again."));
    }
}

TEST_F(GnoteBridgeTest, TheWatchdogAnswersFirstAndTheLateAnswerIsDropped)
{
    gnote.hangingMethods = {QStringLiteral("ListAllNotes")};
    auto bridge = makeBridge(60, 0.2);
    Answer<Summaries> answer;
    bridge->recentNotes(200, answer.completion());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.error(), NotesAppError::timedOut());

    // The operation runs on once Gnote answers; the call queued behind it waits for that.
    Answer<QString> next;
    bridge->noteBody(QStringLiteral("note://gnote/none"), next.completion());
    // The fake must have received the call before answerHeld() runs, which answers only what is
    // held at that moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gnote.heldCalls() == 1; }, 60000));
    // A valid, empty listing: it lets the first operation finish, so that the queue moves on to
    // noteBody().
    gnote.answerHeld(QStringList());
    ASSERT_TRUE(next.wait());
    // Still one result, the timeout: the completion is not called a second time with the late
    // list.
    EXPECT_EQ(answer.count(), 1u);
}

TEST_F(GnoteBridgeTest, StoppingTheBridgeEndsAHangingCallAtOnce)
{
    gnote.hangingMethods = {QStringLiteral("ListAllNotes")};
    auto bridge = makeBridge(60, 60.0);
    Answer<Summaries> answer;
    bridge->recentNotes(200, answer.completion());
    // Makes sure that the call is really hanging in Gnote when the bridge is destroyed, not still
    // waiting to be sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gnote.heldCalls() == 1; }, 60000));
    bridge.reset();
    // The completion is not called at all, not even with an error, so whoever stops the bridge
    // must not wait for an answer.
    EXPECT_EQ(answer.count(), 0u);
}

TEST(GnoteBridgeReach, GnoteOutOfReachGivesItsOwnError)
{
    // Holds the service file for all cases, so it has to outlive the bus that reads it.
    QTemporaryDir services;
    struct Case {
        const char *name;
        QStringList serviceDirs;
        QString policy;
        bool servesGnote;
        NotesAppError expected;
    };
    // The second case lets the bus start a program that exits without taking the name, which has
    // to look the same as no Gnote at all. In the third Gnote does run, but the bus refuses to
    // deliver messages to it, which calls for a different text.
    const Case cases[] = {
        {"not installed", {}, {}, false, NotesAppError::notesUnavailable()},
        {"installed but it does not start",
            {PrivateBus::serviceFile(
                services, QString::fromLatin1(GnoteRemote::serviceName), QStringLiteral("/bin/false"))},
            {}, false, NotesAppError::notesUnavailable()},
        {"the bus forbids talking to it", {}, QStringLiteral("<deny send_destination=\"org.gnome.Gnote\"/>"),
            true, NotesAppError::notPermitted()},
    };
    for (const Case &c : cases) {
        // A new bus for each case, since service directories and policy are given when it starts.
        PrivateBus bus(c.serviceDirs, c.policy);
        ASSERT_TRUE(bus.isValid()) << c.name;
        FakeGnote gnote;
        if (c.servesGnote) {
            ASSERT_TRUE(gnote.serve(bus.connect())) << c.name;
        }
        GnoteBridge bridge(bus.connect(), 8, 12.0);
        Answer<Summaries> answer;
        bridge.recentNotes(200, answer.completion());
        ASSERT_TRUE(answer.wait()) << c.name;
        EXPECT_EQ(answer.error(), c.expected) << c.name;
    }

    // No socket exists at this address, so the connection is never open. The bridge still has to
    // answer, or its caller would wait forever.
    GnoteBridge noBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent"), QStringLiteral("none")), 8,
        12.0);
    Answer<QString> answer;
    noBus.noteBody(QStringLiteral("x"), answer.completion());
    ASSERT_TRUE(answer.wait());
    EXPECT_EQ(answer.error().message(), QStringLiteral("Gnote could not be reached."));
}

TEST(GnoteBridgeErrors, BusErrorsMapToTheUsersTexts)
{
    struct Case {
        QDBusError::ErrorType type;
        NotesAppError expected;
    };
    // Several bus errors share one text: NoReply and TimedOut both mean that the answer took too
    // long, ServiceUnknown and Disconnected that nobody is there. InvalidArgs stands for the rest,
    // which keep the message of the bus.
    const Case cases[] = {
        {QDBusError::AccessDenied, NotesAppError::notPermitted()},
        {QDBusError::NoReply, NotesAppError::timedOut()},
        {QDBusError::TimedOut, NotesAppError::timedOut()},
        {QDBusError::ServiceUnknown, NotesAppError::notesUnavailable()},
        {QDBusError::Disconnected, NotesAppError::notesUnavailable()},
        {QDBusError::InvalidArgs, NotesAppError::scriptFailed(QStringLiteral("bad"))},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GnoteRemote::errorFromDbus(QDBusError(c.type, QStringLiteral("bad"))), c.expected)
            << int(c.type);
    // With no message to show, the name of the error takes its place, so the text does not end
    // after the colon.
    EXPECT_EQ(GnoteRemote::errorFromDbus(QDBusError(QDBusError::Failed, QString())).message(),
        QStringLiteral("Gnote reported a problem: error org.freedesktop.DBus.Error.Failed"));
}

} // namespace
