#include "sync/Requests.h"

#include "common/WaitResponsive.h"
#include "store/DataModule.h"
#include "store/SettingsCache.h"
#include "sync/Background.h"
#include "sync/HttpClient.h"
#include "sync/ServiceAddresses.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QThread>
#include <atomic>
#include <thread>

namespace tolka {

namespace {
QMutex g_timeoutsLock;
TransportTimeouts g_timeouts;
ReloginHandler g_relogin;  // under g_timeoutsLock

bool OnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

void SetReloginHandler(ReloginHandler handler) {
    QMutexLocker l(&g_timeoutsLock);
    g_relogin = std::move(handler);
}

ReloginHandler CurrentReloginHandler() {
    QMutexLocker l(&g_timeoutsLock);
    return g_relogin;
}

TransportTimeouts CurrentTransportTimeouts() {
    QMutexLocker l(&g_timeoutsLock);
    return g_timeouts;
}

void SetTransportTimeouts(const TransportTimeouts& timeouts) {
    QMutexLocker l(&g_timeoutsLock);
    g_timeouts = timeouts;
}

QString BuildRequestUrl(const QString& fullUrl, const QString& query) {
    if (query.trimmed().isEmpty()) return fullUrl;
    const QString q = query + QStringLiteral("&winApp=1");
    return fullUrl + (fullUrl.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + q;
}

QString JoinSetCookies(const QList<QByteArray>& values) {
    QStringList pieces;
    for (const QByteArray& v : values) {
        const qsizetype semi = v.indexOf(';');
        pieces << QString::fromLatin1(semi < 0 ? v : v.left(semi));
    }
    return pieces.join(QStringLiteral("; "));
}

namespace {
// `decodeText` false leaves ResText empty: a caller that parses the bytes itself does not pay
// for turning a list of a hundred megabytes into text first.
RequestResult PerformRequest(bool IsPost, const QString& FullURL, const QString& Query, const QString& AJsonBody,
                             const QString& ACustomCookies, int totalTimeoutMs, bool decodeText, qint64 maxBodyBytes) {
    const TransportTimeouts t = CurrentTransportTimeouts();
    HttpRequest req;
    req.url = BuildRequestUrl(FullURL, Query);
    req.connectTimeoutMs = t.connectMs;
    req.responseTimeoutMs = t.responseMs;
    req.totalTimeoutMs = totalTimeoutMs > 0 ? totalTimeoutMs : t.requestTotalMs;
    req.maxBodyBytes = maxBodyBytes;
    if (!ACustomCookies.trimmed().isEmpty()) req.headers.append(qMakePair(QByteArray("Cookie"), ACustomCookies.toUtf8()));
    if (IsPost) {
        req.method = "POST";
        req.contentType = "application/json; charset=UTF-8";
        req.body = AJsonBody.toUtf8();
    }
    HttpResponse res = PerformHttp(req);
    RequestResult r;
    if (!res.transportOk) {
        r.ResText = QStringLiteral("Error: ") + res.error;
        return r;
    }
    r.IsSuccess = res.success();
    r.ResCookies = JoinSetCookies(res.headerValues("Set-Cookie"));
    if (decodeText) r.ResText = DecodeAnswerText(res.body);
    r.body = std::move(res.body);
    return r;
}
}  // namespace

RequestResult SendHttpRequest(bool IsPost, const QString& FullURL, const QString& Query, const QString& AJsonBody,
                              const QString& ACustomCookies, int totalTimeoutMs, qint64 maxBodyBytes) {
    return PerformRequest(IsPost, FullURL, Query, AJsonBody, ACustomCookies, totalTimeoutMs, true, maxBodyBytes);
}

void SendHttpRequestAsync(bool IsPost, const QString& FullURL, const QString& Query, const QString& AJsonBody,
                          const QString& ACustomCookies, RequestCallback OnResult) {
    RunInBackground([=, OnResult = std::move(OnResult)] {
        RequestResult r = SendHttpRequest(IsPost, FullURL, Query, AJsonBody, ACustomCookies);
        if (!OnResult) return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            OnResult(r.ResText, r.ResCookies, r.IsSuccess);
            return;
        }
        QMetaObject::invokeMethod(
            app, [OnResult, text = r.ResText, cookies = r.ResCookies, ok = r.IsSuccess] { OnResult(text, cookies, ok); },
            Qt::QueuedConnection);
    });
}

void RunBlocking(const std::function<void()>& job, double pollMs) {
    if (!OnMainThread()) {
        job();
        return;
    }
    std::atomic<bool> done{false};
    std::thread worker([&] {
        job();
        done = true;
    });
    while (!done) WaitResponsive(pollMs);
    worker.join();
}

namespace {

AnswerPtr SendPostToHostHere(bool IsPost, const QString& URL, const QString& Query, const QString& JsonBody,
                             AnswerShape shape) {
    const QString target = URL.isEmpty() ? ApiAddress() : URL;
    int reloginsHere = 0;
    for (;;) {
        const QString cookie = Settings().snapshot().SessionCookie;
        RequestResult r =
            PerformRequest(IsPost, target, Query, JsonBody, cookie, CurrentTransportTimeouts().waitMs, false,
                           shape == AnswerShape::List ? kMaxListBytes : kMaxAnswerBytes);
        if (!r.IsSuccess) {
            AnswerPtr none = SyntheticAnswer(kResponseFail);
            none->setNoAnswer();
            return none;
        }
        // Parse the received bytes in place; only a body that is not UTF-8 goes through text.
        QByteArray utf8 = IsValidUtf8(r.body) ? std::move(r.body) : DecodeAnswerText(r.body).toUtf8();
        if (shape == AnswerShape::List && utf8.size() >= kUnparsedListFrom && OpensArray(utf8)) {
            // A large list is read once, record by record, by its consumer: no tree of it.
            Running().ReloginCount = 0;
            return Answer::unparsedList(std::move(utf8));
        }
        AnswerPtr answer = shape == AnswerShape::List ? ParseListAnswerBytes(std::move(utf8))
                                                      : ParseAnswerBytes(std::move(utf8));
        if (!answer) return SyntheticAnswer(kInvalidJson);
        if (answer->isArray() || answer->text("result") == QLatin1String("1")) {
            // An accepted answer proves the session works: re-logins count again from here, so
            // a terminal that runs for days keeps renewing its session.
            Running().ReloginCount = 0;
            return answer;
        }
        const bool relogin = answer->text("error").compare(QLatin1String("relogin"), Qt::CaseInsensitive) == 0;
        const ReloginHandler loginAgain = CurrentReloginHandler();
        if (!relogin || !loginAgain || reloginsHere >= kMaxRelogins || Running().ReloginCount >= kMaxRelogins)
            return answer;
        ++Running().ReloginCount;
        ++reloginsHere;
        answer.reset();
        loginAgain();
    }
}

}  // namespace

AnswerPtr SendPostToHost(bool IsPost, const QString& URL, const QString& Query, const QString& JsonBody,
                         AnswerShape shape) {
    AnswerPtr out;
    RunBlocking([&] { out = SendPostToHostHere(IsPost, URL, Query, JsonBody, shape); }, 10);
    return out;
}

QString SendCommand(const QString& URL) {
    QString out;
    RunBlocking(
        [&] {
            const TransportTimeouts t = CurrentTransportTimeouts();
            HttpRequest req;
            req.url = URL;
            req.connectTimeoutMs = t.connectMs;
            req.responseTimeoutMs = t.commandResponseMs;
            req.totalTimeoutMs = t.commandTotalMs;
            const HttpResponse res = PerformHttp(req);
            if (res.success()) out = DecodeAnswerText(res.body);
        },
        10);
    return out;
}

}  // namespace tolka
