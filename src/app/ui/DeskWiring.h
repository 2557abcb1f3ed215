#pragma once
// Connects the desk to the work built around it: the settlement dialog, recent factors, working
// hours, downloads, uploads after a save and the waiters' tax switch.

namespace tolka {
void InstallDeskHooks();
}  // namespace tolka
