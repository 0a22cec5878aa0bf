/*
 * Loads the online module through ProgramModule and keeps the outcome in one process-wide record,
 * which services() fills and isLoaded() reads without causing a load.
 */
#include "platform/online/OnlineModule.h"

#include "foundation/Log.h"
#include "platform/modules/ProgramModule.h"

namespace {

struct Loaded {
    bool tried = false;
    OnlineServices *services = nullptr;
};

Loaded &loaded()
{
    static Loaded once;
    return once;
}

} // namespace

OnlineServices *OnlineModule::load(const QStringList &folders)
{
    using Services = OnlineServices *(*)();
    QString error;
    if (const auto services = reinterpret_cast<Services>(ProgramModule::resolve(fileName, entryPoint, folders, error)))
        return services();
    Log::onlineModuleNotLoaded(error);
    return nullptr;
}

OnlineServices *OnlineModule::services()
{
    Loaded &once = loaded();
    // Marked before loading, so a failure is remembered too: later calls return null without
    // another search or log line.
    if (!std::exchange(once.tried, true))
        once.services = load(ProgramModule::folders());
    return once.services;
}

bool OnlineModule::isLoaded()
{
    return loaded().services != nullptr;
}
