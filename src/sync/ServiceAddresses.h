#pragma once
// Base addresses of the services the terminal talks to. They are values of the build (a real
// installation sets the real addresses when it is built); by default they point at the reference
// service on this computer. Tests and tools point them elsewhere at run time.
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
// The addresses in use; a trailing '/' is never part of them. Safe from any thread.
ServiceAddresses CurrentServiceAddresses();
void SetServiceAddresses(const ServiceAddresses& addresses);

QString OnlineServiceAddress();
// The command interface: the online service address followed by "/api".
QString ApiAddress();
QString UpdateInfoAddress();
QString DownloadServerAddress();
QString ImageServerAddress();

}  // namespace tolka
