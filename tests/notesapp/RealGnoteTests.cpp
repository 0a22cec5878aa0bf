/*
 * Runs the sync and the D-Bus bridge against an installed Gnote and checks what really arrives on
 * each side. SetUp builds a throwaway home and a private bus, and Gnote starts when something
 * first calls it by name. Each test then sends or imports through the sync and looks at Gnote over
 * a second connection, so the bridge is not checked by its own answers. TearDown ends the sync
 * first, then Gnote; the bus and the home go with the fixture's members.
 */
#include "Answer.h"
#include "DocumentBuilders.h"
#include "PrivateBus.h"
#include "QtPrinters.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "notesapp/GnoteBridge.h"
#include "notesapp/GnoteNoteXml.h"
#include "notesapp/GnoteRemote.h"
#include "notesapp/NotesAppSync.h"
#include "shell/AppSettings.h"
#include "support/FakeAlertPresenter.h"
#include "support/TemporaryEnvironment.h"

#include <QDBusMessage>
#include <QDirIterator>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <iostream>
#include <signal.h>

using namespace std::chrono_literals;

namespace {

using Kind = NotesAppSync::SendOutcome::Kind;

// The sync and the real bridge against the real Gnote, started by D-Bus activation on a bus
// of the test's own with a home folder of its own, on the display the test runs on. Runs
// only where the build asks for it (under xvfb-run, see CMakeLists.txt): elsewhere it would
// start Gnote on the user's display.
class RealGnoteTest : public ::testing::Test {
protected:
    // A skip or a failed assertion returns from here early. TearDown still runs then, which is why
    // it checks that there is a bus.
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("LUMIVANE_REAL_GNOTE"))
            GTEST_SKIP() << "runs as its own test under a virtual display";
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("gnote")).isEmpty())
            << "gnote is not installed";
        ASSERT_TRUE(qEnvironmentVariableIsSet("DISPLAY"));
        ASSERT_TRUE(home.isValid());

        // A copy for the bus and the services it starts; the test's own process keeps its
        // environment.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        const QDir root(home.path());
        for (const char *folder : {"data", "config", "cache", "runtime"})
            root.mkpath(QString::fromLatin1(folder));
        // The XDG rules ask for a runtime folder that its owner alone can access.
        QFile::setPermissions(
            root.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        // Settings stay in memory, so Gnote neither reads nor changes those of the user.
        environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
        // Keeps GTK from connecting to the accessibility bus, which lies outside this test's bus.
        environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        // The installed service files let the bus start Gnote on demand. Started that way, Gnote
        // inherits the environment given here and thus the temporary home.
        bus = std::make_unique<PrivateBus>(
            QStringList {QStringLiteral("/usr/share/dbus-1/services")}, QString(), environment);
        ASSERT_TRUE(bus->isValid());
        // Separate from the connection of the bridge, so the test looks at Gnote as an independent
        // client.
        direct = std::make_unique<QDBusConnection>(bus->connect());
        // Limits no machine under load reaches: these cases are about what arrives.
        sync = makeSync(60, 120.0);
    }

    void TearDown() override
    {
        // Goes first, so that no sync is left to talk to Gnote while it is being stopped.
        sync.reset();
        if (!bus)
            return;
        if (HasFailure())
            std::cerr << "--- the bus and Gnote said ---\n" << bus->log().toStdString() << std::endl;
        // Gnote was started for this test; it ends with it.
        const QDBusMessage owner = busCall(QStringLiteral("GetConnectionUnixProcessID"));
        // If Gnote never started or has already gone, the bus answers with an error and there is
        // no process to end.
        if (owner.type() == QDBusMessage::ReplyMessage) {
            // A test may leave Gnote stopped by SIGSTOP, and a stopped process does not act on
            // SIGTERM until it is continued, so SIGCONT comes first.
            const pid_t pid = pid_t(owner.arguments().value(0).toUInt());
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGTERM);
            // Gnote counts as gone once its name has left the bus; if that does not happen within
            // a minute, it is killed.
            if (!QTest::qWaitFor([this] { return !gnoteRuns(); }, 60000))
                ::kill(pid, SIGKILL);
        }
    }

    // Every sync gets a bridge with a connection of its own. The two limits are passed through to
    // that bridge, so a test can replace the patient sync from SetUp with one that gives up
    // quickly. The callback and the delay are set before start.
    std::unique_ptr<NotesAppSync> makeSync(int eventTimeout, double watchdog)
    {
        auto made = std::make_unique<NotesAppSync>(
            *store, settings, std::make_unique<GnoteBridge>(bus->connect(), eventTimeout, watchdog), &alerts);
        made->setCreateNote([this](const NoteDocument &document) {
            return store->create(std::make_shared<Note>(
                QUuid::createUuid(), document, NoteColor::green, 1.0, Timestamp::now()));
        });
        made->setUpdateDelay(50ms);
        made->start();
        return made;
    }

    // Puts a question about Gnote's name to the bus daemon itself. Such a call does not start
    // Gnote, so it can be used to check whether Gnote runs. It blocks without running the event
    // loop, so completions of the sync do not arrive meanwhile.
    QDBusMessage busCall(const QString &method)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
        call.setArguments({QString::fromLatin1(GnoteRemote::serviceName)});
        return direct->call(call, QDBus::Block, 60000);
    }

    bool gnoteRuns() { return busCall(QStringLiteral("NameHasOwner")).arguments().value(0).toBool(); }

    // Asks Gnote directly, as another of its clients would.
    QVariant gnote(const char *method, const QVariantList &arguments = {})
    {
        // Addressed to Gnote by its service name, so unlike busCall this starts Gnote if it is not
        // running.
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(GnoteRemote::serviceName),
            QString::fromLatin1(GnoteRemote::objectPath), QString::fromLatin1(GnoteRemote::interfaceName),
            QString::fromLatin1(method));
        call.setArguments(arguments);
        const QDBusMessage reply = direct->call(call, QDBus::Block, 60000);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << method << ": " << reply.errorMessage().toStdString();
        // Only the first value of the reply is passed on; a reply without values gives an invalid
        // QVariant.
        return reply.arguments().value(0);
    }

    // Reads Gnote's current state of a note with the same parser the app uses. XML that cannot be
    // read fails the test and gives empty content.
    GnoteNoteXml::Content gnoteNote(const QString &id)
    {
        const auto content = GnoteNoteXml::read(gnote("GetNoteCompleteXml", {id}).toString());
        EXPECT_TRUE(content);
        return content.value_or(GnoteNoteXml::Content {});
    }

    std::shared_ptr<Note> addNote(const NoteDocument &document)
    {
        return store->create(
            std::make_shared<Note>(QUuid::createUuid(), document, NoteColor::yellow, 1.0, Timestamp::now()));
    }

    NotesAppSync::SendOutcome send(const Note &note)
    {
        // Shared with the completion, so an answer that comes after the wait has run out still
        // writes to live memory.
        auto outcome = std::make_shared<std::optional<NotesAppSync::SendOutcome>>();
        sync->send(note, [outcome](const NotesAppSync::SendOutcome &o) { *outcome = o; });
        EXPECT_TRUE(QTest::qWaitFor([outcome] { return outcome->has_value(); }, 60000));
        return outcome->value_or(NotesAppSync::SendOutcome {});
    }

    // Gnote's own file of a note, once it has written it.
    QString savedFile(const QString &id) const
    {
        // The last part of the id names the file: an id ending in "/abc" gives
        // data/gnote/abc.note, below the data folder that SetUp put into the environment.
        const QString path
            = QDir(home.path())
                  .filePath(QStringLiteral("data/gnote/%1.note").arg(id.section(QLatin1Char('/'), -1)));
        QFile file(path);
        // A file that does not exist yet reads as empty text, so callers can poll until Gnote has
        // saved.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Declared first and so destroyed last: the folder is removed only after the bus, which
    // started Gnote inside it, has ended.
    QTemporaryDir home;
    TemporaryEnvironment environment;
    AppSettings settings {environment.defaults()};
    // Opened on a file in the temporary environment, unlike the in-memory store of the other
    // tests.
    std::unique_ptr<NoteStore> store = NoteStore::open(environment.dataFile(QStringLiteral("Notes.store")));
    FakeAlertPresenter alerts;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<QDBusConnection> direct;
    std::unique_ptr<NotesAppSync> sync;
};

