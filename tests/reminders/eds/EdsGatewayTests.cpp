// The task service's headers come before Qt's.
#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

// clang-format off
#include "CalDavServer.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "reminders/ReminderChecklist.h"
#include "reminders/RemindersGatewayModule.h"
#include "reminders/RemindersSync.h"
#include "reminders/eds/EdsRemindersGateway.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "support/FakeAlertPresenter.h"
#include "support/TemporaryEnvironment.h"
// clang-format on

#include <QDateTime>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Upper limit in milliseconds for a single wait. QTest::qWaitFor keeps the event loop running and
// returns as soon as its condition holds, so a passing test spends only the time the service
// needs.
constexpr int wait = 60000;

// Turns a callback request into a return value. T has to be named at the call, since it can't be
// deduced from a lambda. A timeout or an error is recorded as a test failure and gives a default
// T; the test itself goes on, so callers check sizes or ids before they index into the answer.
template <typename T> T await(const std::function<void(RemindersGateway::Completion<T>)> &request)
{
    std::optional<RemindersResult<T>> answer;
    request([&](RemindersResult<T> result) { answer.emplace(std::move(result)); });
    // The answer may come during the request or later from the event loop. Both work, because the
    // condition looks at the stored optional and not at the moment of the call.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, wait));
    if (!answer || !answer->hasValue()) {
        ADD_FAILURE() << (answer ? answer->error().description().toStdString() : "no answer");
        return T();
    }
    return answer->value();
}

// Reads a list's tasks in the order the gateway gives them. A list that doesn't exist comes back
// from the gateway as a success without a value, which is flattened to an empty list here; a test
// that must tell the two apart has to call reminders() itself.
QList<RemoteReminder> fetch(EdsRemindersGateway &gateway, const QString &listID)
{
    return await<RemindersGateway::Fetch>([&](auto done) {
        gateway.reminders(listID, done);
    }).value_or(QList<RemoteReminder>());
}

// Asks for access and waits for the answer. Only a missing answer fails here; a refusal is
// returned as false, and the caller decides what it means.
bool connect(RemindersGateway &gateway)
{
    std::optional<bool> granted;
    gateway.requestAccess([&](bool answer) { granted = answer; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, wait));
    return granted.value_or(false);
}

// A time on one fixed day, 15 March 2026, in the machine's own time zone. The day matters to the
// checks on stored text, such as 20260315 in a DUE line.
Timestamp localTime(int hour, int minute, int second)
{
    return Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 15), QTime(hour, minute, second)));
}

