/*
 * Keeps the login window's captcha session cookie behind a mutex and fetches captcha pictures.
 * DownloadCaptcha picks a cookie (a new one when it is blank) and sends one request with that
 * cookie and a browser User-Agent, limited by the connect and captcha timeouts and the picture
 * size cap. It then takes the last Set-Cookie of the answer and keeps the body only when it is
 * picture data. DownloadCaptchaAsync runs the same fetch in the background and posts the callback
 * to the application object's thread.
 */
#include "account/Captcha.h"

#include "sync/Background.h"
#include "sync/HttpClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QUuid>

namespace tolka {

QString CaptchaSession::cookie() const {
    // lock_ is mutable so this const getter can lock it.
    QMutexLocker l(&lock_);
    return cookie_;
}

void CaptchaSession::setCookie(const QString& cookie) {
    QMutexLocker l(&lock_);
    cookie_ = cookie;
}

QString NewCaptchaCookie() {
    return QStringLiteral("PHPSESSID=") + QUuid::createUuid().toString(QUuid::Id128).toLower();
}

QString CaptchaAddress(const sync::ServiceContext& services) {
    return services.onlineService() + QStringLiteral("/lib/captcha");
}

CaptchaResult DownloadCaptcha(const TransportTimeouts& t, const QString& url, const QString& cookie) {
    CaptchaResult out;
    // A cookie that is empty or all whitespace is replaced; any other cookie is sent exactly as
    // given, untrimmed.
    out.cookie = cookie.trimmed().isEmpty() ? NewCaptchaCookie() : cookie;
    HttpRequest req;
    req.url = url;
    req.connectTimeoutMs = t.connectMs;
    req.responseTimeoutMs = t.captchaResponseMs;
    // The whole exchange gets no more time than the response wait.
    req.totalTimeoutMs = t.captchaResponseMs;
    req.maxBodyBytes = kMaxPictureBytes;
    req.headers.append(qMakePair(QByteArray("Cookie"), out.cookie.toUtf8()));
    req.headers.append(qMakePair(QByteArray("User-Agent"), QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64)")));
    HttpResponse res = PerformHttp(req);
    // On a transport failure or a non-200 status, ok stays false, the picture is empty and the
    // cookie is the one sent.
    if (!res.transportOk || res.status != 200) return out;
    // The last Set-Cookie wins; without one the cookie sent stays.
    for (const QByteArray& v : res.headerValues("Set-Cookie")) {
        const qsizetype semi = v.indexOf(';');
        // Only the part before the first ';' is kept, so "PHPSESSID=abc; path=/" becomes
        // "PHPSESSID=abc". A value without ';' is kept whole.
        out.cookie = QString::fromLatin1(semi < 0 ? v : v.left(semi)).trimmed();
    }
    // Only a picture is shown; the cookie of the answer counts either way.
    if (!IsPictureData(res.body)) return out;
    out.picture = std::move(res.body);
    out.ok = true;
    return out;
}

void DownloadCaptchaAsync(const TransportTimeouts& t, const QString& url, const QString& cookie, CaptchaCallback done) {
    RunInBackground([t, url, cookie, done = std::move(done)] {
        CaptchaResult r = DownloadCaptcha(t, url, cookie);
        // Without a callback the download still happens, and its result is dropped.
        if (!done) return;
        QCoreApplication* app = QCoreApplication::instance();
        // With no application object there is no event loop to post to, so the callback runs on
        // the worker thread.
        if (!app) {
            done(r.picture, r.cookie, r.ok);
            return;
        }
        // The result is moved into the queued lambda, so the callback later reads its own copy on
        // the application's thread.
        QMetaObject::invokeMethod(
            app, [done, r = std::move(r)] { done(r.picture, r.cookie, r.ok); }, Qt::QueuedConnection);
    });
}

}  // namespace tolka
