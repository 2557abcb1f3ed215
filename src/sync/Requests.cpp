/*
 * Sends the terminal's requests to the online service and turns the replies into parsed answers.
 * SendPostToHost and StreamListFromHost send the session cookie from the settings, retry after a
 * "relogin" answer once the session was renewed, and share a count of re-logins in a row through
 * the service context. A list answer that ends before kUnparsedListFrom bytes is parsed whole. A
 * longer one flows from a transfer thread through a bounded Source queue into a ListByteStream,
 * which the caller's reader consumes as the pieces arrive. A blocking call made on the main thread
 * runs on a helper thread while the window stays responsive.
 */
#include "sync/Requests.h"

#include "common/WaitResponsive.h"
#include "store/SettingsCache.h"
#include "sync/Background.h"
#include "sync/HttpClient.h"

#include "common/CodePage.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tolka {

namespace {
// True only when a Qt application exists and the caller runs on its thread; with no application,
// RunBlocking runs the job inline.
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

// Keeps only the name=value part of each Set-Cookie value, the text before its first ';'. Example:
// "s=abc; Path=/" and "t=1" give "s=abc; t=1", ready to send back as a Cookie header.
QString JoinSetCookies(const QList<QByteArray>& values) {
    QStringList pieces;
    for (const QByteArray& v : values) {
        const qsizetype semi = v.indexOf(';');
        pieces << QString::fromLatin1(semi < 0 ? v : v.left(semi));
    }
    return pieces.join(QStringLiteral("; "));
}

namespace {
// A totalTimeoutMs of zero or less falls back to t.requestTotalMs. The Cookie header is added only
// for non-blank cookies. A request that is not a POST keeps HttpRequest's defaults for method,
// content type and body.
HttpRequest MakeRequest(const TransportTimeouts& t, bool IsPost, const QString& FullURL, const QString& Query,
                        const QString& AJsonBody, const QString& ACustomCookies, int totalTimeoutMs, qint64 maxBodyBytes) {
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
    return req;
}

// `decodeText` false leaves ResText empty: a caller that parses the bytes itself does not pay
// for turning the body into text first.
RequestResult PerformRequest(const TransportTimeouts& t, bool IsPost, const QString& FullURL, const QString& Query,
                             const QString& AJsonBody, const QString& ACustomCookies, int totalTimeoutMs, bool decodeText,
                             qint64 maxBodyBytes) {
    HttpResponse res = PerformHttp(MakeRequest(t, IsPost, FullURL, Query, AJsonBody, ACustomCookies, totalTimeoutMs, maxBodyBytes));
    RequestResult r;
    // A transport failure leaves IsSuccess false and puts "Error: " plus the transport message in
    // ResText, with no cookies and no body.
    if (!res.transportOk) {
        r.ResText = QStringLiteral("Error: ") + res.error;
        return r;
    }
    r.IsSuccess = res.success();
    // Cookies are collected even when the status is not a success.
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
    // The arguments are captured by copy, so the callers' strings may go away. The callback is
    // queued to the application's thread; with no application it runs on the worker thread
    // instead.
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

// On the main thread the job runs on a new thread while WaitResponsive keeps events flowing every
// pollMs. The join comes after done is set, so locals captured by reference in the job stay valid.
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

// Stands for a request that got no successful reply, whether from a transport failure or an HTTP
// status outside success.
AnswerPtr NoAnswer() {
    AnswerPtr none = SyntheticAnswer(kResponseFail);
    none->setNoAnswer();
    return none;
}

// What a parsed answer means: accepted (the session works: re-logins count again from here, so
// a terminal that runs for days keeps renewing its session), refused, or "relogin", after which
// the session is renewed and the request goes again (true).
bool LoggedInAgain(const sync::ServiceContext& services, AnswerPtr& answer, int& reloginsHere) {
    // The limit of kMaxRelogins applies both to this call and to the shared count across calls, so
    // a session that keeps failing stops retrying. The answer is dropped before loginAgain, so the
    // caller sends again with the new cookie.
    std::atomic<int>& inARow = *services.reloginsInARow;
    if (answer->isArray() || answer->text("result") == QLatin1String("1")) {
        inARow = 0;
        return false;
    }
    const bool relogin = answer->text("error").compare(QLatin1String("relogin"), Qt::CaseInsensitive) == 0;
    if (!relogin || !services.relogin || reloginsHere >= kMaxRelogins || inARow >= kMaxRelogins) return false;
    ++inARow;
    ++reloginsHere;
    answer.reset();
    services.relogin->loginAgain(services);
    return true;
}

// The received bytes parsed in place; only a body that is not UTF-8 goes through text.
AnswerPtr ParseReceived(QByteArray body, AnswerShape shape) {
    // A body that is not valid UTF-8 is decoded as text and re-encoded, so the parsers always get
    // UTF-8.
    QByteArray utf8 = IsValidUtf8(body) ? std::move(body) : DecodeAnswerText(body).toUtf8();
    return shape == AnswerShape::List ? ParseListAnswerBytes(std::move(utf8)) : ParseAnswerBytes(std::move(utf8));
}

AnswerPtr SendPostToHostHere(const sync::ServiceContext& services, bool IsPost, const QString& URL,
                             const QString& Query, const QString& JsonBody, AnswerShape shape) {
    const QString target = URL.isEmpty() ? services.api() : URL;
    int reloginsHere = 0;
    for (;;) {
        // The cookie is read on each pass, so the request sent after a re-login carries the
        // renewed session cookie.
        const QString cookie = services.settings ? services.settings->snapshot().SessionCookie : QString();
        RequestResult r =
            PerformRequest(services.timeouts, IsPost, target, Query, JsonBody, cookie, services.timeouts.waitMs, false,
                           shape == AnswerShape::List ? kMaxListBytes : kMaxAnswerBytes);
        // An unsuccessful request gives NoAnswer; a body that does not parse gives kInvalidJson.
        if (!r.IsSuccess) return NoAnswer();
        AnswerPtr answer = ParseReceived(std::move(r.body), shape);
        if (!answer) return SyntheticAnswer(kInvalidJson);
        if (!LoggedInAgain(services, answer, reloginsHere)) return answer;
    }
}

}  // namespace

// ---- record lists while they arrive --------------------------------------------------------

// The pieces of the answer on their way from the transfer's thread to the reader's. The transfer
// waits while a few megabytes wait for the reader, so the list is never held whole.
struct ListByteStream::Source {
    // 4 << 20 is 4,194,304 bytes. The check runs before a piece is added, so one large piece can
    // take the queue past this amount.
    static constexpr qsizetype kQueuedBytes = 4 << 20;

