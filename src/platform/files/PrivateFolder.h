#pragma once

#include <QString>

// Folders of our own: every folder it has to create, the missing parents included, is
// owner-only (0700) whatever the umask, as the XDG base directory rules ask. Folders that
// exist already are left as they are, links to folders included.
class PrivateFolder final {
public:
    // True when `path` is a folder afterwards; on failure `systemError` holds the errno.
    static bool make(const QString &path, int *systemError = nullptr);
};
