#include "StoreTestSupport.h"
#include "model/SqliteDatabase.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// A writer process saves note after note and reports each step on a pipe: "O" before it opens
// the store, "B <step> <op> <id>" before it starts a change and "C <step>" once the change is
// committed. The test kills it with SIGKILL at a point chosen from the writer's own progress
// (while it opens or creates the store, or within a given step) and then demands that the
// file is sound and holds every reported change, plus at most the one that was under way.

namespace {

enum class Op { create, update, trash, restore, purge };

struct Step {
    int number = 0;
    Op op = Op::create;
    QUuid id;
};

struct Expected {
    QString text;
    bool trashed = false;
    friend bool operator==(const Expected &, const Expected &) = default;
};

using State = QHash<QUuid, Expected>;

// The text a step writes; long enough now and then that a save spans many pages.
QString textFor(int round, int step)
{
    return QStringLiteral("round %1 step %2 ").arg(round).arg(step).repeated(1 + (step * 37) % 500);
}

void apply(State &state, const Step &step, int round)
{
    switch (step.op) {
    case Op::create:
    case Op::update:
        state[step.id].text = textFor(round, step.number);
        break;
    case Op::trash:
        state[step.id].trashed = true;
        break;
    case Op::restore:
        state[step.id].trashed = false;
        break;
    case Op::purge:
        state.remove(step.id);
        break;
    }
}

void report(int fd, const QByteArray &line)
{
    // A single small write is atomic on a pipe; the reader needs nothing more.
    [[maybe_unused]] const auto written = ::write(fd, line.constData(), size_t(line.size()));
}

[[noreturn]] void runWriter(const QString &path, int fd, int round, quint32 seed)
{
    report(fd, "O\n");
    auto store = NoteStore::open(path);
    if (!store)
        ::_exit(2);
    QRandomGenerator random(seed);
    for (int number = 0; number < 100000; ++number) {
        const auto &live = store->notes();
        const auto &trashed = store->deletedNotes();
        const int roll = int(random.bounded(100));
        Step step {number, Op::create, QUuid::createUuid()};
        std::shared_ptr<Note> note;
        if (live.size() < 4 || roll < 20) {
            step.op = Op::create;
        } else if (roll < 70 || trashed.isEmpty()) {
            note = live[random.bounded(int(live.size()))];
            step.op = roll < 60 || trashed.isEmpty() ? Op::update : Op::trash;
        } else {
            note = trashed[random.bounded(int(trashed.size()))];
            step.op = roll < 85 ? Op::restore : Op::purge;
        }
        if (note)
            step.id = note->id();
        report(fd,
            "B " + QByteArray::number(number) + ' ' + QByteArray::number(int(step.op)) + ' '
                + step.id.toByteArray(QUuid::WithoutBraces) + '\n');
        const Timestamp now = Timestamp::now();
        switch (step.op) {
        case Op::create:
            store->create(std::make_shared<Note>(
                step.id, documentWithText(textFor(round, number)), NoteColor::blue, 1.0, now));
            break;
        case Op::update:
            store->updateDocument(documentWithText(textFor(round, number)), *note, ChangeOrigin::editor, now);
            break;
        case Op::trash:
            store->trash(*note, ChangeOrigin::app, now);
            break;
        case Op::restore:
            store->restore(*note, ChangeOrigin::app, now);
            break;
        case Op::purge:
            store->purge(*note, ChangeOrigin::app);
            break;
        }
        if (store->hasChanges())
            ::_exit(3);
        report(fd, "C " + QByteArray::number(number) + '\n');
    }
    ::_exit(0);
}

State stateOf(const NoteStore &store)
{
    State state;
    for (const auto *list : {&store.notes(), &store.deletedNotes()}) {
        for (const auto &note : *list)
            state.insert(note->id(), {note->plainText(), note->isDeleted()});
    }
    return state;
}

// When to kill the writer: on the report that starts with `line`, then after a short random
// wait. The wait only spreads the kill over the work that follows the report; any moment is
// a fair one, so the verdict does not depend on it.
struct KillPoint {
    QByteArray line;
    std::chrono::microseconds wait;
};

// Reads the writer's reports, kills it at the kill point, and reads what is left.
QList<QByteArray> readReportsAndKill(pid_t child, int fd, const KillPoint &at)
{
    QByteArray received;
    bool killed = false;
    for (;;) {
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        received.append(buffer, n);
        if (!killed && (received.startsWith(at.line) || received.contains('\n' + at.line))) {
            std::this_thread::sleep_for(at.wait);
            ::kill(child, SIGKILL);
            killed = true;
        }
    }
    // A line cut short by the kill is no report.
    if (!received.endsWith('\n'))
        received.truncate(received.lastIndexOf('\n') + 1);
    return received.split('\n');
}

} // namespace

TEST(StoreCrash, EveryCommittedChangeSurvivesSigkill)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Notes.store"));
    const quint32 seed = QRandomGenerator::global()->generate();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    QRandomGenerator random(seed);
    State expected;
    int committedSteps = 0;

    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(fds[0]);
            runWriter(path, fds[1], round, random.generate());
        }
        ::close(fds[1]);
        // Now and then while the store is opened or made, else within one of the first steps.
        const KillPoint at {
            round % 6 == 0 ? QByteArray("O\n") : "B " + QByteArray::number(random.bounded(1, 30)) + ' ',
            std::chrono::microseconds(random.bounded(3000))};
        const QList<QByteArray> lines = readReportsAndKill(child, fds[0], at);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0)
            << "writer failed: " << WEXITSTATUS(status);

        std::optional<Step> underWay;
        for (const QByteArray &line : lines) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.first() == "B" && fields.size() == 4) {
                underWay = Step {
                    fields[1].toInt(), Op(fields[2].toInt()), QUuid::fromString(QLatin1String(fields[3]))};
            } else if (fields.first() == "C" && underWay) {
                apply(expected, *underWay, round);
                underWay.reset();
                ++committedSteps;
            }
        }

        if (!QFileInfo::exists(path)) {
            // Killed before the store was made: the creation leaves no partial store.
            ASSERT_TRUE(expected.isEmpty());
            continue;
        }
        {
            SqliteDatabase check = SqliteDatabase::open(path, SqliteDatabase::Mode::readWrite);
            ASSERT_TRUE(check.isOpen());
            SqliteStatement integrity = check.prepare("PRAGMA integrity_check");
            ASSERT_EQ(integrity.step(), SqliteStatement::StepResult::row);
            EXPECT_EQ(integrity.text(0).toStdString(), "ok");
        }
        auto store = NoteStore::open(path);
        ASSERT_NE(store, nullptr);
        const State actual = stateOf(*store);
        if (actual != expected) {
            // Only the change under way at the kill may have landed besides the reported ones.
            ASSERT_TRUE(underWay) << "the store differs from every reported commit";
            apply(expected, *underWay, round);
            ASSERT_TRUE(actual == expected) << "the store lost or garbled a committed change";
        }
    }
    EXPECT_GT(committedSteps, 30) << "the writer hardly committed anything; the test proves little";
}
