#pragma once
// The sync subsystem's routines of the data module: downloads of the master tables, the first
// load in the background, and the upload with its backlog reported to the windows.
namespace tolka {

class TDataModule1;

// Installs them into `dm` (at program start, and in tests that run them through the module).
void InstallSyncRoutines(TDataModule1& dm);

}  // namespace tolka
