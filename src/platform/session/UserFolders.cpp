/*
 * Checks the environment variables that decide where the user's files go, and removes the unusable
 * ones from this process.
 */
#include "platform/session/UserFolders.h"

#include <QDir>
#include <QFileInfo>

namespace UserFolders {

QStringList relativeBaseDirectoryVariables(const QProcessEnvironment &environment)
{
    static const char *const variables[]
        = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"};
    QStringList relative;
    for (const char *variable : variables) {
        const QString value = environment.value(QString::fromLatin1(variable));
        // An unset variable reads as empty and is not listed: "data" is reported, "/data" is not.
        if (!value.isEmpty() && !QDir::isAbsolutePath(value))
            relative.append(QString::fromLatin1(variable));
    }
    return relative;
}

std::optional<QString> homeFolder(const QProcessEnvironment &environment)
{
    const QString home = environment.value(QStringLiteral("HOME"));
    // The path must be absolute before the folder test, which would resolve a relative one against
    // the working folder.
    if (home.isEmpty() || !QDir::isAbsolutePath(home) || !QFileInfo(home).isDir())
        return std::nullopt;
    return home;
}

void applyBeforeApplication()
{
    for (const QString &variable : relativeBaseDirectoryVariables(QProcessEnvironment::systemEnvironment()))
        qunsetenv(variable.toLatin1().constData());
}

} // namespace UserFolders
