#pragma once
// The sync subsystem's routines of the data module: downloads of the master tables, the first
// load in the background, and the upload with its backlog reported to the windows.
#include "sync/ServiceContext.h"

namespace tolka {

class DataModule;

// Installs them into `dm` (at program start, and in tests that run them through the module);
// they talk to the services of `services`.
void InstallSyncRoutines(DataModule& dm, const sync::ServiceContext& services);

}  // namespace tolka
