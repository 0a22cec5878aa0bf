/*
 * Passes this process's id and the program's path to a detached shell. relaunchAfterExit() returns
 * while this process still runs, so the caller has to end it: until then the shell goes on
 * waiting.
 */
#include "platform/process/Relauncher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

namespace {

// Signal 0 delivers nothing and only tests for the process; exec then replaces the shell with the
// program.
const char *const waitThenRun = "while /bin/kill -0 \"$1\" 2>/dev/null; do /bin/sleep 0.2; done; exec \"$2\"";

} // namespace

QStringList Relauncher::shellArguments(qint64 pid, const QString &program)
{
    // The word after the script becomes $0, so "sh" fills that place and the id and the program
    // arrive as $1 and $2.
    return {QStringLiteral("-c"), QString::fromLatin1(waitThenRun), QStringLiteral("sh"),
        QString::number(pid), program};
}

bool Relauncher::relaunchAfterExit(const QString &program)
{
    QProcess process;
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments(shellArguments(QCoreApplication::applicationPid(), program));
    // The new program's own AppImage runtime sets these; ours would point it at our mount.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"APPIMAGE", "APPDIR", "ARGV0", "OWD"})
        environment.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}