    std::mutex lock;
    std::condition_variable changed;
    std::deque<QByteArray> pieces;
    qsizetype queued = 0;
    bool ended = false;   // the transfer has ended: `result` holds its outcome
    bool closed = false;  // the reader stopped: the transfer stops too
    std::atomic<long> status{0};
    HttpResponse result;

    // Runs on the transfer thread as onData and blocks while the queue is full. Returning false
    // once the reader has closed makes the transfer stop.
    bool push(const char* data, size_t size) {
        std::unique_lock l(lock);
        changed.wait(l, [this] { return queued < kQueuedBytes || closed; });
        if (closed) return false;
        pieces.emplace_back(data, qsizetype(size));
        queued += qsizetype(size);
        changed.notify_all();
        return true;
    }
    // The next piece; false once the transfer has ended and every piece was taken.
    bool pop(QByteArray& out) {
        // Taking a piece lowers `queued` and wakes a push that is waiting for room.
        std::unique_lock l(lock);
        changed.wait(l, [this] { return !pieces.empty() || ended; });
        if (pieces.empty()) return false;
        out = std::move(pieces.front());
        pieces.pop_front();
        queued -= out.size();
        changed.notify_all();
        return true;
    }
    void end(HttpResponse r) {
        // Pieces still queued stay readable: pop reports the end only after the queue is empty.
        std::lock_guard l(lock);
        result = std::move(r);
        ended = true;
        changed.notify_all();
    }
    void close() {
        // Wakes a push blocked on a full queue so that it returns false.
        std::lock_guard l(lock);
        closed = true;
        changed.notify_all();
    }
    void waitEnded() {
        std::unique_lock l(lock);
        changed.wait(l, [this] { return ended; });
    }
};

ListByteStream::ListByteStream(QByteArray head, std::shared_ptr<Source> source, bool ansi)
    : source_(std::move(source)), ansi_(ansi) {
    // `p_` and `end_` are the read cursor over the current chunk.
    chunk_ = ansi_ ? FromAnsi(head).toUtf8() : std::move(head);
    p_ = chunk_.constData();
    end_ = p_ + chunk_.size();
}

ListByteStream::~ListByteStream() {
    // Closing stops the transfer at its next piece instead of leaving it blocked in push.
    if (source_) source_->close();
}

bool ListByteStream::refill() {
    QByteArray next;
    do {
        // Empty pieces are skipped. At the end of the answer the cursors become null and refill
        // returns false.
        if (!source_ || !source_->pop(next)) {
            chunk_.clear();
            p_ = end_ = nullptr;
            return false;
        }
    } while (next.isEmpty());
    // Windows-1256 has one byte per letter: each piece converts on its own.
    chunk_ = ansi_ ? FromAnsi(next).toUtf8() : std::move(next);
    p_ = chunk_.constData();
    end_ = p_ + chunk_.size();
    return true;
}

QString ListByteStream::transferFailure() {
    if (!source_) return {};
    // Closing first makes a transfer that is still running stop, so waitEnded cannot hang. An
    // abort caused by that close is not reported as a failure.
    source_->close();
    source_->waitEnded();
    const HttpResponse& r = source_->result;
    if (r.success() || r.aborted) return {};
    if (!r.transportOk) return r.error;
    // Example: a completed transfer with status 500 reports "HTTP 500".
    return QStringLiteral("HTTP %1").arg(r.status);
}

namespace {

// Whether the bytes are UTF-8, but for a character cut at their end.
bool IsUtf8Start(const QByteArray& b) {
    // A UTF-8 character takes up to four bytes, so up to three trailing bytes may belong to a cut
    // character. Example: a head ending in the first byte of a two-byte letter fails as a whole
    // and passes with cut 1.
    for (int cut = 0; cut <= 3 && cut <= b.size(); ++cut)
        if (IsValidUtf8(QByteArray::fromRawData(b.constData(), b.size() - cut))) return true;
    return false;
}

// One exchange whose body flows through a Source on a thread of its own; the thread is
// stopped and awaited whatever way the reader leaves.
class ListTransfer {
public:
    explicit ListTransfer(HttpRequest req) : source_(std::make_shared<ListByteStream::Source>()) {
        auto src = source_;
        // Records the status before any body bytes arrive, so the reader can check it without
        // ending the transfer.
        req.onBodyStart = [src](long status) {
            src->status = status;
            return true;
        };
        req.onData = [src](const char* data, size_t size) { return src->push(data, size); };
        // The thread and any ListByteStream share the Source, so it outlives whichever of them
        // ends last.
        thread_ = std::thread([src, req = std::move(req)] { src->end(PerformHttp(req)); });
    }
    ~ListTransfer() {
        // Closing before the join frees a push waiting on a full queue, so the thread can finish.
        source_->close();
        if (thread_.joinable()) thread_.join();
    }
    ListTransfer(const ListTransfer&) = delete;
    ListTransfer& operator=(const ListTransfer&) = delete;

