/*
 * Holds one descriptor to a regular file and creates missing files readable and writable by their
 * owner alone. open has to succeed before size, write or readAll can, and a failed open leaves the
 * object closed with the system's error number kept for systemErrorText. replace works apart from
 * that descriptor: it fills a temporary file and renames it over the path.
 */
#include "platform/files/PrivateFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t ownerOnly = 0600;

int accessFlags(PrivateFile::Access access)
{
    switch (access) {
    case PrivateFile::Access::read:
        return O_RDONLY;
    case PrivateFile::Access::append:
        return O_WRONLY | O_APPEND;
    case PrivateFile::Access::readWrite:
        return O_RDWR;
    }
    return O_RDONLY;
}

// One call may take only part of the bytes: if 4 of 10 are written, the next starts at offset 4
// with 6 left. A result of 0 counts as failure, so the loop cannot spin without progress.
bool writeAll(int descriptor, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(descriptor, bytes.constData() + written, size_t(bytes.size() - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        written += step;
    }
    return true;
}

} // namespace

QString PrivateFile::message(Error error)
{
    switch (error) {
    case Error::symbolicLink:
        return QStringLiteral("A symbolic link stands in place of the file");
    case Error::notARegularFile:
        return QStringLiteral("Something other than a file stands in its place");
    case Error::cannotOpen:
        return QStringLiteral("The file could not be opened");
    case Error::cannotRead:
        return QStringLiteral("The file could not be read");
    case Error::cannotWrite:
        return QStringLiteral("The file could not be written");
    case Error::cannotReplace:
        return QStringLiteral("The file could not be replaced");
    }
    return {};
}

PrivateFile::~PrivateFile()
{
    close();
}

std::optional<PrivateFile::Error> PrivateFile::open(const QString &path, Access access, Creation creation)
{
    close();
    const QByteArray name = QFile::encodeName(path);
    // Non-blocking, so a pipe planted in the file's place cannot hang the open.
    const int flags = accessFlags(access) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    m_descriptor = ::open(name.constData(), flags);
    if (m_descriptor < 0 && errno == ENOENT && creation == Creation::createIfMissing) {
        // O_EXCL makes this fail if the file has appeared since the first try, so the mode below
        // is set only on a file made here; an existing file keeps its own.
        m_descriptor = ::open(name.constData(), flags | O_CREAT | O_EXCL, ownerOnly);
        if (m_descriptor >= 0)
            ::fchmod(m_descriptor, ownerOnly); // the umask may have taken bits away
        else if (errno == EEXIST)
            m_descriptor = ::open(name.constData(), flags); // made by someone else meanwhile
    }
    if (m_descriptor < 0) {
        if (errno == ELOOP)
            return fail(Error::symbolicLink);
        // A folder, or a pipe or device that has no reader.
        const bool notAFile = errno == EISDIR || errno == ENXIO;
        return fail(notAFile ? Error::notARegularFile : Error::cannotOpen);
    }
    // Asked of the open descriptor, not the path, so the answer is about the very file that will
    // be used. A folder opened for reading gets this far and is turned away below.
    struct stat status = {};
    if (::fstat(m_descriptor, &status) != 0)
        return fail(Error::cannotOpen);
    if (!S_ISREG(status.st_mode)) {
        // fstat succeeded, so errno holds nothing about this refusal; fail stores whatever is set
        // here.
        errno = EINVAL;
        return fail(Error::notARegularFile);
    }
    return std::nullopt;
}

void PrivateFile::close()
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // Makes a second close harmless, as when the destructor runs after a failed open.
    m_descriptor = -1;
}

QString PrivateFile::systemErrorText() const
{
    return QString::fromLocal8Bit(std::strerror(m_systemError));
}

std::optional<qint64> PrivateFile::size() const
{
    struct stat status = {};
    if (m_descriptor < 0 || ::fstat(m_descriptor, &status) != 0)
        return std::nullopt;
    return qint64(status.st_size);
}

// A failure can leave the first part of the bytes in the file, and the descriptor stays open.
std::optional<PrivateFile::Error> PrivateFile::write(const QByteArray &bytes)
{
    if (m_descriptor < 0 || !writeAll(m_descriptor, bytes)) {
        m_systemError = errno;
        return Error::cannotWrite;
    }
    return std::nullopt;
}

// Reads from the current position to the end, so a second call in a row gives empty content unless
// the file has grown.
std::optional<QByteArray> PrivateFile::readAll()
{
    QByteArray content;
    char buffer[65536];
    for (;;) {
        const ssize_t step = m_descriptor < 0 ? -1 : ::read(m_descriptor, buffer, sizeof buffer);
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0) {
            m_systemError = errno;
            return std::nullopt;
        }
        if (step == 0)
            return content;
        content.append(buffer, step);
    }
}

std::optional<PrivateFile::Error> PrivateFile::replace(const QString &path, const QByteArray &content)
{
    // The temporary file sits in the same folder because rename cannot cross file systems;
    // mkostemp fills in the X characters in place.
    QByteArray temporary = QFile::encodeName(path) + ".XXXXXX";
    const int descriptor = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return Error::cannotReplace;
    // The content is flushed to disk before the rename, or a crash could leave the name pointing
    // at an incomplete file.
    const bool written
        = ::fchmod(descriptor, ownerOnly) == 0 && writeAll(descriptor, content) && ::fsync(descriptor) == 0;
    // Closed even after a failed write, so the descriptor does not leak; close itself may report a
    // late write error.
    const bool closed = ::close(descriptor) == 0;
    if (!written || !closed || ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        ::unlink(temporary.constData());
        return Error::cannotReplace;
    }
    return std::nullopt;
}

std::optional<PrivateFile::Error> PrivateFile::fail(Error error)
{
    // Saved before close, which may overwrite errno.
    m_systemError = errno;
    close();
    return error;
}
