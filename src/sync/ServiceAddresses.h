#pragma once
// Base addresses of the services the terminal talks to. They are values of the build (a real
// installation sets the real addresses when it is built); by default they point at the reference
// service on this computer. The program may point them elsewhere once at start.
#include <QString>

namespace tolka {

struct ServiceAddresses {
    QString onlineService;   // accounting service: commands, captcha, the web application
    QString updateInfo;      // version information, logo and goods pictures
    QString downloadServer;  // the update archive
    QString imageServer;     // the start-up picture
};

// The addresses this build was made with.
ServiceAddresses BuiltInServiceAddresses();
// Trimmed, without trailing '/'.
ServiceAddresses NormalisedAddresses(const ServiceAddresses& addresses);

// The program's addresses, set once at start; the program's service context is made from them.
// Account, sync, the web shell, the update and the waiter's picture download take theirs from
// the context (or its addresses) they are handed; tests and benchmarks of the program-wide
// addresses set them here. Safe from any thread.
ServiceAddresses CurrentServiceAddresses();
void SetServiceAddresses(const ServiceAddresses& addresses);

QString OnlineServiceAddress();
// The command interface: the online service address followed by "/api".
QString ApiAddress();
QString UpdateInfoAddress();
QString DownloadServerAddress();
QString ImageServerAddress();

}  // namespace tolka
