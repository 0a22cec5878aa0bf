/*
 * Looks for a shared module in the given folders in order and returns the first entry point that
 * resolves, or null with the reason left in the caller's string.
 */
#include "platform/modules/ProgramModule.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QStringList ProgramModule::folders()
{
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.path(), QDir::cleanPath(program.filePath(QString::fromUtf8(BuildInfo::installedModuleFolder)))};
}

QFunctionPointer ProgramModule::resolve(
    const char *fileName, const char *entryPoint, const QStringList &folders, QString &error)
{
    // Holds for the case where no folder has the file. A file that exists but does not load or
    // lacks the symbol overwrites it below. The text stays set on success too, so only a null
    // return means failure.
    error = QStringLiteral("%1 is in none of %2").arg(QString::fromLatin1(fileName), folders.join(u", "));
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
        if (!QFileInfo::exists(path))
            continue;
        // QLibrary leaves the module loaded when it goes: the code it gives out lives there.
        QLibrary library(path);
        if (const QFunctionPointer entry = library.resolve(entryPoint))
            return entry;
        error = library.errorString();
    }
    return nullptr;
}
