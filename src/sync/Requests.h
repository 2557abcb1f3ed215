#pragma once
// The one way the terminal asks the online services: URL and query rules, time-outs, the
// session cookie, every Set-Cookie, UTF-8 with the ANSI fallback, the answers the transport
// makes up itself, and the silent re-login when the service says the session has ended.
#include "sync/Answers.h"
#include "sync/HttpClient.h"
#include "sync/ServiceContext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace tolka {

// Re-logins one request may make, and re-logins allowed in a row without an accepted answer.
inline constexpr int kMaxRelogins = 4;

// FullURL with the query appended: "&winApp=1" after a query that is not blank, joined with '?'
// or, when FullURL already holds one, with '&'. A blank query leaves FullURL unchanged.
QString BuildRequestUrl(const QString& fullUrl, const QString& query);

// Every Set-Cookie value cut before its first ';', joined with "; ".
QString JoinSetCookies(const QList<QByteArray>& setCookieValues);

struct RequestResult {
    QString ResText;      // the body as text, or "Error: " and the reason when no answer came
    QString ResCookies;
    bool IsSuccess = false;  // an answer with a status of 200 to 299
    QByteArray body;      // the body as received
};

// The request of SendHttpRequestAsync, run on the calling thread with the time-outs `t`.
// `totalTimeoutMs` bounds the whole exchange (0: requestTotalMs); a body beyond `maxBodyBytes`
// fails the request.
RequestResult SendHttpRequest(const TransportTimeouts& t, bool IsPost, const QString& FullURL, const QString& Query, const QString& AJsonBody,
                              const QString& ACustomCookies, int totalTimeoutMs = 0,
                              qint64 maxBodyBytes = kMaxAnswerBytes);

using RequestCallback = std::function<void(const QString& ResText, const QString& ResCookies, bool IsSuccess)>;
// Sends on a worker thread of its own and returns at once; OnResult (if any) runs on the main
// thread. The worker keeps what it needs, so a caller that stopped waiting loses nothing.
void SendHttpRequestAsync(const TransportTimeouts& t, bool IsPost, const QString& FullURL, const QString& Query, const QString& AJsonBody,
                          const QString& ACustomCookies, RequestCallback OnResult = nullptr);

// The blocking request to the online service of `services` (URL "" = its command interface)
// with the session cookie of its settings, never null:
// a made-up "Response Fail!" or "Invalid JSON" answer takes the place of a missing one. A
// "relogin" answer logs in again silently (services.relogin) and repeats the request. Runs on the calling worker
// thread; called on the main thread it moves to a worker and keeps the windows responsive.
// `list` keeps a record list an array even when it holds one record (see ParseListAnswerBytes).
enum class AnswerShape { Record, List };
AnswerPtr SendPostToHost(const sync::ServiceContext& services, bool IsPost, const QString& URL, const QString& Query, const QString& JsonBody,
                         AnswerShape shape = AnswerShape::Record);

// The bytes of a record list while they arrive, as RapidJSON reads a stream: the reader takes
// them record by record and the list is never held whole (a few megabytes are on their way at
// most). UTF-8; a list whose first megabyte is not UTF-8 is read in the ANSI code page.
class ListByteStream {
public:
    using Ch = char;
    struct Source;  // the transfer that feeds it
    ListByteStream(QByteArray head, std::shared_ptr<Source> source, bool ansi);
    ~ListByteStream();
    ListByteStream(const ListByteStream&) = delete;
    ListByteStream& operator=(const ListByteStream&) = delete;

    Ch Peek() { return (p_ != end_ || refill()) ? *p_ : '\0'; }
    Ch Take() {
        if (p_ == end_ && !refill()) return '\0';
        ++taken_;
        return *p_++;
    }
    size_t Tell() const { return taken_; }
    // Not used for reading; RapidJSON's stream concept names them.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

    // Waits until the transfer has ended: "" when the whole answer arrived, else why not. A
    // reader that stops early stops the transfer.
    QString transferFailure();

private:
    bool refill();
    std::shared_ptr<Source> source_;
    QByteArray chunk_;
    const char* p_ = nullptr;
    const char* end_ = nullptr;
    size_t taken_ = 0;
    bool ansi_ = false;
};

// A record list from the online service, as SendPostToHost(..., AnswerShape::List) asks for it.
// A list of kUnparsedListFrom bytes or more goes to `readList` while it arrives and null is
// returned; anything smaller (a short list, a status answer, "relogin" with its re-login) comes
// back parsed as SendPostToHost gives it, and `readList` is not called.
AnswerPtr StreamListFromHost(const sync::ServiceContext& services, const QString& URL, const QString& Query,
                             const std::function<void(ListByteStream&)>& readList);

// A plain GET (no query added, no cookie): the body text, or "" on any failure.
QString SendCommand(const TransportTimeouts& t, const QString& URL);

// Runs `job` on this thread, or, on the main thread, on a worker while the windows keep
// working (checking every `pollMs`).
void RunBlocking(const std::function<void()>& job, double pollMs);

}  // namespace tolka
