#include "sync/Requests.h"

#include "common/WaitResponsive.h"
#include "store/SettingsCache.h"
#include "sync/Background.h"
#include "sync/HttpClient.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <thread>

namespace tolka {

namespace {
bool OnMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}
}  // namespace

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
RequestResult PerformRequest(const TransportTimeouts& t, bool IsPost, const QString& FullURL, const QString& Query,
                             const QString& AJsonBody, const QString& ACustomCookies, int totalTimeoutMs, bool decodeText,
                             qint64 maxBodyBytes) {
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

RequestResult SendHttpRequest(const TransportTimeouts& t, bool IsPost, const QString& FullURL, const QString& Query,
                              const QString& AJsonBody, const QString& ACustomCookies, int totalTimeoutMs,
                              qint64 maxBodyBytes) {
    return PerformRequest(t, IsPost, FullURL, Query, AJsonBody, ACustomCookies, totalTimeoutMs, true, maxBodyBytes);
}

void SendHttpRequestAsync(const TransportTimeouts& t, bool IsPost, const QString& FullURL, const QString& Query,
                          const QString& AJsonBody, const QString& ACustomCookies, RequestCallback OnResult) {
    RunInBackground([=, OnResult = std::move(OnResult)] {
        RequestResult r = SendHttpRequest(t, IsPost, FullURL, Query, AJsonBody, ACustomCookies);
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

AnswerPtr SendPostToHostHere(const sync::ServiceContext& services, bool IsPost, const QString& URL,
                             const QString& Query, const QString& JsonBody, AnswerShape shape) {
    const QString target = URL.isEmpty() ? services.api() : URL;
    std::atomic<int>& inARow = *services.reloginsInARow;
    int reloginsHere = 0;
    for (;;) {
        const QString cookie = services.settings ? services.settings->snapshot().SessionCookie : QString();
        RequestResult r =
            PerformRequest(services.timeouts, IsPost, target, Query, JsonBody, cookie, services.timeouts.waitMs, false,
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
            inARow = 0;
            return Answer::unparsedList(std::move(utf8));
        }
        AnswerPtr answer = shape == AnswerShape::List ? ParseListAnswerBytes(std::move(utf8))
                                                      : ParseAnswerBytes(std::move(utf8));
        if (!answer) return SyntheticAnswer(kInvalidJson);
        if (answer->isArray() || answer->text("result") == QLatin1String("1")) {
            // An accepted answer proves the session works: re-logins count again from here, so
            // a terminal that runs for days keeps renewing its session.
            inARow = 0;
            return answer;
        }
        const bool relogin = answer->text("error").compare(QLatin1String("relogin"), Qt::CaseInsensitive) == 0;
        if (!relogin || !services.relogin || reloginsHere >= kMaxRelogins || inARow >= kMaxRelogins) return answer;
        ++inARow;
        ++reloginsHere;
        answer.reset();
        services.relogin->loginAgain(services);
    }
}

}  // namespace

AnswerPtr SendPostToHost(const sync::ServiceContext& services, bool IsPost, const QString& URL, const QString& Query,
                         const QString& JsonBody, AnswerShape shape) {
    AnswerPtr out;
    RunBlocking([&] { out = SendPostToHostHere(services, IsPost, URL, Query, JsonBody, shape); }, 10);
    return out;
}

QString SendCommand(const TransportTimeouts& t, const QString& URL) {
    QString out;
    RunBlocking(
        [&] {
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
