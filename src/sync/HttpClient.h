#pragma once
// One HTTP exchange on libcurl's easy interface, blocking the calling thread. A fresh handle per
// request: nothing (cookies, connections) is shared between requests.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>

namespace tolka {

// The largest answer each kind of download may bring: an answer beyond its kind's size is cut
// off and fails, so a broken or hostile service cannot fill the memory or the disk.
inline constexpr qint64 kMaxAnswerBytes = 8LL << 20;     // status answers, version information
inline constexpr qint64 kMaxPictureBytes = 8LL << 20;    // logo, goods and start-up pictures, captcha
// Record lists: 100,000 goods, a large shop's menu, are about 140 MB when every member comes as
// text (the reference service's form; the service's own is about 60 MB). The list is read while
// it arrives, so this bounds what a broken or hostile service can make the terminal parse and
// write in one go, not the memory it takes.
inline constexpr qint64 kMaxListBytes = 192LL << 20;
inline constexpr qint64 kMaxArchiveBytes = 256LL << 20;  // the update archive
// The longest any exchange may take when its caller names no shorter deadline.
inline constexpr int kMaxExchangeMs = 600000;
// A deadline of no fixed length: the exchange ends when no byte came for responseTimeoutMs (or
// when its caller stops it). For a transfer whose time grows with its size (the update archive
// over a slow line), bounded by its size cap instead.
inline constexpr int kUntilStalled = -1;

struct HttpRequest {
    QByteArray method = "GET";  // GET or POST
    QString url;
    QByteArray body;            // POST only
    QByteArray contentType;     // POST only
    QList<QPair<QByteArray, QByteArray>> headers;
    int connectTimeoutMs = 10000;
    // The longest silence while waiting for the answer or between its parts.
    int responseTimeoutMs = 100000;
    // The longest whole exchange; 0 = kMaxExchangeMs; kUntilStalled: none, only the silence limit.
    int totalTimeoutMs = 0;
    // The largest body accepted; a larger one stops the transfer (`tooLarge`).
    qint64 maxBodyBytes = kMaxAnswerBytes;
    // Called as data arrives (bytes so far, total or 0 when unknown); false aborts the transfer.
    std::function<bool(qint64 received, qint64 total)> progress;
    // When set, the body is handed over piece by piece instead of kept; false aborts.
    std::function<bool(const char* data, size_t size)> onData;
    // When set, called once before the first piece of the body with the answer's status code;
    // false aborts.
    std::function<bool(long status)> onBodyStart;
    // When set and true, the transfer stops at libcurl's next call, also while no data flows.
    const std::atomic<bool>* cancel = nullptr;
};

struct HttpResponse {
    bool transportOk = false;   // an HTTP answer arrived completely
    long status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // in order, names as sent
    QString error;              // why the transfer failed (no URL or query in it)
    bool aborted = false;       // stopped by `progress` or `onData`
    bool tooLarge = false;      // the body passed the request's maxBodyBytes

    bool success() const { return transportOk && status >= 200 && status <= 299; }
    // Every value of the headers named `name`, compared without regard to case.
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

HttpResponse PerformHttp(const HttpRequest& request);

// Whether `bytes` are a picture Qt can read (checked by its content, not by a name).
bool IsPictureData(const QByteArray& bytes);

}  // namespace tolka
