/*
 * Asks the module's factory function for a gateway, which the caller then owns; a failed lookup is
 * logged and gives null.
 */
#include "reminders/RemindersGatewayModule.h"

#include "foundation/Log.h"
#include "platform/modules/ProgramModule.h"

QStringList RemindersGatewayModule::folders()
{
    return ProgramModule::folders();
}

std::unique_ptr<RemindersGateway> RemindersGatewayModule::load(const QStringList &folders)
{
    using Make = RemindersGateway *(*)();
    QString error;
    // The cast checks nothing: the exported function must match Make exactly.
    if (const auto make
        = reinterpret_cast<Make>(ProgramModule::resolve(fileName, entryPoint, folders, error)))
        return std::unique_ptr<RemindersGateway>(make());
    Log::taskServiceModuleNotLoaded(error);
    return nullptr;
}