TEST_F(RealGnoteTest, SendChangeAndUpdate)
{
    // Makes sure that the send below really has to start Gnote; asking does not start it.
    ASSERT_FALSE(gnoteRuns());
    NoteDocument document;
    // One block of each kind the checks look at, with several styles in one line and a link whose
    // text is its own address.
    document.blocks = {
        block(BlockKind::paragraph, {run(QStringLiteral("Trip"), InlineStyle::bold())}),
        block(BlockKind::paragraph,
            {run(QStringLiteral("pack "), InlineStyle::italic()),
                run(QStringLiteral("light"), InlineStyle::bold()), run(QStringLiteral(" see ")),
                run(QStringLiteral("https://example.org"), {}, QStringLiteral("https://example.org"))}),
        block(BlockKind::bullet, {run(QStringLiteral("socks"))}),
        block(BlockKind::bullet, {run(QStringLiteral("maps"), InlineStyle::strikethrough())}),
        block(BlockKind::checklist, {run(QStringLiteral("tickets"))}, true),
    };
    auto note = addNote(document);

    // Gnote is not running: the send starts it.
    EXPECT_EQ(send(*note).kind, Kind::created);
    ASSERT_TRUE(note->appleNoteID());
    const QString copy = *note->appleNoteID();
    GnoteNoteXml::Content content = gnoteNote(copy);
    EXPECT_EQ(content.title, QStringLiteral("Trip"));
    // Plain text carries no list markers or styles, so the kinds and runs of the blocks are
    // checked separately below.
    EXPECT_EQ(content.body.plainText(),
        QStringLiteral("Trip\npack light see https://example.org\nsocks\nmaps\ntickets"));
    EXPECT_EQ(content.body.blocks[2].kind, BlockKind::bullet);
    EXPECT_EQ(content.body.blocks[3].runs,
        QList<TextRun> {run(QStringLiteral("maps"), InlineStyle::strikethrough())});
    EXPECT_EQ(content.body.blocks[4].kind, BlockKind::checklist);
    // The folder is not set in this test, so the default name applies; Gnote shows the notebook as
    // a tag with the name in lower case.
    EXPECT_EQ(gnote("GetTagsForNote", {copy}).toStringList(),
        QStringList {QStringLiteral("system:notebook:lumivane")});
    EXPECT_EQ(sync->lastError(), std::nullopt);

    // Kept updated: an edit here replaces title and body there, in the same note.
    sync->setKeepUpdated(true, *note);
    // Turning the setting on only schedules a send. The event loop has not run since, so this is
    // still the time of the first send.
    const Timestamp firstSent = *note->appleNotesLastSentAt();
    // Waiting for the scheduled send before editing keeps the two apart. Otherwise the edit could
    // join it, and the next change of time would not prove that an edit alone triggers an update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return *note->appleNotesLastSentAt() != firstSent; }, 60000));
    const Timestamp secondSent = *note->appleNotesLastSentAt();
    store->updateDocument(NoteDocument::fromPlainText(u"Trip to the sea\n- towels"), *note,
        ChangeOrigin::editor, Timestamp::now());
    ASSERT_TRUE(QTest::qWaitFor([&] { return *note->appleNotesLastSentAt() != secondSent; }, 60000));
    // The update went into the same copy. The tag check further down shows that replacing the
    // whole content did not take the note out of its notebook.
    EXPECT_EQ(note->appleNoteID(), copy);
    content = gnoteNote(copy);
    EXPECT_EQ(content.title, QStringLiteral("Trip to the sea"));
    EXPECT_EQ(content.body.plainText(), QStringLiteral("Trip to the sea\ntowels"));
    EXPECT_EQ(gnote("GetTagsForNote", {copy}).toStringList(),
        QStringList {QStringLiteral("system:notebook:lumivane")});

    // Gnote writes its file a few seconds later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return savedFile(copy).contains(QStringLiteral("towels")); }, 60000));

    // A copy deleted in Gnote is made again.
    gnote("DeleteNote", {copy});
    // The link still points to the deleted note. The bridge has to recognise Gnote's answer as a
    // missing note for the sync to make a new copy, which then gets a new id.
    EXPECT_EQ(send(*note).kind, Kind::created);
    EXPECT_NE(note->appleNoteID(), copy);
    EXPECT_EQ(gnoteNote(*note->appleNoteID()).body.plainText(), QStringLiteral("Trip to the sea\ntowels"));
}

