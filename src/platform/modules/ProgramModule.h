#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>

// Parts of the program that live in modules of their own, so that their libraries load only
// when the part is first needed rather than on every start.
namespace ProgramModule {

// Where modules are looked for, in order: beside the program (a build) and in the program's
// library folder (an installation, wherever it was moved).
QStringList folders();

// The entry point of the first module of that file name in the folders; the module stays
// loaded for the rest of the process. None, with the reason in `error`, when no module can be
// found or loaded.
QFunctionPointer resolve(const char *fileName, const char *entryPoint, const QStringList &folders, QString &error);

} // namespace ProgramModule
