#pragma once
#include "sync/ServiceContext.h"

#include <memory>

namespace tolka {

// Silent login with the account stored in the Settings row, for a request the service answered
// with "relogin". Renews the session cookie and the account values in Settings and in the
// settings cache of `services`. Sends nothing without a stored account id, user, password and
// device GUID. Blocks the calling thread (moved off the main thread when called there); shows
// nothing; every failure answers false.
bool AutoLoginUser(const sync::ServiceContext& services);

// AutoLoginUser as the request layer's way of logging in again.
std::shared_ptr<sync::Relogin> SilentRelogin();
// Gives `services` that way (the program at start, and tests as the program does).
void InstallSilentRelogin(sync::ServiceContext& services);

}  // namespace tolka
