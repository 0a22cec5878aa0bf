#include "reminders/RemindersGatewayModule.h"

#include "BuildInfo.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

QStringList RemindersGatewayModule::folders()
{
    const QDir program(QCoreApplication::applicationDirPath());
    return {program.path(), QDir::cleanPath(program.filePath(QString::fromUtf8(BuildInfo::installedModuleFolder)))};
}

std::unique_ptr<RemindersGateway> RemindersGatewayModule::load(const QStringList &folders)
{
    using Make = RemindersGateway *(*)();
    QString error = QStringLiteral("%1 is in none of %2").arg(QString::fromLatin1(fileName), folders.join(u", "));
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(fileName));
        if (!QFileInfo::exists(path))
            continue;
        // QLibrary leaves the module loaded when it goes: the gateway's code lives there.
        QLibrary library(path);
        if (const auto make = reinterpret_cast<Make>(library.resolve(entryPoint)))
            return std::unique_ptr<RemindersGateway>(make());
        error = library.errorString();
    }
    Log::taskServiceModuleNotLoaded(error);
    return nullptr;
}
