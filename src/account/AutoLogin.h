#pragma once

namespace tolka {

// Silent login with the account stored in the Settings row, for a request the service answered
// with "relogin". Renews the session cookie and the account values in Settings and in the
// settings cache. Sends nothing without a stored account id, user, password and device GUID.
// Blocks the calling thread (moved off the main thread when called there); shows nothing;
// every failure answers false.
bool AutoLoginUser();

// Makes AutoLoginUser the request layer's way of logging in again (at program start).
void InstallSilentRelogin();

}  // namespace tolka