// Another program on the same task lists, through the service's own client library.
class OtherProgram {
public:
    // Connects with a registry and client separate from the gateway under test, so its writes
    // reach that gateway through the service, as another program's would. The list id is used
    // directly as the service's source UID.
    explicit OtherProgram(const QString &listID)
    {
        GError *error = nullptr;
        m_registry = e_source_registry_new_sync(nullptr, &error);
        EXPECT_TRUE(m_registry) << (error ? error->message : "");
        ESource *source = e_source_registry_ref_source(m_registry, listID.toUtf8().constData());
        // The largest guint32 tells the client library not to wait for the backend to get fully
        // connected to its store.
        m_client = E_CAL_CLIENT(
            e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS, guint32(-1), nullptr, &error));
        EXPECT_TRUE(m_client) << (error ? error->message : "");
        g_object_unref(source);
        g_clear_error(&error);
    }
    ~OtherProgram()
    {
        g_clear_object(&m_client);
        g_clear_object(&m_registry);
    }

    // Stores a task given as iCalendar text. The id the service settles on isn't returned, so a
    // test that needs to find the task again writes a UID into the text.
    void create(const QByteArray &vtodo)
    {
        ICalComponent *task = i_cal_component_new_from_string(vtodo.constData());
        ASSERT_TRUE(task);
        GError *error = nullptr;
        EXPECT_TRUE(e_cal_client_create_object_sync(
            m_client, task, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error))
            << (error ? error->message : "");
        g_clear_error(&error);
        g_object_unref(task);
    }
    // Returns the stored task as iCalendar text, or an empty array if it can't be fetched. Tests
    // poll this for emptiness to see that a deletion has reached the service.
    QByteArray read(const QString &uid)
    {
        ICalComponent *task = nullptr;
        if (!e_cal_client_get_object_sync(
                m_client, uid.toUtf8().constData(), nullptr, &task, nullptr, nullptr))
            return {};
        // The library hands over newly allocated text. QByteArray copies it, so it can be freed
        // before returning.
        gchar *text = i_cal_component_as_ical_string(task);
        QByteArray result(text);
        g_free(text);
        g_object_unref(task);
        return result;
    }
    // Fetches the whole task, lets the callback change it and writes the whole task back, so
    // properties the callback doesn't touch stay as they were.
    void edit(const QString &uid, const std::function<void(ICalComponent *)> &change)
    {
        ICalComponent *task = nullptr;
        ASSERT_TRUE(e_cal_client_get_object_sync(
            m_client, uid.toUtf8().constData(), nullptr, &task, nullptr, nullptr));
        change(task);
        EXPECT_TRUE(e_cal_client_modify_object_sync(
            m_client, task, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
        g_object_unref(task);
    }
    // Deletes the whole list, as a task app's "delete list" does.
    void removeList()
    {
        GError *error = nullptr;
        EXPECT_TRUE(e_source_remove_sync(e_client_get_source(E_CLIENT(m_client)), nullptr, &error))
            << (error ? error->message : "");
        g_clear_error(&error);
    }
    // The null recurrence id together with E_CAL_OBJ_MOD_ALL addresses the task as a whole and not
    // one occurrence of it.
    void remove(const QString &uid)
    {
        EXPECT_TRUE(e_cal_client_remove_object_sync(m_client, uid.toUtf8().constData(), nullptr,
            E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr));
    }
    void removeAll()
    {
        // The query "#t" is the expression for true and so matches every task. The result is a
        // list of our own, which is why tasks can be deleted while walking it.
        GSList *tasks = nullptr;
        ASSERT_TRUE(e_cal_client_get_object_list_sync(m_client, "#t", &tasks, nullptr, nullptr));
        for (GSList *task = tasks; task; task = task->next)
            remove(QString::fromUtf8(i_cal_component_get_uid(I_CAL_COMPONENT(task->data))));
        e_util_free_nullable_object_slist(tasks);
    }

private:
    ESourceRegistry *m_registry = nullptr;
    ECalClient *m_client = nullptr;
};

// The sync over a gateway of its own, with a store of linked notes.
class LinkedNotes {
public:
    // Sync starts in the constructor body, when the members it works with have been built.
    LinkedNotes() { sync.start(); }

    // Creates a note through the store. Lines starting with "- [ ]" or "- [x]" become open or
    // ticked checklist items, and a plain first line takes block 0, so the first item after it is
    // block 1.
    std::shared_ptr<Note> add(const char16_t *text)
    {
        return store->create(std::make_shared<Note>(
            QUuid::createUuid(), NoteDocument::fromPlainText(text), NoteColor::green, 1.0, Timestamp::now()));
    }
    // Turns sync on as the note menu does, or for the given list, and waits for its run.
    void link(const std::shared_ptr<Note> &note, const std::optional<QString> &listID = std::nullopt)
    {
        std::optional<RemindersSync::EnableResult> result;
        sync.enableSync(note, listID, [&](const auto &r) { result = r; });
        // A failed assertion leaves only this method, not the calling test. The caller goes on
        // with a note that may not be linked.
        ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, wait));
        EXPECT_EQ(result->kind, RemindersSync::EnableResult::Kind::enabled) << result->message.toStdString();
    }
    // Changes a decoded copy and hands it to the store marked as an editor change, the way typing
    // in the note would arrive. The note keeps its old content until updateDocument runs.
    void edit(Note &note, const std::function<void(NoteDocument &)> &change)
    {
        NoteDocument document = NoteDocument::decode(note.documentData());
        change(document);
        store->updateDocument(document, note, ChangeOrigin::editor, Timestamp::now());
    }

    // The order of these members matters: settings need the environment, and sync holds on to the
    // store, settings, diagnostics and alerts. Being declared last, sync is also destroyed first,
    // while those still exist.
    TemporaryEnvironment environment;
    AppSettings settings {environment.defaults()};
    std::unique_ptr<NoteStore> store = NoteStore::open(std::nullopt);
    Diagnostics diagnostics;
    FakeAlertPresenter alerts;
    // The gateway here is separate from the fixture's, which lets a test observe the service
    // without going through the sync. Both timings are 50 ms, short beside the 60 s limit of the
    // waits.
    RemindersSync sync {*store, settings, std::make_unique<EdsRemindersGateway>(), diagnostics, alerts,
        RemindersSync::Timing {std::chrono::milliseconds(50), std::chrono::milliseconds(50)}};
};

QStringList titlesOf(const QList<RemoteReminder> &tasks)
{
    QStringList titles;
    for (const RemoteReminder &task : tasks)
        titles.append(task.fields.title);
    return titles;
}

