/*
 * Opens the lock file through PrivateFile and puts a non-blocking exclusive flock on its
 * descriptor. The lock lives as long as that open file, so m_file has to stay open after success.
 * A failure is returned as an Error, with the system's error number kept in m_systemError for
 * systemErrorText().
 */
#include "platform/instance/DataDirectoryLock.h"

#include <QDir>
#include <cerrno>
#include <cstring>
#include <sys/file.h>

QString DataDirectoryLock::message(Error error)
{
    switch (error) {
    case Error::heldByAnotherProcess:
        return QStringLiteral("Another process holds the lock of the data folder");
    case Error::symbolicLink:
        return QStringLiteral("The lock file is a symbolic link");
    case Error::notARegularFile:
        return QStringLiteral("The lock file is not a regular file");
    case Error::cannotOpen:
        return QStringLiteral("The lock file cannot be opened");
    case Error::cannotLock:
        return QStringLiteral("The lock file cannot be locked");
    }
    return {};
}

std::optional<DataDirectoryLock::Error> DataDirectoryLock::lock(const QString &directory)
{
    // Stored before anything can fail, so path() names the file in an error message too.
    m_path = QDir(directory).filePath(QString::fromLatin1(fileName));
    auto opened = m_file.open(m_path, PrivateFile::Access::readWrite, PrivateFile::Creation::createIfMissing);
    // A lock needs no write access: a file we may only read still serves.
    if (opened == PrivateFile::Error::cannotOpen && m_file.systemError() == EACCES)
        opened = m_file.open(m_path, PrivateFile::Access::read, PrivateFile::Creation::existingOnly);
    if (opened) {
        m_systemError = m_file.systemError();
        switch (*opened) {
        case PrivateFile::Error::symbolicLink:
            return Error::symbolicLink;
        case PrivateFile::Error::notARegularFile:
            return Error::notARegularFile;
        default:
            return Error::cannotOpen;
        }
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for the holder to
    // end.
    if (::flock(m_file.descriptor(), LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may overwrite errno.
        m_systemError = errno;
        m_file.close();
        return m_systemError == EWOULDBLOCK ? Error::heldByAnotherProcess : Error::cannotLock;
    }
    return std::nullopt;
}

// Meaningful only after lock() has returned an error; success does not reset the number.
QString DataDirectoryLock::systemErrorText() const
{
    return QString::fromLocal8Bit(std::strerror(m_systemError));
}
