/*
 * Runs the relauncher's shell command for real: a sleeping process stands for the application, and
 * a small script stands for the program to start once that process has ended. The script leaves a
 * marker file, so its absence and later presence show when it ran. The folder name holds quotes
 * and a command substitution, which would create a file if the shell ever evaluated the path.
 */
#include "platform/process/Relauncher.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Relauncher, RunsTheProgramAfterTheProcessEndsWithItsPathIntact)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("it's a \"test\" $(touch pwned) dir"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/run 'me'.sh");
    const QString marker = root.filePath(QStringLiteral("ran"));
    {
        // The inner scope closes the file before it is run: that flushes the text, and Linux
        // refuses to execute a file still open for writing.
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho ran > \"$(dirname \"$0\")/../ran\"\n");
    }
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);

    QProcess waitedOn;
    waitedOn.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(waitedOn.waitForStarted(60000));
    QProcess shell;
    // A stray touch would write into the working directory, so this puts it where the check at the
    // end looks.
    shell.setWorkingDirectory(root.path());
    shell.start(QStringLiteral("/bin/sh"), Relauncher::shellArguments(waitedOn.processId(), program));
    ASSERT_TRUE(shell.waitForStarted(60000));
    EXPECT_FALSE(QFile::exists(marker)) << "nothing runs while the process lives";

    waitedOn.kill();
    // Waiting also reaps the child; until then its process id would still exist.
    ASSERT_TRUE(waitedOn.waitForFinished(60000));
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll(), "ran\n");
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("pwned"))));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
}

} // namespace