// Source UID of the task list the service always has. It can't be removed, so it is emptied
// between tests, and it also serves as a second list to move tasks to.
constexpr const char *builtInList = "system-task-list";

// What tests before this one left on the same bus is taken away: the service holds its
// built-in task list alone, empty and the default, and no account.
void startAfresh()
{
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    // A null source resets the default to the built-in list. An earlier test may have made a list
    // on its account the default, and that list is about to go.
    e_source_registry_set_default_task_list(registry, nullptr);
    // Collects three kinds of leftovers: removable lists directly under the local "local-stub"
    // parent, sources whose parent is an "account-" source, and those accounts themselves. Each
    // source returned carries a reference that the caller must release.
    const auto leftOver = [registry] {
        QList<ESource *> found;
        GList *sources = e_source_registry_list_sources(registry, nullptr);
        for (GList *item = sources; item; item = item->next) {
            auto *source = E_SOURCE(item->data);
            const QString parent = QString::fromUtf8(e_source_get_parent(source));
            if ((e_source_get_removable(source) && parent == u"local-stub"_qs)
                || parent.startsWith(u"account-"_qs)
                || QString::fromUtf8(e_source_get_uid(source)).startsWith(u"account-"_qs))
                found.append(E_SOURCE(g_object_ref(source)));
        }
        // This drops the references the listing gave out. The sources collected above survive
        // because each took one more.
        g_list_free_full(sources, g_object_unref);
        return found;
    };
    for (ESource *source : leftOver()) {
        // The result is ignored on purpose: a list may already have left with its account, and the
        // wait below decides whether everything is gone.
        e_source_remove_sync(source, nullptr, nullptr);
        g_object_unref(source);
    }
    // The lists of an account leave with it, a moment later.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<ESource *> remaining = leftOver();
            for (ESource *source : remaining)
                g_object_unref(source);
            return remaining.isEmpty();
        },
        wait));
    g_object_unref(registry);
    OtherProgram(QString::fromLatin1(builtInList)).removeAll();
}

// Gives each test a connected gateway and a "Lumivane" list on a service cleaned beforehand. Tests
// change the service's real state, so they rely on SetUp for a known start and not on the order in
// which they run.
class EdsGateway : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running. The cleaning comes
    // before the gateway is connected, and access must still be undetermined until it is asked
    // for.
    void SetUp() override
    {
        if (qEnvironmentVariableIsSet("LUMIVANE_WITHOUT_TASK_SERVICE"))
            GTEST_SKIP() << "runs where the task service can be started";
        startAfresh();
        ASSERT_EQ(gateway.access(), RemindersAccess::notDetermined);
        ASSERT_TRUE(connect(gateway));
        list = await<ReminderListInfo>(
            [&](auto done) { gateway.ensureListNamed(QStringLiteral("Lumivane"), done); });
        ASSERT_FALSE(list.id.isEmpty());
    }

    EdsRemindersGateway gateway;
    ReminderListInfo list;
};

