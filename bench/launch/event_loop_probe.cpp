// How long Lumivane's event loop keeps it from answering at most: once its D-Bus service is
// there, asks it, one call at a time, for something its main thread answers at once (a note from
// blank text, refused without a note made), and keeps the longest wait for an answer. Ended by
// SIGTERM or SIGINT, it prints "longest_block_ms <ms>" and "answers <n>". The start-up
// benchmarks run it beside the program they time.
//
// Usage: bench_event_loop_probe

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> stopping {false};

void stop(int)
{
    stopping = true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("com.lumivane.app");
    while (!stopping && !bus.interface()->isServiceRegistered(service))
        QThread::msleep(5);

    QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/com/lumivane/app/Services"),
        QStringLiteral("com.lumivane.app.Services"), QStringLiteral("NewNoteFromSelection"));
    call << QStringLiteral(" ");
    qint64 longest = 0;
    int answers = 0;
    QElapsedTimer timer;
    while (!stopping) {
        timer.start();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 120000);
        const qint64 waited = timer.nsecsElapsed();
        // Until the program offers the method, the bus answers for it, not its main thread.
        if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
            && reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            longest = std::max(longest, waited);
            ++answers;
        }
        QThread::msleep(2);
    }
    std::printf("longest_block_ms %.1f\nanswers %d\n", double(longest) / 1e6, answers);
    return 0;
}
