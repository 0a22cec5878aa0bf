/*
 * Builds a folder path one component at a time from the root down, then checks that the result is
 * a folder.
 */
#include "platform/files/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <sys/stat.h>

namespace {

constexpr mode_t ownerOnly = 0700;

bool isFolder(const QByteArray &path)
{
    struct stat status = {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

bool PrivateFolder::make(const QString &path, int *systemError)
{
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    qsizetype next = 0;
    while (next >= 0) {
        // For /a/b the search from index 1 finds the slash at 2 and makes /a; the next finds none,
        // so /a/b is made and the loop ends.
        next = absolute.indexOf(u'/', next + 1);
        const QByteArray prefix = QFile::encodeName(next < 0 ? absolute : absolute.left(next));
        if (::mkdir(prefix.constData(), ownerOnly) == 0) {
            ::chmod(prefix.constData(), ownerOnly); // the umask may have taken bits away
        } else if (errno != EEXIST) {
            if (systemError)
                *systemError = errno;
            return false;
        }
    }
    // mkdir reports EEXIST for a plain file too, so the end of the path is checked here.
    if (isFolder(QFile::encodeName(absolute)))
        return true;
    if (systemError)
        *systemError = ENOTDIR;
    return false;
}
