/*
 * Turns the optional folder override into the path of the note store, making the folder owner-only
 * on the way. Without an override NoteStore picks the path, and with one the path is built here.
 */
#include "shell/LaunchEnvironment.h"

#include "model/NoteStore.h"
#include "model/StoreError.h"
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QStandardPaths>

LaunchEnvironment::LaunchEnvironment(
    std::optional<QString> dataDirectoryOverride, std::shared_ptr<UserDefaults> defaults)
    : m_dataDirectoryOverride(std::move(dataDirectoryOverride))
    , m_defaults(std::move(defaults))
{ }

const LaunchEnvironment &LaunchEnvironment::current()
{
    static const LaunchEnvironment environment(std::nullopt, std::make_shared<UserDefaults>());
    return environment;
}

std::optional<QString> LaunchEnvironment::storeURL(StoreError *error) const
{
    if (!m_dataDirectoryOverride) {
        // Made owner-only here, before the store finds it missing and makes it as the umask says.
        const QString dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // With an empty location the path would be relative and the folder would land in the
        // working directory. The result is not checked, as defaultStoreURL() gives the answer.
        if (!dataHome.isEmpty())
            PrivateFolder::make(QDir(dataHome).filePath(QStringLiteral("Lumivane")));
        return NoteStore::defaultStoreURL(error);
    }
    const QString &folder = *m_dataDirectoryOverride;
    // An empty override is refused, since QDir reads an empty path as the working directory.
    if (folder.isEmpty() || !PrivateFolder::make(folder)) {
        if (error)
            *error = {StoreError::Kind::locationUnavailable, QDir::toNativeSeparators(folder)};
        return std::nullopt;
    }
    return QDir(folder).filePath(QStringLiteral("Notes.store"));
}
