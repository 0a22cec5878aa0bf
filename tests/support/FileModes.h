#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

// The permission bits of `path` itself (a link is not followed).
inline mode_t permissionsOf(const QString &path)
{
    struct stat status = {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Clears the umask for one scope, as a user with "umask 000" would run the application;
// the process's own umask comes back afterwards.
class PermissiveUmask {
public:
    PermissiveUmask()
        : m_saved(::umask(0))
    { }
    ~PermissiveUmask() { ::umask(m_saved); }
    PermissiveUmask(const PermissiveUmask &) = delete;
    PermissiveUmask &operator=(const PermissiveUmask &) = delete;

private:
    mode_t m_saved;
};
