// Hands the application many texts for new notes at once, as scripts calling its D-Bus method
// in a loop do, for bench/bench_responsiveness.sh: every call goes out before any answer is
// awaited.
//
// Usage: bench_dbus_burst COUNT [CHARACTERS]
// CHARACTERS gives each text that length, in lines of words (default: a short line).
// Prints "answered N" and "all_answered_ms T" (from the first call until the last answer).
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const qsizetype length = argc > 2 ? QByteArray(argv[2]).toLongLong() : 0;
    QString filler;
    while (filler.size() < length)
        filler += QStringLiteral("the quick brown fox jumps over the lazy dog, a line of a long text\n");
    filler.truncate(length);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QElapsedTimer clock;
    clock.start();
    std::vector<QDBusPendingCall> calls;
    calls.reserve(count);
    for (int i = 0; i < count; ++i) {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("com.lumivane.app"),
            QStringLiteral("/com/lumivane/app/Services"), QStringLiteral("com.lumivane.app.Services"),
            QStringLiteral("NewNoteFromSelection"));
        const QString text = QStringLiteral("Handed over, number %1").arg(i);
        call << (length > 0 ? text + u'\n' + filler.left(length - text.size() - 1) : text);
        calls.push_back(bus.asyncCall(call, 600000));
    }
    int answered = 0;
    for (QDBusPendingCall &call : calls) {
        call.waitForFinished();
        answered += call.isError() ? 0 : 1;
    }
    std::printf("answered %d\nall_answered_ms %lld\n", answered, clock.elapsed());
    return 0;
}