// Takes one set of tasks through creating, updating, deleting and moving, and looks at the stored
// text from outside where the gateway's own reading would not show the form chosen.
TEST_F(EdsGateway, WritesTasksAndReadsThemBack)
{
    EXPECT_EQ(gateway.access(), RemindersAccess::granted);
    // Asking for the same name again must find the existing list and not make a second one.
    const auto again = await<ReminderListInfo>(
        [&](auto done) { gateway.ensureListNamed(QStringLiteral("Lumivane"), done); });
    EXPECT_EQ(again.id, list.id);
    const QList<ReminderListInfo> lists = gateway.availableLists();
    EXPECT_EQ(std::count_if(lists.cbegin(), lists.cend(),
                  [&](const auto &l) { return l.id == list.id && l.title == list.title; }),
        1);
    const auto personal = std::find_if(
        lists.cbegin(), lists.cend(), [](const auto &l) { return l.id == QLatin1String(builtInList); });
    ASSERT_NE(personal, lists.cend());

    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    // Due times are kept to the minute: 9:30:45 comes back as 9:30:00. For Eggs 0:00:30 becomes
    // midnight, and midnight is stored as a date without a time, hence the DUE;VALUE=DATE line
    // expected below. Tea has no due date.
    const auto created = await<RemindersGateway::Applied>([&](auto done) {
        gateway.applyChanges({{a, {QStringLiteral("Milk"), false, localTime(9, 30, 45)}},
                                 {b, {QStringLiteral("Eggs"), true, localTime(0, 0, 30)}},
                                 {c, {QStringLiteral("Tea"), false, {}}}},
            {}, {}, list.id, done);
    }).created;
    ASSERT_EQ(created.size(), 3);
    QList<RemoteReminder> tasks = fetch(gateway, list.id);
    ASSERT_EQ(tasks.size(), 3);
    EXPECT_EQ(tasks[0].id, created[a].id);
    EXPECT_EQ(tasks[0].fields, (ReminderFields {QStringLiteral("Milk"), false, localTime(9, 30, 0)}));
    EXPECT_EQ(tasks[1].fields, (ReminderFields {QStringLiteral("Eggs"), true, localTime(0, 0, 0)}));
    EXPECT_EQ(tasks[2].id, created[c].id);
    EXPECT_TRUE(tasks[0].lastModified);
    OtherProgram other(list.id);
    EXPECT_TRUE(other.read(created[b].id).contains("DUE;VALUE=DATE:20260315"));

    // One batch: updates of a task and of one that is not there, deletions listed twice and one
    // of a task that is not there.
    const auto applied = await<RemindersGateway::Applied>([&](auto done) {
        gateway.applyChanges({},
            {{created[a].id, {QStringLiteral("Milk"), true, localTime(9, 30, 0)}},
                {QStringLiteral("gone"), {QStringLiteral("Gone"), false, {}}}},
            {created[c].id, created[c].id, QStringLiteral("not-there")}, list.id, done);
    });
    // Only the update of a missing task is reported as vanished. Deleting something twice, or
    // something that isn't there, counts as done and doesn't fail the batch. Of three tasks, one
    // deletion leaves two.
    EXPECT_EQ(applied.vanished, QSet<QString> {QStringLiteral("gone")});
    tasks = fetch(gateway, list.id);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_TRUE(tasks[0].fields.isCompleted);

    await<RemindersGateway::Done>(
        [&](auto done) { gateway.moveReminders({created[a].id}, list.id, personal->id, done); });
    EXPECT_EQ(fetch(gateway, list.id).size(), 1);
    // The moved task is recognised by its title, as its id on the new list isn't assumed to be the
    // old one. Eggs alone stays behind.
    const QList<RemoteReminder> moved = fetch(gateway, personal->id);
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved[0].fields.title, QStringLiteral("Milk"));

    // Called without fetch(), which would hide the difference checked here: an unknown list is a
    // successful answer with no value, neither an error nor an empty list.
    std::optional<RemindersResult<RemindersGateway::Fetch>> gone;
    gateway.reminders(QStringLiteral("no-such-list"), [&](auto result) { gone.emplace(result); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.has_value(); }, wait));
    ASSERT_TRUE(gone->hasValue());
    EXPECT_FALSE(gone->value().has_value());
}

// Writes due dates from the edges of the calendar and expects the same instants back, then reads
// edge dates written by another program.
TEST_F(EdsGateway, DueDatesAcrossTheWholeCalendarGoBothWays)
{
    const auto local = [](int year, int month, int day, int hour, int minute) {
        return Timestamp::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute)));
    };
    // The cases include the first and last days with a four-digit year, a time before 1970, and
    // the minute in 2038 in which a signed 32-bit count of seconds runs out in UTC.
    const QList<Timestamp> dates {local(3026, 3, 15, 10, 15), local(9999, 12, 31, 0, 0),
        local(9999, 12, 31, 23, 59), local(1, 1, 1, 0, 0), local(1969, 12, 31, 23, 30),
        local(2038, 1, 19, 3, 14),
        // Beyond what a task's due date holds, yet kept.
        local(12000, 6, 1, 8, 0)};
    QList<ReminderPlan::Create> creates;
    for (const Timestamp &date : dates)
        creates.append({QUuid::createUuid(), {QStringLiteral("Due"), false, date}});
    const auto created = await<RemindersGateway::Applied>([&](auto done) {
        gateway.applyChanges(creates, {}, {}, list.id, done);
    }).created;
    const QList<RemoteReminder> tasks = fetch(gateway, list.id);
    ASSERT_EQ(tasks.size(), dates.size());
    for (qsizetype i = 0; i < dates.size(); ++i) {
        EXPECT_EQ(tasks[i].id, created[creates[i].blockID].id);
        EXPECT_EQ(tasks[i].fields.dueDate, dates[i])
            << dates[i].toDateTime().toString(Qt::ISODate).toStdString();
    }

    OtherProgram other(list.id);
    // A due time other than midnight is written as local time with no zone: 10:15 becomes T101500,
    // without a Z.
    EXPECT_TRUE(other.read(tasks[0].id).contains("DUE:30260315T101500"));
    other.create("BEGIN:VTODO\r\nUID:last-day\r\nSUMMARY:Last\r\nDUE;VALUE=DATE:99991231\r\nEND:VTODO\r\n");
    // The Z makes this UTC. East of Greenwich its local time is already in year 10000, for example
    // 00:59 on 1 January at UTC+1, so reading it must not stop at four-digit years.
    other.create("BEGIN:VTODO\r\nUID:last-minute\r\nSUMMARY:Last\r\nDUE:99991231T235900Z\r\nEND:VTODO\r\n");
    const QList<RemoteReminder> outside = fetch(gateway, list.id);
    // A task that isn't found gives no date, so a missing task fails the comparisons below just as
    // a wrong date does.
    const auto due = [&](const char *id) {
        for (const RemoteReminder &task : outside) {
            if (task.id == QLatin1String(id))
                return task.fields.dueDate;
        }
        return std::optional<Timestamp>();
    };
    EXPECT_EQ(due("last-day"), local(9999, 12, 31, 0, 0));
    EXPECT_EQ(due("last-minute"),
        Timestamp::fromDateTime(QDateTime(QDate(9999, 12, 31), QTime(23, 59), QTimeZone::utc())));
}

