#pragma once

#include "platform/files/PrivateFile.h"

#include <QString>
#include <optional>

// One process per data folder, whatever the session buses (two logins of one user share the
// home folder): an advisory lock (flock) on "Lumivane.lock" in the folder, held for the life
// of this object. The kernel drops it when the process ends, however it ends, so a lock
// left by a dead process never blocks, and the file's content means nothing.
class DataDirectoryLock final {
public:
    static constexpr const char *fileName = "Lumivane.lock";

    enum class Error { heldByAnotherProcess, symbolicLink, notARegularFile, cannotOpen, cannotLock };
    static QString message(Error error);

    // Takes the lock of `directory`, which must exist.
    std::optional<Error> lock(const QString &directory);
    QString path() const { return m_path; }
    // The system's reason for the last failure, for the details of a message.
    QString systemErrorText() const;

private:
    QString m_path;
    PrivateFile m_file;
    int m_systemError = 0;
};
