// Cloud sync against a real WebDAV server (lighttpd on 127.0.0.1), 1,000 notes of about 1 KB
// in a store on disk.
//
// Goals: the first upload of the 1,000 notes takes at most 1.3x the same PUT requests made by
// a bare QNetworkAccessManager loop against the same server (compare BM_FirstUpload with
// BM_BarePutLoop of one run); an incremental fetch when one of the 1,000 notes changed on the
// server makes two requests, one PROPFIND and one GET (counters of BM_IncrementalFetch).
//
// Run: build/release/bench/bench_sync (a Release build with -DLUMIVANE_BENCH=ON); lighttpd
// with its WebDAV module must be installed (scripts/install-deps).

#include "SyncBenchComputer.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/cloud/CloudRecordCodec.h"
#include "platform/cloud/WebDavCloudDatabase.h"
#include "shell/AppSettings.h"
#include "shell/UserDefaults.h"
#include "support/LighttpdServer.h"
#include "sync/CloudAccountSettings.h"
#include "sync/CloudSync.h"
#include "sync/FakeSyncServices.h"
#include "sync/NoteRecord.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int noteCount = 1000;

void waitFor(const std::function<bool()> &done)
{
    const QDeadlineTimer deadline(300000);
    while (!done()) {
        if (deadline.hasExpired())
            qFatal("the WebDAV server did not answer in time");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
}

NoteDocument documentNumber(int number)
{
    QString text;
    for (int line = 0; text.size() < 1000; ++line)
        text += QStringLiteral("- [ ] item %1 of note %2, with some words to make a line\n")
                    .arg(line)
                    .arg(number);
    return NoteDocument::fromPlainText(text);
}

class Fixture : public SyncBenchComputer {
public:
    static Fixture &shared()
    {
        static Fixture fixture;
        return fixture;
    }

    Fixture()
    {
        if (!server.isRunning())
            qFatal("lighttpd did not start: %s", qPrintable(server.log()));
        signIn(account);
        const Timestamp start = Timestamp::now();
        for (int i = 0; i < noteCount; ++i)
            store->create(std::make_shared<Note>(
                QUuid::createUuid(), documentNumber(i), NoteColor::yellow, 1.0, start.addingSeconds(i)));
    }

    // Starts from nothing on the server and nothing uploaded here.
    void forgetEverything()
    {
        sync.reset();
        QDir(QDir(server.folder()).filePath(QString::fromLatin1(WebDavCloudDatabase::rootFolder)))
            .removeRecursively();
        QFile::remove(statePath());
        store->resetCloudState();
    }

    // The sync as the application makes it, over the WebDAV server; it runs until every
    // note is on the server.
    void uploadEverything()
    {
        CloudSync::Services services;
        services.makeDatabase
            = [](const CloudAccount &account) { return std::make_unique<WebDavCloudDatabase>(account); };
        services.secrets = secrets;
        services.reachability = std::make_shared<FakeReachability>();
        sync = std::make_unique<CloudSync>(*store, settings, statePath(), QStringLiteral("bench"), services);
        sync->start();
        waitFor([&] {
            const CloudSyncEngine *engine = sync->engine();
            return engine && sync->activity() == 0 && engine->state().pendingRecordZoneChanges.isEmpty()
                && store->notesNeedingUpload().isEmpty();
        });
    }

    QString zoneFolder() const
    {
        return QDir(server.folder())
            .filePath(QString::fromLatin1(WebDavCloudDatabase::rootFolder) + QLatin1Char('/')
                + NoteRecord::zoneName);
    }

    LighttpdServer server;
    const CloudAccount account {server.baseUrl().toString(), QString::fromLatin1(LighttpdServer::user),
        QString::fromLatin1(LighttpdServer::password)};
    std::unique_ptr<CloudSync> sync;
};

void BM_FirstUpload(benchmark::State &state)
{
    Fixture &fixture = Fixture::shared();
    for (auto _ : state) {
        state.PauseTiming();
        fixture.forgetEverything();
        state.ResumeTiming();
        fixture.uploadEverything();
    }
}
BENCHMARK(BM_FirstUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The same 1,000 PUTs (bodies, headers, compare-and-swap) made by a bare loop that hands them
// all to one QNetworkAccessManager at once.
void BM_BarePutLoop(benchmark::State &state)
{
    Fixture &fixture = Fixture::shared();
    fixture.forgetEverything();
    WebDavCloudDatabase database(fixture.account);
    bool made = false;
    database.saveZone(NoteRecord::zoneName, [&](std::optional<CloudError>) { made = true; });
    waitFor([&] { return made; });
    QList<QPair<QUrl, QByteArray>> puts;
    for (const auto &note : fixture.store->notesNeedingUpload()) {
        const CloudRecordID id = NoteRecord::recordID(note->id());
        puts.append({database.recordUrl(id), CloudRecordCodec::encode(NoteRecord::record(*note, id))});
    }
    const QByteArray login = "Basic "
        + (fixture.account.userName + QLatin1Char(':') + fixture.account.password).toUtf8().toBase64();

    for (auto _ : state) {
        state.PauseTiming();
        QDir zone(fixture.zoneFolder());
        zone.removeRecursively();
        zone.mkpath(QStringLiteral("."));
        state.ResumeTiming();
        // A fresh start, as the sync's own first upload makes.
        QNetworkAccessManager network;
        int finished = 0;
        for (const auto &[url, body] : std::as_const(puts)) {
            QNetworkRequest request(url);
            request.setRawHeader("Authorization", login);
            request.setRawHeader("If-None-Match", "*");
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
            QNetworkReply *reply = network.put(request, body);
            QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &finished] {
                if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 201)
                    qFatal("a bare PUT failed: %s", qPrintable(reply->errorString()));
                ++finished;
                reply->deleteLater();
            });
        }
        waitFor([&] { return finished == puts.size(); });
    }
}
BENCHMARK(BM_BarePutLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// One note changed by another computer; the sync fetches. Counts the HTTP requests it makes.
void BM_IncrementalFetch(benchmark::State &state)
{
    Fixture &fixture = Fixture::shared();
    fixture.forgetEverything();
    fixture.uploadEverything();
    CloudSyncEngine &engine = *fixture.sync->engine();
    auto *network
        = dynamic_cast<WebDavCloudDatabase &>(engine.database()).findChild<QNetworkAccessManager *>();
    QHash<QByteArray, int> requests;
    // Every request of the database goes out as a custom request that names its method.
    QObject::connect(network, &QNetworkAccessManager::finished, network, [&requests](QNetworkReply *reply) {
        ++requests[reply->request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray()];
    });

    WebDavCloudDatabase otherComputer(fixture.account);
    const auto notes = fixture.store->notes();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const CloudRecordID id = NoteRecord::recordID(notes.at(round++ % notes.size())->id());
        std::optional<CloudRecord> record;
        otherComputer.fetchRecord(id, [&](CloudResult<CloudRecord> r) { record = std::get<CloudRecord>(r); });
        waitFor([&] { return record.has_value(); });
        record->setValue(
            QStringLiteral("color"), round % 2 ? QStringLiteral("blue") : QStringLiteral("pink"));
        bool saved = false;
        otherComputer.saveRecord(*record, [&](CloudResult<CloudRecord>) { saved = true; });
        waitFor([&] { return saved; });
        // A tag read within the second its file changed is asked for again a second later; a
        // check finds a change that young once in thirty, so the fetch comes after it.
        QElapsedTimer age;
        age.start();
        waitFor([&] { return age.elapsed() > WebDavCloudDatabase::settleDelay.count(); });
        state.ResumeTiming();
        bool fetched = false;
        engine.fetchChanges([&](const std::optional<CloudError> &error) {
            if (error)
                qFatal("the fetch failed: %s", qPrintable(error->message()));
            fetched = true;
        });
        waitFor([&] { return fetched; });
    }
    int total = 0;
    for (const int count : std::as_const(requests))
        total += count;
    const auto perFetch
        = [&state](int count) { return benchmark::Counter(count, benchmark::Counter::kAvgIterations); };
    state.counters["requests"] = perFetch(total);
    state.counters["PROPFIND"] = perFetch(requests.value("PROPFIND"));
    state.counters["GET"] = perFetch(requests.value("GET"));
}
BENCHMARK(BM_IncrementalFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The machine may be busy with other work: unless told otherwise, each figure is the
    // median of runs interleaved at random, so both sides of a comparison meet the same load.
    std::vector<char *> arguments(argv, argv + argc);
    std::string defaults[] = {"--benchmark_repetitions=6", "--benchmark_enable_random_interleaving=true",
        "--benchmark_report_aggregates_only=true"};
    if (std::none_of(argv + 1, argv + argc, [](const char *argument) {
            return std::string_view(argument).starts_with("--benchmark_repetitions");
        })) {
        for (std::string &argument : defaults)
            arguments.push_back(argument.data());
    }
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    Fixture::shared();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