TEST_F(RealGnoteTest, AwkwardTextArrivesIntact)
{
    QString big;
    // Each piece has 22 characters, so 47663 pieces give a line of 1048586, just past the limit of
    // 1048576. Every piece holds characters that XML has to escape.
    while (big.size() < 1024 * 1024)
        big += QStringLiteral("0123456789 <&> ]]> \"' ");
    // Text that looks like markup must come back as text. The characters 0x01 and 0x1F are not
    // allowed in XML 1.0, even escaped, so they are missing from the expected text, while the tab
    // is allowed and stays. The last character lies outside the basic plane and takes two QChars.
    const QString awkward = QStringLiteral("a < b && c ]]> d\ttab ") + QChar(0x01) + QChar(0x1F)
        + QStringLiteral("<link:url>not a link</link:url> \u00e9\u2603")
        + QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString expected
        = QStringLiteral("a < b && c ]]> d\ttab <link:url>not a link</link:url> \u00e9\u2603")
        + QString::fromUtf8("\xF0\x9F\x98\x80");
    NoteDocument document;
    document.blocks = {block(BlockKind::paragraph, {run(QStringLiteral("Awkward & <odd>"))}),
        block(BlockKind::paragraph, {run(awkward)}), block(BlockKind::paragraph, {run(big)})};
    auto note = addNote(document);
    const auto sent = send(*note);
    ASSERT_EQ(sent.kind, Kind::created) << (sent.error ? sent.error->message().toStdString() : std::string());

    Answer<std::shared_ptr<Note>> imported;
    // Reads the copy back through the bridge, so the text makes the full round trip. The name is
    // only needed for a body without text and can be left out.
    sync->importNote(*note->appleNoteID(), QString(), imported.completion());
    ASSERT_TRUE(imported.wait());
    ASSERT_TRUE(imported.succeeded()) << imported.error().message().toStdString();
    const NoteDocument back = NoteDocument::decode(imported.result().value()->documentData());
    ASSERT_EQ(back.blocks.size(), 3);
    EXPECT_EQ(back.blocks[0].plainText(), QStringLiteral("Awkward & <odd>"));
    EXPECT_EQ(back.blocks[1].plainText(), expected);
    // Compared as a boolean, since EXPECT_EQ would print both megabyte lines on a failure.
    EXPECT_TRUE(back.blocks[2].plainText() == big) << "the megabyte line came back changed";
}

