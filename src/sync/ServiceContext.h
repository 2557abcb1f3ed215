#pragma once
// What the account and sync subsystems are handed instead of reading the program's state: the
// service addresses, the transport's time-outs, the settings cache that holds the session, and
// the way to log in again. The program builds one at start and passes it on; a test builds its own.
#include "sync/ServiceAddresses.h"

#include <QString>
#include <atomic>
#include <memory>

namespace tolka {

class SettingsCache;

// Time-outs of the transport in milliseconds. Tests shorten them; the program keeps these.
struct TransportTimeouts {
    int connectMs = 10000;
    int responseMs = 100000;         // SendHttpRequestAsync and SendPostToHost
    int waitMs = 300000;             // the longest SendPostToHost waits for one attempt
    int commandResponseMs = 15000;   // SendCommand
    int commandTotalMs = 5000;       // SendCommand whole (the version check keeps the start-up waiting)
    int requestTotalMs = 120000;     // SendHttpRequest(Async) whole, when the caller names no deadline
    int captchaResponseMs = 20000;   // captcha pictures
};

namespace sync {

struct ServiceContext;

// How the request layer logs in again when the service says the session has ended. The account
// subsystem, which knows the stored credentials, provides it (account's SilentRelogin); the
// request layer only calls it.
class Relogin {
public:
    virtual ~Relogin() = default;
    // Renews the session in `services.settings`; false when that failed.
    virtual bool loginAgain(const ServiceContext& services) = 0;
};

struct ServiceContext {
    ServiceAddresses addresses;  // without a trailing '/'
    TransportTimeouts timeouts;
    // The session cookie, the device identity and the account values: read by every request,
    // renewed by the logins. Must outlive the work started with this context; none: no cookie
    // is sent and a login stores only in the Settings row.
    SettingsCache* settings = nullptr;
    // None: a "relogin" answer reaches the caller as it is.
    std::shared_ptr<Relogin> relogin;
    // Re-logins in a row without an accepted answer, shared by every copy of this context.
    std::shared_ptr<std::atomic<int>> reloginsInARow = std::make_shared<std::atomic<int>>(0);

    QString onlineService() const { return addresses.onlineService; }
    // The command interface: the online service address followed by "/api".
    QString api() const { return addresses.onlineService + QStringLiteral("/api"); }
};

// The context of these addresses (normalised) with the default time-outs and `settings`.
ServiceContext MakeServiceContext(const ServiceAddresses& addresses, SettingsCache* settings);

}  // namespace sync
}  // namespace tolka