// Tasks from another program must raise the change callback and be readable even when they are
// huge, malformed or in another time zone.
TEST_F(EdsGateway, OutsideChangesAreReportedAndOddTasksRead)
{
    fetch(gateway, list.id);
    int changes = 0;
    gateway.setOnExternalChange([&] { ++changes; });

    const QByteArray huge(1024 * 1024, 'x');
    OtherProgram other(list.id);
    other.create(
        "BEGIN:VTODO\r\nUID:huge\r\nSUMMARY:" + huge + "\r\nDESCRIPTION:" + huge + "\r\nEND:VTODO\r\n");
    // The due date has month 13, day 99 and impossible hours. The task must still be read, only
    // without a due date. Its title is checked up to the control characters, and what becomes of
    // those is left open.
    other.create("BEGIN:VTODO\r\nUID:odd\r\nSUMMARY:tab\there\\nline \x01\x7f "
                 "end\r\nDUE:20261399T999999\r\nEND:VTODO\r\n");
    other.create("BEGIN:VTODO\r\nUID:zoned\r\nSUMMARY:Call\r\nDUE;TZID=/freeassociation.sourceforge.net/"
                 "Europe/Berlin:20260315T100000\r\nEND:VTODO\r\n");
    other.create("BEGIN:VTODO\r\nSUMMARY:no uid\r\nEND:VTODO\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, wait));

    const QList<RemoteReminder> tasks = fetch(gateway, list.id);
    // An unknown id gives an empty task. That alone would pass the check for no due date on "odd",
    // so the title check before it also proves that the task was found.
    const auto task = [&](const QString &id) {
        const auto it = std::find_if(tasks.cbegin(), tasks.cend(), [&](const auto &t) { return t.id == id; });
        return it == tasks.cend() ? RemoteReminder() : *it;
    };
    EXPECT_EQ(task(QStringLiteral("huge")).fields.title.size(), huge.size());
    EXPECT_TRUE(task(QStringLiteral("odd")).fields.title.startsWith(QStringLiteral("tab\there\nline ")));
    EXPECT_EQ(task(QStringLiteral("odd")).fields.dueDate, std::nullopt);
    // Berlin is one hour ahead of UTC on 15 March, before summer time starts, so 10:00 there is
    // 9:00 UTC.
    EXPECT_EQ(task(QStringLiteral("zoned")).fields.dueDate,
        Timestamp::fromDateTime(QDateTime(QDate(2026, 3, 15), QTime(9, 0), QTimeZone::utc())));

    // Completing the task keeps what it carries besides.
    await<RemindersGateway::Applied>([&](auto done) {
        gateway.applyChanges(
            {}, {{QStringLiteral("huge"), {QString::fromLatin1(huge), true, {}}}}, {}, list.id, done);
    });
    const QByteArray stored = other.read(QStringLiteral("huge"));
    EXPECT_TRUE(stored.contains("STATUS:COMPLETED"));
    // Title and description hold 1,048,576 letters each, so at least 2,097,152 must remain.
    // Letters are counted because iCalendar text folds long lines, which would defeat a search for
    // the unbroken string.
    EXPECT_GT(stored.count('x'), 2 * huge.size() - 1);
}

// Follows changes in both directions: completing, adding and deleting in the list, then deleting
// in the note. Each step waits for the one before, since the block positions depend on it.
TEST_F(EdsGateway, ALinkedNoteFollowsItsList)
{
    LinkedNotes linked;
    auto note = linked.add(u"Shopping\n- [ ] Milk\n- [ ] Bread");
    linked.link(note, list.id);
    const QList<RemoteReminder> tasks = fetch(gateway, list.id);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].fields.title, QStringLiteral("Milk"));

    // Decodes the note afresh at each call, so a wait sees the latest content. An index past the
    // end gives a default block and not a crash, which lets a test poll for a block that is still
    // to come.
    const auto block
        = [&](int index) { return NoteDocument::decode(note->documentData()).blocks.value(index); };
    OtherProgram other(list.id);
    other.edit(
        tasks[0].id, [](ICalComponent *task) { i_cal_component_set_status(task, I_CAL_STATUS_COMPLETED); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return block(1).isChecked; }, wait));

    other.create("BEGIN:VTODO\r\nUID:outside\r\nSUMMARY:Butter\r\nEND:VTODO\r\n");
    // Title, Milk and Bread fill blocks 0 to 2, so Butter arrives as block 3. Once Bread's task is
    // deleted below, Butter moves up to block 2.
    ASSERT_TRUE(QTest::qWaitFor([&] { return block(3).reminderID == QStringLiteral("outside"); }, wait));

    other.remove(tasks[1].id);
    ASSERT_TRUE(QTest::qWaitFor([&] { return block(2).reminderID == QStringLiteral("outside"); }, wait));

    linked.edit(*note, [](NoteDocument &document) { document.blocks.removeAt(1); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return other.read(tasks[0].id).isEmpty(); }, wait));
    EXPECT_EQ(fetch(gateway, list.id).size(), 1);
}

