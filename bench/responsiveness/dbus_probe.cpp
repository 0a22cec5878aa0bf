// Asks the application something on D-Bus every 100 ms for a while and tells how long the
// answers took, for bench/bench_responsiveness.sh. The question, a new note from blank text, is
// answered on the application's main thread with an error and changes nothing.
//
// Usage: bench_dbus_probe SECONDS
// Prints "answers N", "first_ms T" (the first answer, from the start), "longest_ms L" (the
// longest wait for an answer after the first) and "unanswered U".
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 duration = qint64(QByteArray(argc > 1 ? argv[1] : "10").toDouble() * 1000);
    QDBusMessage question = QDBusMessage::createMethodCall(QStringLiteral("com.lumivane.app"),
        QStringLiteral("/com/lumivane/app/Services"), QStringLiteral("com.lumivane.app.Services"),
        QStringLiteral("NewNoteFromSelection"));
    question << QString();
    QElapsedTimer clock;
    clock.start();
    int answers = 0;
    int unanswered = 0;
    qint64 first = -1;
    qint64 longest = 0;
    while (clock.elapsed() < duration) {
        const qint64 asked = clock.elapsed();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(question, QDBus::Block, 120000);
        const qint64 waited = clock.elapsed() - asked;
        // An application not started yet has no name on the bus: no answer from it at all.
        if (reply.type() == QDBusMessage::ErrorMessage
            && reply.errorName() != QStringLiteral("com.lumivane.app.Error.NoTextSelected")) {
            if (first >= 0)
                ++unanswered;
        } else {
            ++answers;
            if (first < 0)
                first = clock.elapsed();
            else
                longest = std::max(longest, waited);
        }
        QThread::msleep(100);
    }
    std::printf(
        "answers %d\nfirst_ms %lld\nlongest_ms %lld\nunanswered %d\n", answers, first, longest, unanswered);
    return 0;
}
