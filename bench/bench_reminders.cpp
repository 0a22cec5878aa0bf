// A sync pass of a 500-item checklist with one change against the gateway's bare fetch of the
// same list, over the real task service. Needs a session bus that can start it, e.g.:
//   tests/reminders/eds/with-task-service build/release/bench/bench_reminders
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/alerts/AlertPresenter.h"
#include "reminders/RemindersSync.h"
#include "reminders/eds/EdsRemindersGateway.h"
#include "shell/AppSettings.h"
#include "shell/Diagnostics.h"
#include "shell/UserDefaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Both sizes the fixture's checklist and wraps the index of the item each sync round changes, so
// that index always has a block.
constexpr int itemCount = 500;

class SilentAlerts : public AlertPresenter {
public:
    // Answers at once without showing anything, so an alert raised during a pass cannot hold up
    // the timing.
    int present(const Alert &) override { return 0; }
};

// Blocks the caller while still running the event loop, because the callbacks that turn `done`
// true are delivered on this thread.
void waitFor(const std::function<bool()> &done)
{
    // Two minutes, counted afresh for each wait and not for the whole run.
    const QDeadlineTimer deadline(120000);
    while (!done()) {
        if (deadline.hasExpired())
            qFatal("the task service did not answer");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

// One note linked to a list of its own, its 500 items already sent.
struct Fixture {
    Fixture()
    {
        NoteDocument document;
        for (int i = 0; i < itemCount; ++i) {
            Block block;
            block.id = QUuid::createUuid();
            block.kind = BlockKind::checklist;
            block.runs = {TextRun {QStringLiteral("Item %1").arg(i), {}, std::nullopt}};
            document.blocks.append(block);
        }
        note = store->create(
            std::make_shared<Note>(QUuid::createUuid(), document, NoteColor::yellow, 1.0, Timestamp::now()));
        // Stays empty until the callback arrives, so the wait ends on failure as well as success
        // and the error can then be reported.
        std::optional<RemindersResult<ReminderListInfo>> list;
        sync.gateway().ensureListNamed(
            QStringLiteral("Bench"), [&](const auto &result) { list.emplace(result); });
        waitFor([&] { return list.has_value(); });
        if (!list->hasValue())
            qFatal("no task list: %s", qPrintable(list->error().description()));
        listID = list->value().id;
        bool linked = false;
        sync.enableSync(note, listID, [&](const auto &) { linked = true; });
        waitFor([&] { return linked; });
    }

    // Built on the first call and kept until exit, so both benchmarks work on the same note and
    // list.
    static Fixture &shared()
    {
        static Fixture fixture;
        return fixture;
    }

    // Order matters from here on: members are built top to bottom and destroyed in reverse, and
    // `sync` is handed the store, settings, diagnostics and alerts declared above it.
    QTemporaryDir directory;
    UserDefaults defaults {directory.filePath(QStringLiteral("bench.conf"))};
    AppSettings settings {defaults};
    std::unique_ptr<NoteStore> store = NoteStore::open(std::nullopt);
    Diagnostics diagnostics;
    SilentAlerts alerts;
    // Runs only when asked: the benchmark times them itself.
    RemindersSync sync {*store, settings, std::make_unique<EdsRemindersGateway>(), diagnostics, alerts,
        RemindersSync::Timing {std::chrono::hours(1), std::chrono::milliseconds(1500)}};
    std::shared_ptr<Note> note;
    QString listID;
};

void BM_BareFetch(benchmark::State &state)
{
    Fixture &fixture = Fixture::shared();
    for (auto _ : state) {
        bool done = false;
        fixture.sync.gateway().reminders(fixture.listID, [&](const auto &result) {
            benchmark::DoNotOptimize(result.hasValue());
            done = true;
        });
        waitFor([&] { return done; });
    }
}
// Real time, because most of a fetch is spent waiting on another process, which this one's CPU
// time would miss.
BENCHMARK(BM_BareFetch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SyncPassOneChange(benchmark::State &state)
{
    Fixture &fixture = Fixture::shared();
    int round = 0;
    for (auto _ : state) {
        // Decoding and editing the note stay outside the measured time.
        state.PauseTiming();
        NoteDocument document = NoteDocument::decode(fixture.note->documentData());
        // Round 0 flips item 0, round 499 item 499, and round 500 flips item 0 back, so each pass
        // finds one changed item.
        Block &block = document.blocks[round++ % itemCount];
        block.isChecked = !block.isChecked;
        fixture.store->updateDocument(document, *fixture.note, ChangeOrigin::editor, Timestamp::now());
        state.ResumeTiming();
        bool done = false;
        fixture.sync.reconcileAll([&] { done = true; });
        waitFor([&] { return done; });
    }
}
BENCHMARK(BM_SyncPassOneChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Must exist before the fixture, whose constructor already processes events.
    QCoreApplication app(argc, argv);
    // Takes the library's own flags out of `argv`; whatever is left is reported as unrecognized,
    // before the task service is contacted.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Made here so that the slow setup does not fall into the first benchmark's run.
    Fixture::shared();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
