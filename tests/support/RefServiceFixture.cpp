/*
 * Runs the in-process reference service for a test and builds the services context aimed at it.
 * The constructor throws if the service cannot start, so a fixture never exists without one; the
 * destructor stops it. storeDemoAccount writes the demo account to both the Settings row and the
 * in-memory settings cache, so code reading either sees a completed login. waitHeld polls until
 * enough requests are held, and ShortTimeouts trims the context's time-outs. Copies of services()
 * taken earlier keep the old values.
 */
#include "support/RefServiceFixture.h"

#include "account/AutoLogin.h"
#include "account/StoredPassword.h"
#include "store/Database.h"
#include "store/SettingsCache.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <stdexcept>

namespace tolka::test {

RefServiceFixture::RefServiceFixture(refservice::RefService::Options options)
    : service_(std::move(options)) {
    QString why;
    if (!service_.start(&why)) throw std::runtime_error("reference service: " + why.toStdString());
    const QString base = service_.baseUrl();
    // All four service addresses point at the same base URL, so every kind of request reaches this
    // one service.
    services_ = sync::MakeServiceContext({base, base, base, base}, &Settings());
    InstallSilentRelogin(services_);  // as the program does at start
}

RefServiceFixture::~RefServiceFixture() {
    service_.stop();
}

QString RefServiceFixture::storeDemoAccount(bool withSession) {
    const refservice::AccountInfo a = service_.account();
    const QString cookie = withSession ? QStringLiteral("PHPSESSID=") + service_.openSession() : QString();
    const SettingsValues s = Settings().snapshot();
    // An existing device GUID is kept, and the fixed one fills in only when the cache has none, so
    // a test's own GUID survives.
    const QString guid = s.DeviceGUID.isEmpty() ? QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF") : s.DeviceGUID;
    Exec(Db(),
         QStringLiteral("update Settings set tolkaId=:tolkaId,suser=:suser,spass=:spass,pSid=:pSid,GUID=:GUID,"
                        "pcName=:pcName,finId=:finId"),
         {{"tolkaId", a.tolkaId},
          {"suser", a.user},
          {"spass", MakeStoredPassword(a.user, a.password)},
          {"pSid", cookie},
          {"GUID", guid},
          {"pcName", CurrentPcName()},
          {"finId", a.finId.toLongLong()}});
    // The same values go into the cache as into the row above, since code that reads the cache
    // never sees the row's update.
    Settings().update([&](SettingsValues& v) {
        v.SessionCookie = cookie;
        v.DeviceGUID = guid;
        v.PcName = CurrentPcName();
        v.tolkaId = a.tolkaId;
        v.AccountUser = a.user;
        v.FinId = a.finId.toInt();
    });
    return cookie;
}

bool RefServiceFixture::waitHeld(int count, int ms) {
    const QDeadlineTimer deadline(ms);
    while (service_.heldCount() < count) {
        if (deadline.hasExpired()) return false;
        // Events are processed only when an application object exists, so requests driven by this
        // thread's event loop can progress while it waits.
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}

void RefServiceFixture::ShortTimeouts(int responseMs) {
    TransportTimeouts& t = services_.timeouts;
    t.connectMs = 2000;
    t.responseMs = responseMs;
    t.waitMs = 20000;
    t.commandResponseMs = responseMs;
    t.captchaResponseMs = responseMs;
}

}  // namespace tolka::test
