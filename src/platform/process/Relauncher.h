#pragma once

#include <QString>
#include <QStringList>

// Starts a program again once this process has gone: a detached /bin/sh waits for our
// process id to disappear, then runs the program. Paths reach the shell as positional
// parameters, so no quote or blank in them can change what the script does.
class Relauncher final {
public:
    // The arguments of /bin/sh that wait for `pid` and then run `program`.
    static QStringList shellArguments(qint64 pid, const QString &program);
    // Starts the waiting shell for this process; false when it could not be started.
    static bool relaunchAfterExit(const QString &program);
};