// Checks how changes made on both sides while sync was off are merged when it comes back on.
TEST_F(EdsGateway, TurningSyncOffAndOnGoesOnFromWhereItStopped)
{
    LinkedNotes linked;
    auto note = linked.add(u"Trip\n- [ ] Milk\n- [ ] Bread\n- [ ] Tea");
    linked.link(note, list.id);
    const QList<RemoteReminder> tasks = fetch(gateway, list.id);
    ASSERT_EQ(titlesOf(tasks), (QStringList {u"Milk"_qs, u"Bread"_qs, u"Tea"_qs}));
    linked.sync.disableSync(*note);

    // While sync is off two tasks are deleted there, and one of their items is edited here.
    OtherProgram other(list.id);
    other.remove(tasks[0].id);
    other.remove(tasks[1].id);
    linked.edit(*note, [](NoteDocument &document) { document.blocks[2].runs[0].text = u"Rolls"_qs; });

    // No list is given, so the note must return to the list it remembers.
    linked.link(note);
    EXPECT_EQ(note->remindersListID(), list.id);
    const auto items = [&] { return checklistItems(NoteDocument::decode(note->documentData())); };
    // Milk was deleted there and untouched here, so its item goes. Bread was deleted there but
    // edited here, so the edit wins and Rolls gets a new task. Tea keeps its task, which leaves
    // two items.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return items().size() == 2 && items()[0].reminderID != tasks[1].id; }, wait));
    EXPECT_EQ(items()[0].fields.title, u"Rolls"_qs);
    EXPECT_EQ(items()[1].reminderID, tasks[2].id);
    // Rolls comes after Tea in the list although it stands before it in the note, because its task
    // was created later.
    EXPECT_EQ(titlesOf(fetch(gateway, list.id)), (QStringList {u"Tea"_qs, u"Rolls"_qs}));

    // And it keeps syncing.
    linked.edit(*note, [](NoteDocument &document) { document.blocks[1].isChecked = true; });
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return other.read(*items()[0].reminderID).contains("COMPLETED"); }, wait));
}