TEST_F(RealGnoteTest, ImportsTwoNotes)
{
    // Two notes made in Gnote, as its own editor saves them.
    const auto make = [this](const QString &title, const QString &content) {
        // Making a note takes two steps: Gnote first creates it under its title and returns the
        // id, then its whole XML is replaced.
        const QString id = gnote("CreateNamedNote", {title}).toString();
        // The content goes in as markup without escaping, so callers must pass well-formed XML
        // that repeats the title as its first line. Passing both values to one arg call keeps a
        // percent sign in the title from being taken for a placeholder.
        const QString xml = QStringLiteral("<?xml version=\"1.0\"?><note version=\"0.3\" "
                                           "xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
                                           "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" "
                                           "xmlns=\"http://beatniksoftware.com/tomboy\">"
                                           "<title>%1</title><text xml:space=\"preserve\"><note-content "
                                           "version=\"0.1\">%2</note-content></text></note>")
                                .arg(title, content);
        EXPECT_TRUE(gnote("SetNoteCompleteXml", {id, xml}).toBool());
        return id;
    };
    // The import's own list starts Gnote, which serves other clients only a moment later.
    Answer<QList<NotesAppNoteSummary>> firstList;
    sync->recentNotes(200, firstList.completion());
    ASSERT_TRUE(firstList.wait());
    ASSERT_TRUE(firstList.succeeded()) << firstList.error().message().toStdString();

    // The line breaks sit inside the list items, before their closing tags, and the text after the
    // list follows without one.
    const QString shopping = make(QStringLiteral("Shopping"),
        QStringLiteral("Shopping\n<list><list-item dir=\"ltr\">apples\n</list-item><list-item "
                       "dir=\"ltr\"><bold>pears</bold>"
                       "\n</list-item></list>from <link:url>https://market.example</link:url>\n"));
    const QString plain = make(QStringLiteral("Plain"), QStringLiteral("Plain\njust <italic>text</italic>"));

    Answer<QList<NotesAppNoteSummary>> listed;
    sync->recentNotes(200, listed.completion());
    ASSERT_TRUE(listed.wait());
    ASSERT_TRUE(listed.succeeded()) << listed.error().message().toStdString();
    const QList<NotesAppNoteSummary> notes = listed.result().value();
    // Checked with contains, so other notes that Gnote may list do not matter.
    ASSERT_TRUE(notes.contains(NotesAppNoteSummary {shopping, QStringLiteral("Shopping")}));
    ASSERT_TRUE(notes.contains(NotesAppNoteSummary {plain, QStringLiteral("Plain")}));

    auto outcome = std::make_shared<std::optional<NotesAppSync::ImportOutcome>>();
    sync->importNotes({{shopping, QStringLiteral("Shopping")}, {plain, QStringLiteral("Plain")}},
        [outcome](const NotesAppSync::ImportOutcome &o) { *outcome = o; });
    ASSERT_TRUE(QTest::qWaitFor([outcome] { return outcome->has_value(); }, 60000));
    EXPECT_EQ(**outcome, (NotesAppSync::ImportOutcome {2, std::nullopt}));
    ASSERT_EQ(store->notes().size(), 2);

    std::shared_ptr<Note> list;
    // Picked by title, so the test does not rely on the order of the store.
    for (const auto &note : store->notes()) {
        if (note->title() == QStringLiteral("Shopping"))
            list = note;
    }
    ASSERT_TRUE(list);
    const NoteDocument document = NoteDocument::decode(list->documentData());
    // Four blocks: the title, two bullets and the line with the link. The breaks inside the items
    // and the one at the very end add no empty blocks.
    ASSERT_EQ(document.blocks.size(), 4);
    EXPECT_EQ(document.blocks[1].kind, BlockKind::bullet);
    EXPECT_EQ(document.blocks[2].kind, BlockKind::bullet);
    EXPECT_EQ(document.blocks[2].runs, QList<TextRun> {run(QStringLiteral("pears"), InlineStyle::bold())});
    // Gnote's link element holds only the address, which becomes both the text of the run and its
    // link.
    EXPECT_EQ(document.blocks[3].runs,
        (QList<TextRun> {run(QStringLiteral("from ")),
            run(QStringLiteral("https://market.example"), {}, QStringLiteral("https://market.example"))}));

    // A note whose text is already here is copied all the same: an import makes a new note.
    Answer<std::shared_ptr<Note>> again;
    sync->importNote(plain, QStringLiteral("Plain"), again.completion());
    ASSERT_TRUE(again.wait());
    ASSERT_TRUE(again.succeeded()) << again.error().message().toStdString();
    // The batch import made one "Plain" and this import a second, so the count below is two.
    const NoteStore::NoteList all = store->notes();
    EXPECT_EQ(std::count_if(all.cbegin(), all.cend(),
                  [](const auto &note) { return note->title() == QStringLiteral("Plain"); }),
        2);
}