    const std::shared_ptr<ListByteStream::Source>& source() const { return source_; }
    // Takes pieces until `head` holds `bytes` or the answer ended; true when it ended.
    bool readHead(QByteArray& head, qsizetype bytes) {
        QByteArray piece;
        while (head.size() < bytes) {
            // pop returns false only after the transfer ended and every piece was taken.
            if (!source_->pop(piece)) return true;
            head += piece;
        }
        return false;
    }
    const HttpResponse& finished() {
        // After the join, `result` holds the whole exchange's outcome.
        if (thread_.joinable()) thread_.join();
        return source_->result;
    }

private:
    std::shared_ptr<ListByteStream::Source> source_;
    std::thread thread_;
};

AnswerPtr StreamListHere(const sync::ServiceContext& services, const QString& URL, const QString& Query,
                         const std::function<void(ListByteStream&)>& readList) {
    const QString target = URL.isEmpty() ? services.api() : URL;
    int reloginsHere = 0;
    for (;;) {
        const QString cookie = services.settings ? services.settings->snapshot().SessionCookie : QString();
        ListTransfer transfer(MakeRequest(services.timeouts, false, target, Query, QString(), cookie,
                                          services.timeouts.waitMs, kMaxListBytes));
        QByteArray head;
        head.reserve(kUnparsedListFrom + (64 << 10));
        // readHead returns false when kUnparsedListFrom bytes arrived before the end, and that
        // answer is then read as a stream.
        if (!transfer.readHead(head, kUnparsedListFrom)) {
            // A large answer: a record list read while it arrives, or nothing usable.
            const long status = transfer.source()->status;
            if (status < 200 || status > 299) return NoAnswer();
            if (head.startsWith("\xEF\xBB\xBF")) head.remove(0, 3);
            // A large answer has to be a JSON array, so it is never a relogin request. It counts
            // as accepted and resets the shared re-login count.
            if (!OpensArray(head)) return SyntheticAnswer(kInvalidJson);
            services.reloginsInARow->store(0);
            const bool ansi = !IsUtf8Start(head);
            ListByteStream in(std::move(head), transfer.source(), ansi);
            // The list has gone to the reader, so nullptr is returned. The transfer's destructor
            // then closes the source and joins its thread.
            readList(in);
            return nullptr;
        }
        // The whole answer is in: as SendPostToHost reads it.
        const HttpResponse& res = transfer.finished();
        if (!res.success()) return NoAnswer();
        AnswerPtr answer = ParseReceived(std::move(head), AnswerShape::List);
        if (!answer) return SyntheticAnswer(kInvalidJson);
        if (!LoggedInAgain(services, answer, reloginsHere)) return answer;
    }
}

}  // namespace

AnswerPtr StreamListFromHost(const sync::ServiceContext& services, const QString& URL, const QString& Query,
                             const std::function<void(ListByteStream&)>& readList) {
    AnswerPtr out;
    // The helper thread is polled every 10 ms while the window stays responsive.
    RunBlocking([&] { out = StreamListHere(services, URL, Query, readList); }, 10);
    return out;
}

AnswerPtr SendPostToHost(const sync::ServiceContext& services, bool IsPost, const QString& URL, const QString& Query,
                         const QString& JsonBody, AnswerShape shape) {
    AnswerPtr out;
    RunBlocking([&] { out = SendPostToHostHere(services, IsPost, URL, Query, JsonBody, shape); }, 10);
    return out;
}

// Uses the command timeouts, with no cookie and no query. A failed request and an empty body both
// give an empty string.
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
