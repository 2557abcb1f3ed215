#pragma once
// The captcha picture of the login window and the session cookie it belongs to. The cookie is
// kept for the whole run, so every captcha and every typed login share one server session.
#include "sync/ServiceContext.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <functional>

namespace tolka {

// The login window's server session: one per run (the program's account context holds it), so
// the windows opened one after another share it.
class CaptchaSession {
public:
    // "" until the first captcha arrived.
    QString cookie() const;
    void setCookie(const QString& cookie);

private:
    mutable QMutex lock_;
    QString cookie_;
};

// "PHPSESSID=" and a fresh GUID as 32 lower-case hexadecimal digits.
QString NewCaptchaCookie();
// "/lib/captcha" under the online service address.
QString CaptchaAddress(const sync::ServiceContext& services);

struct CaptchaResult {
    bool ok = false;      // status 200
    QByteArray picture;
    QString cookie;       // the cookie sent, or the last Set-Cookie of the answer
};

// Fetches one picture on the calling thread. An empty `cookie` gets a new one.
CaptchaResult DownloadCaptcha(const TransportTimeouts& t, const QString& url, const QString& cookie);

using CaptchaCallback = std::function<void(const QByteArray& picture, const QString& cookie, bool ok)>;
// Fetches on a worker thread; `done` runs on the main thread.
void DownloadCaptchaAsync(const TransportTimeouts& t, const QString& url, const QString& cookie, CaptchaCallback done);

}  // namespace tolka
