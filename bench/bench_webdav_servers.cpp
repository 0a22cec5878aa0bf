// Cloud sync between two computers through each WebDAV server of the distribution (lighttpd,
// Apache httpd, nginx with dav-ext, rclone serve webdav), on the application's own timers.
//
// Figures, per server: how long a new note and an edit written on one computer take to reach
// the other's store (median and worst of five, each made at a random moment), and how many HTTP
// requests one computer makes per minute while nothing changes. Goal: a change arrives within
// 35 s.
//
// Run: bench/bench_webdav_servers [lighttpd|apache|nginx|rclone ...] from a build with
// -DLUMIVANE_BENCH=ON; the servers must be installed (scripts/install-deps). About seven
// minutes a server; give each its own run to have them side by side.

#include "SyncBenchComputer.h"
#include "model/Note.h"
#include "model/NoteDocument.h"
#include "model/NoteStore.h"
#include "platform/cloud/WebDavCloudDatabase.h"
#include "support/WebDavServer.h"
#include "sync/CloudSync.h"
#include "sync/FakeSyncServices.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int samples = 5;
constexpr int idleSeconds = 60;

void waitFor(const std::function<bool()> &done, int milliseconds = 300000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!done())
        qFatal("nothing arrived in time");
}

// One computer: its own store, settings and sync on the application's timing.
class Computer : public SyncBenchComputer {
public:
    explicit Computer(const CloudAccount &account)
    {
        signIn(account);
        CloudSync::Services services;
        services.makeDatabase = [this](const CloudAccount &account) {
            auto database = std::make_unique<WebDavCloudDatabase>(account);
            QObject::connect(database->findChild<QNetworkAccessManager *>(), &QNetworkAccessManager::finished,
                database.get(), [this] { ++requests; });
            return database;
        };
        services.secrets = secrets;
        services.reachability = std::make_shared<FakeReachability>();
        sync = std::make_unique<CloudSync>(*store, settings, statePath(), QStringLiteral("bench"), services);
        sync->start();
    }

    bool settled() const
    {
        return sync->engine() && sync->activity() == 0 && !sync->engine()->hasPendingChanges()
            && sync->status().kind == SyncStatus::Kind::synced;
    }
    QString textOf(const QUuid &id) const
    {
        const auto note = store->note(id);
        return note ? note->plainText() : QString();
    }

    std::unique_ptr<CloudSync> sync;
    int requests = 0;
};

// Seconds from `change` on A until B's store has `arrived`. The change comes at a random
// moment of B's check interval, as a user's would.
double travel(const std::function<void()> &change, const std::function<bool()> &arrived)
{
    const auto interval = CloudSyncEngine::Timing().changeCheckInterval;
    QElapsedTimer phase;
    phase.start();
    const qint64 wait = QRandomGenerator::global()->bounded(qint64(interval.count()));
    waitFor([&] { return phase.elapsed() >= wait; }, int(interval.count()) + 10000);
    QElapsedTimer timer;
    timer.start();
    change();
    waitFor(arrived);
    return timer.elapsed() / 1000.0;
}

QString figures(QList<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return QStringLiteral("median %1 s, worst %2 s")
        .arg(seconds.at(seconds.size() / 2), 0, 'f', 1)
        .arg(seconds.last(), 0, 'f', 1);
}

void measure(WebDavServer::Kind kind)
{
    WebDavServer server(kind);
    if (!server.isRunning())
        qFatal("%s did not start: %s", WebDavServer::name(kind), qPrintable(server.log()));
    const CloudAccount account {server.baseUrl().toString(), QString::fromLatin1(WebDavServer::user),
        QString::fromLatin1(WebDavServer::password)};
    Computer a(account), b(account);
    waitFor([&] { return a.settled() && b.settled(); });

    QList<double> created, edited;
    for (int i = 0; i < samples; ++i) {
        std::shared_ptr<Note> note;
        created.append(travel(
            [&] {
                note = a.store->create(std::make_shared<Note>(QUuid::createUuid(),
                                           NoteDocument::fromPlainText(QStringLiteral("Note %1").arg(i)),
                                           NoteColor::yellow, 1.0, Timestamp::now()),
                    ChangeOrigin::app);
            },
            [&] { return b.store->note(note->id()) != nullptr; }));
        const QString text = QStringLiteral("Note %1, edited").arg(i);
        edited.append(travel(
            [&] {
                a.store->updateDocument(NoteDocument::fromPlainText(text), *a.store->note(note->id()),
                    ChangeOrigin::editor, Timestamp::now());
            },
            [&] { return b.textOf(note->id()) == text; }));
    }

    waitFor([&] { return a.settled() && b.settled(); });
    const int before = b.requests;
    QElapsedTimer idle;
    idle.start();
    waitFor([&] { return idle.elapsed() >= idleSeconds * 1000; }, (idleSeconds + 10) * 1000);
    std::printf("%-8s new note: %s; edit: %s; idle: %d requests a minute\n", WebDavServer::name(kind),
        qPrintable(figures(created)), qPrintable(figures(edited)), (b.requests - before) * 60 / idleSeconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QList<WebDavServer::Kind> kinds;
    for (const auto kind : {WebDavServer::Kind::lighttpd, WebDavServer::Kind::apache,
             WebDavServer::Kind::nginx, WebDavServer::Kind::rclone}) {
        if (argc < 2 || QCoreApplication::arguments().contains(QLatin1String(WebDavServer::name(kind))))
            kinds.append(kind);
    }
    for (const auto kind : kinds)
        measure(kind);
    return 0;
}
