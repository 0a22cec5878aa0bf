#pragma once

#include "reminders/RemindersGateway.h"

#include <QStringList>
#include <memory>

// The gateway over the desktop's task service is a module of its own: its libraries (the
// service's client, a calendar library, their network and security stacks) load only when the
// task lists are first needed rather than on every start.
namespace RemindersGatewayModule {

inline constexpr const char *fileName = "liblumivane-tasks.so";
// extern "C" RemindersGateway *lumivane_make_reminders_gateway(): a new gateway, owned by the
// caller.
inline constexpr const char *entryPoint = "lumivane_make_reminders_gateway";

// Where the module is looked for, in order: beside the program (a build) and in the program's
// library folder (an installation, wherever it was moved).
QStringList folders();

// The module's gateway, or none (logged) when the module cannot be found or loaded. The module
// stays loaded for the rest of the process.
std::unique_ptr<RemindersGateway> load(const QStringList &folders = RemindersGatewayModule::folders());

} // namespace RemindersGatewayModule
