#pragma once

#include "platform/online/OnlineServices.h"

#include <QStringList>

// The module of the online services: liblumivane-online.so, beside the program or in its
// library folder.
namespace OnlineModule {

inline constexpr const char *fileName = "liblumivane-online.so";
// extern "C" OnlineServices *lumivane_online_services(): the module's services, which live as
// long as the process.
inline constexpr const char *entryPoint = "lumivane_online_services";

// The services, loaded on the first call; none (logged once) when the module cannot be found
// or loaded.
OnlineServices *services();
// Whether the module has been loaded.
bool isLoaded();

// From these folders, for a test; none when the module is not there.
OnlineServices *load(const QStringList &folders);

} // namespace OnlineModule