// Losing the list must turn sync off without losing the checklist, and turning it on again must
// create the tasks elsewhere with their ticks.
TEST_F(EdsGateway, AChecklistKeptWhenItsListWasDeletedGoesToTheNextList)
{
    LinkedNotes linked;
    auto note = linked.add(u"Trip\n- [ ] Milk\n- [x] Bread");
    linked.link(note, list.id);
    ASSERT_EQ(fetch(gateway, list.id).size(), 2);

    // The temporary client lives only for this statement. The note's own sync has to notice the
    // loss by itself.
    OtherProgram(list.id).removeList();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !note->remindersSyncEnabled(); }, wait));
    EXPECT_EQ(linked.sync.lastError(), RemindersError::listMissing().message());

    linked.link(note);
    ASSERT_TRUE(note->remindersListID());
    EXPECT_NE(*note->remindersListID(), list.id);
    const QList<RemoteReminder> moved = fetch(gateway, *note->remindersListID());
    ASSERT_EQ(titlesOf(moved), (QStringList {u"Milk"_qs, u"Bread"_qs}));
    EXPECT_TRUE(moved[1].fields.isCompleted);
    const QList<ChecklistItem> items = checklistItems(NoteDocument::decode(note->documentData()));
    ASSERT_EQ(items.size(), 2);
    // The items must point to the new tasks; ids from the deleted list would link them to nothing.
    EXPECT_EQ(items[0].reminderID, moved[0].id);
    EXPECT_EQ(items[1].reminderID, moved[1].id);
}

// The user's default task list is on a CalDAV account, set up as the desktop's online
// accounts do it (a collection the service fills from the server) before the service starts.
TEST(EdsGatewayOnAnAccount, TheLumivaneListIsMadeOnTheAccountOfTheDefaultList)
{
    if (qEnvironmentVariableIsSet("LUMIVANE_WITHOUT_TASK_SERVICE"))
        GTEST_SKIP() << "runs where the task service can be started";
    startAfresh();
    CalDavServer server;
    ASSERT_TRUE(server.isRunning()) << server.log().toStdString();
    const QDir sources(qEnvironmentVariable("XDG_CONFIG_HOME") + u"/evolution/sources"_qs);
    ASSERT_TRUE(sources.mkpath(u"."_qs));
    // A name of its own: the service may still know an account of an earlier test by its name.
    const QByteArray accountUID = "account-" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    // The service takes a source's UID from its file name without ".source". That is why the
    // parent of the account's lists can be compared with accountUID later.
    QFile account(sources.filePath(QString::fromLatin1(accountUID + ".source")));
    ASSERT_TRUE(account.open(QIODevice::WriteOnly));
    account.write(
        QStringLiteral("[Data Source]\nDisplayName=Server\nEnabled=true\nParent=\n\n"
                       "[Collection]\nBackendName=webdav\nCalendarEnabled=true\nContactsEnabled=false\n"
                       "MailEnabled=false\nCalendarUrl=%1\n\n"
                       "[Authentication]\nHost=127.0.0.1\nMethod=none\nPort=%2\nUser=\n")
            .arg(server.url().toString())
            .arg(server.url().port())
            .toUtf8());
    // Closing writes out buffered text, so the account file is complete before the gateway
    // connects.
    account.close();

    EdsRemindersGateway gateway;
    ASSERT_TRUE(connect(gateway));
    GError *error = nullptr;
    ESourceRegistry *registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_TRUE(registry) << (error ? error->message : "");
    // Finds a task list whose parent is the account and returns it with a reference of its own, or
    // null while the service hasn't filled the account yet.
    const auto onAccount = [&] {
        GList *lists = e_source_registry_list_sources(registry, E_SOURCE_EXTENSION_TASK_LIST);
        ESource *found = nullptr;
        for (GList *item = lists; item && !found; item = item->next) {
            if (g_strcmp0(e_source_get_parent(E_SOURCE(item->data)), accountUID.constData()) == 0)
                found = E_SOURCE(g_object_ref(item->data));
        }
        g_list_free_full(lists, g_object_unref);
        return found;
    };
    ESource *home = nullptr;
    // The assignment happens inside the condition, and the wait ends at the first list found, so
    // there is exactly one reference to release afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (home = onAccount()) != nullptr; }, wait))
        << server.log().toStdString();
    // This has to come before ensureListNamed: the new list is expected on the account that holds
    // the default list at that time.
    e_source_registry_set_default_task_list(registry, home);
    g_object_unref(home);

    const auto list = await<ReminderListInfo>(
        [&](auto done) { gateway.ensureListNamed(QStringLiteral("Lumivane"), done); });
    ASSERT_FALSE(list.id.isEmpty()) << server.log().toStdString();
    EXPECT_EQ(list.title, QStringLiteral("Lumivane"));
    ESource *made = e_source_registry_ref_source(registry, list.id.toUtf8().constData());
    ASSERT_TRUE(made);
    EXPECT_STREQ(e_source_get_parent(made), accountUID.constData());
    GUri *address = e_source_webdav_dup_uri(
        static_cast<ESourceWebdav *>(e_source_get_extension(made, E_SOURCE_EXTENSION_WEBDAV_BACKEND)));
    const QUrl url(QString::fromUtf8(g_uri_to_string(address)));
    g_uri_unref(address);
    g_object_unref(made);
    g_object_unref(registry);

    // The server holds the list, and a checklist's tasks reach it.
    QNetworkAccessManager network;
    // Sends a request straight to the server, past the service. Depth 1 asks PROPFIND for the
    // collection and its direct members. The HTTP status isn't checked; callers judge by the body.
    const auto ask = [&](const QUrl &at, const QByteArray &method) {
        QNetworkRequest request(at);
        request.setRawHeader("Depth", "1");
        const std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method));
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, wait));
        return reply->readAll();
    };
    EXPECT_TRUE(ask(url, "PROPFIND").contains("Lumivane"));
    const QUuid block = QUuid::createUuid();
    await<RemindersGateway::Applied>([&](auto done) {
        gateway.applyChanges({{block, {QStringLiteral("Milk"), false, {}}}}, {}, {}, list.id, done);
    });
    // Takes the path of the first .ics member. The pattern starts at "href>", so it matches
    // whatever XML namespace prefix the server uses. The path is then resolved against the list's
    // address to fetch the task.
    const auto task
        = QRegularExpression(u"href>([^<]*\\.ics)<"_qs).match(QString::fromUtf8(ask(url, "PROPFIND")));
    ASSERT_TRUE(task.hasMatch());
    EXPECT_TRUE(ask(url.resolved(QUrl(task.captured(1))), "GET").contains("SUMMARY:Milk"));
}

