#pragma once

#include <QProcessEnvironment>
#include <QStringList>
#include <optional>

// Where the user's own files may go. The XDG base directory rules call a relative
// XDG_*_HOME invalid and say to ignore it, but Qt takes it relative to the working folder;
// so the process drops such values before anything reads them. Without a home folder there
// is no place for the notes at all (Qt would fall back to the file-system root).
namespace UserFolders {

// The XDG base directory variables that are set to something other than an absolute path.
QStringList relativeBaseDirectoryVariables(const QProcessEnvironment &environment);

// HOME when it names an existing folder by an absolute path; nothing otherwise.
std::optional<QString> homeFolder(const QProcessEnvironment &environment);

// Drops relativeBaseDirectoryVariables() from this process's environment. Must run before
// the application object (and any other thread) exists.
void applyBeforeApplication();

} // namespace UserFolders
