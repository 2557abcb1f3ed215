/*
 * Holds the program-wide service addresses: each starts as a build-time macro, falls back to the
 * online service URL when unset, and is kept normalised (trimmed, no trailing '/'). The single
 * stored set lives in a function-local static, created from the built-in addresses on first use.
 * Every read and write takes the one mutex, and the per-service accessors each take their own
 * snapshot through CurrentServiceAddresses.
 */
#include "sync/ServiceAddresses.h"

#include <QMutex>

// Set by cmake/ServiceAddresses.cmake; without it the build talks to the reference service that
// scripts/run starts on this computer.
#ifndef TOLKA_ONLINE_SERVICE_URL
#define TOLKA_ONLINE_SERVICE_URL "http://127.0.0.1:8090"
#endif
#ifndef TOLKA_UPDATE_INFO_URL
#define TOLKA_UPDATE_INFO_URL TOLKA_ONLINE_SERVICE_URL
#endif
#ifndef TOLKA_DOWNLOAD_SERVER_URL
#define TOLKA_DOWNLOAD_SERVER_URL TOLKA_ONLINE_SERVICE_URL
#endif
#ifndef TOLKA_IMAGE_SERVER_URL
#define TOLKA_IMAGE_SERVER_URL TOLKA_ONLINE_SERVICE_URL
#endif

namespace tolka {

namespace {

QString WithoutTrailingSlash(QString s) {
    s = s.trimmed();
    while (s.endsWith(QLatin1Char('/'))) s.chop(1);
    return s;
}

QMutex g_lock;
ServiceAddresses& Current() {
    // Built once, on the first call; every later call returns the same object, which
    // SetServiceAddresses overwrites.
    static ServiceAddresses current = NormalisedAddresses(BuiltInServiceAddresses());
    return current;
}

}  // namespace

ServiceAddresses BuiltInServiceAddresses() {
    return {QStringLiteral(TOLKA_ONLINE_SERVICE_URL), QStringLiteral(TOLKA_UPDATE_INFO_URL),
            QStringLiteral(TOLKA_DOWNLOAD_SERVER_URL), QStringLiteral(TOLKA_IMAGE_SERVER_URL)};
}

ServiceAddresses NormalisedAddresses(const ServiceAddresses& a) {
    return {WithoutTrailingSlash(a.onlineService), WithoutTrailingSlash(a.updateInfo),
            WithoutTrailingSlash(a.downloadServer), WithoutTrailingSlash(a.imageServer)};
}

ServiceAddresses CurrentServiceAddresses() {
    QMutexLocker l(&g_lock);
    // The returned copy is made while the locker still holds the mutex, so a reader never sees a
    // half-written set.
    return Current();
}

void SetServiceAddresses(const ServiceAddresses& addresses) {
    QMutexLocker l(&g_lock);
    Current() = NormalisedAddresses(addresses);
}

QString OnlineServiceAddress() { return CurrentServiceAddresses().onlineService; }
QString ApiAddress() { return OnlineServiceAddress() + QStringLiteral("/api"); }
QString UpdateInfoAddress() { return CurrentServiceAddresses().updateInfo; }
QString DownloadServerAddress() { return CurrentServiceAddresses().downloadServer; }
QString ImageServerAddress() { return CurrentServiceAddresses().imageServer; }

}  // namespace tolka
