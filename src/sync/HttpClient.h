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

struct HttpRequest {
    QByteArray method = "GET";  // GET or POST
    QString url;
    QByteArray body;            // POST only
    QByteArray contentType;     // POST only
    QList<QPair<QByteArray, QByteArray>> headers;
    int connectTimeoutMs = 10000;
    // The longest silence while waiting for the answer or between its parts.
    int responseTimeoutMs = 100000;
    // The longest whole exchange; 0 = no limit beyond the two above.
    int totalTimeoutMs = 0;
    // Called as data arrives (bytes so far, total or 0 when unknown); false aborts the transfer.
    std::function<bool(qint64 received, qint64 total)> progress;
    // When set, the body is handed over piece by piece instead of kept; false aborts.
    std::function<bool(const char* data, size_t size)> onData;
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

    bool success() const { return transportOk && status >= 200 && status <= 299; }
    // Every value of the headers named `name`, compared without regard to case.
    QList<QByteArray> headerValues(const QByteArray& name) const;
};

HttpResponse PerformHttp(const HttpRequest& request);

}  // namespace tolka