TEST(EdsGatewayModule, TheProgramLoadsTheGatewayThatReachesTheService)
{
    if (qEnvironmentVariableIsSet("LUMIVANE_WITHOUT_TASK_SERVICE"))
        GTEST_SKIP() << "runs where the task service can be started";
    // A folder without the module gives null and not a broken gateway. With the build's module
    // folder added second, the search must go on past the first.
    EXPECT_EQ(RemindersGatewayModule::load({QDir::tempPath()}), nullptr);
    const std::unique_ptr<RemindersGateway> gateway
        = RemindersGatewayModule::load({QDir::tempPath(), QStringLiteral(LUMIVANE_TASKS_MODULE_DIR)});
    ASSERT_NE(gateway, nullptr);
    EXPECT_EQ(gateway->access(), RemindersAccess::notDetermined);
    EXPECT_TRUE(connect(*gateway));
}

// Runs only where the other tests are skipped. It checks that an unreachable service reads as
// denied access and leaves an already linked note as it was.
TEST(EdsGatewayWithoutService, ReportsTheListsUnavailable)
{
    if (!qEnvironmentVariableIsSet("LUMIVANE_WITHOUT_TASK_SERVICE"))
        GTEST_SKIP() << "runs on a bus that cannot start the task service";
    TemporaryEnvironment environment;
    AppSettings settings(environment.defaults());
    auto store = NoteStore::open(std::nullopt);
    NoteDocument document = NoteDocument::fromPlainText(u"- [ ] Milk");
    auto note = store->create(
        std::make_shared<Note>(QUuid::createUuid(), document, NoteColor::green, 1.0, Timestamp::now()));
    // The note is linked by hand and saved before sync exists, as if it had been linked in an
    // earlier session. The attributes taken afterwards are what the failed run must not change.
    note->setRemindersSyncEnabled(true);
    note->setRemindersListID(QStringLiteral("system-task-list"));
    store->save();
    const NoteAttributes before = note->attributes();

    Diagnostics diagnostics;
    FakeAlertPresenter alerts;
    RemindersSync sync(*store, settings, std::make_unique<EdsRemindersGateway>(), diagnostics, alerts,
        RemindersSync::Timing {std::chrono::milliseconds(50), std::chrono::milliseconds(50)});
    // The spy is set up before start(), so a run that finishes early isn't missed.
    QSignalSpy runs(&sync, &RemindersSync::reconcileFinished);
    sync.start();
    ASSERT_TRUE(runs.wait(wait));
    EXPECT_EQ(sync.access(), RemindersAccess::denied);
    EXPECT_TRUE(sync.availableLists().isEmpty());
    EXPECT_EQ(sync.lastError(), RemindersError::noAccess().message());
    EXPECT_EQ(note->attributes(), before);

    std::optional<RemindersSync::BringInResult> result;
    // Bringing in a list must also answer when there is no access, with accessDenied, and not
    // leave its caller waiting.
    sync.bringInList(QStringLiteral("system-task-list"), [&](const auto &r) { result = r; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, wait));
    EXPECT_EQ(*result, RemindersSync::BringInResult::accessDenied());
}

} // namespace