// Freezes Gnote during an update and checks that neither side changes: the note keeps its
// attributes, and Gnote keeps the earlier text.
TEST_F(RealGnoteTest, NotAnsweringChangesNothing)
{
    auto note = addNote(NoteDocument::fromPlainText(u"Frozen\nfirst"));
    ASSERT_EQ(send(*note).kind, Kind::created);
    const QString copy = *note->appleNoteID();
    // The setting to keep the copy updated is off, so this edit goes nowhere until the send below.
    // It is saved before the snapshot, so that only the send can make a difference.
    store->updateDocument(
        NoteDocument::fromPlainText(u"Frozen\nsecond"), *note, ChangeOrigin::editor, Timestamp::now());
    store->save();
    const NoteAttributes before = note->attributes();

    const pid_t pid
        = pid_t(busCall(QStringLiteral("GetConnectionUnixProcessID")).arguments().value(0).toUInt());
    // A reply without a number would give 0, and kill with 0 signals the whole process group of
    // the test.
    ASSERT_GT(pid, 0);
    // A stopped process keeps its name on the bus, so calls are delivered but get no answer. That
    // is different from a Gnote that is not running, which the bus would start again.
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    // The generous limits from SetUp are replaced with 1 and 2.0, so that the bridge reports the
    // timeout well before the wait in send runs out.
    sync = makeSync(1, 2.0);
    const auto outcome = send(*note);
    EXPECT_EQ(outcome, (NotesAppSync::SendOutcome {Kind::failed, NotesAppError::timedOut()}));
    EXPECT_EQ(sync->lastError(),
        QStringLiteral("Gnote did not respond in time. Check that Gnote opens normally, then try again."));
    EXPECT_EQ(note->attributes(), before);
    // Shown as after a send from the menu: the alert carries the same words that lastError keeps.
    sync->presentSendResult(outcome, note->id());
    ASSERT_EQ(alerts.presented.size(), 1);
    EXPECT_EQ(alerts.presented[0].messageText, QStringLiteral("Gnote could not be reached"));
    EXPECT_EQ(alerts.presented[0].informativeText, *sync->lastError());

    // Woken up, Gnote still holds the copy as it was.
    ::kill(pid, SIGCONT);
    // A change still queued for the frozen process would be carried out now that it runs again;
    // the old text shows that the send which was reported as failed has not taken effect later.
    EXPECT_EQ(gnoteNote(copy).body.plainText(), QStringLiteral("Frozen\nfirst"));
}

} // namespace
