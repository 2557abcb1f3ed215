#include "sync/HttpClient.h"

#include "sync/Background.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <curl/curl.h>
#include <mutex>

namespace tolka {

namespace {

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const HttpRequest* req = nullptr;
    HttpResponse* res = nullptr;
    QElapsedTimer sinceActivity;
    curl_off_t lastDown = -1;
    curl_off_t lastUp = -1;
    bool responseTimedOut = false;
    bool abortedByCaller = false;
    bool tooLarge = false;
    bool bodyStarted = false;
    qint64 received = 0;
    CURL* curl = nullptr;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->received += qint64(n);
    if (t->received > t->req->maxBodyBytes) {
        t->tooLarge = true;
        return 0;
    }
    if (!t->bodyStarted) {
        t->bodyStarted = true;
        long status = 0;
        curl_easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &status);
        if (t->req->onBodyStart && !t->req->onBodyStart(status)) {
            t->abortedByCaller = true;
            return 0;
        }
    }
    if (t->req->onData) {
        if (!t->req->onData(data, n)) {
            t->abortedByCaller = true;
            return 0;
        }
    } else {
        if (t->res->body.isEmpty()) {
            // The announced length is taken at once: growing a buffer of a hundred megabytes step
            // by step copies it again and again and holds two copies at each step.
            curl_off_t announced = -1;
            if (curl_easy_getinfo(t->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
                announced > 0 && announced <= t->req->maxBodyBytes)
                t->res->body.reserve(static_cast<qsizetype>(announced) + 1);  // + a terminator for in-place parsing
        }
        t->res->body.append(data, static_cast<qsizetype>(n));
    }
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    if (line.startsWith("HTTP/")) {
        // A new answer (after a redirect or a 100 Continue): only the last one's headers count.
        t->res->headers.clear();
    } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
        t->res->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return n;
}

// Watches for silence: libcurl calls this at least about once a second, also while idle.
int OnProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    // Stopped by the caller, or the program is ending: nothing it started may outlive it.
    if ((t->req->cancel && t->req->cancel->load()) || BackgroundStopping()) {
        t->abortedByCaller = true;
        return 1;
    }
    if (dlNow != t->lastDown || ulNow != t->lastUp) {
        t->lastDown = dlNow;
        t->lastUp = ulNow;
        t->sinceActivity.restart();
        if (t->req->progress && dlNow > 0 && !t->req->progress(dlNow, dlTotal)) {
            t->abortedByCaller = true;
            return 1;
        }
    }
    if (t->req->responseTimeoutMs > 0 && t->sinceActivity.elapsed() > t->req->responseTimeoutMs) {
        t->responseTimedOut = true;
        return 1;
    }
    Q_UNUSED(ulTotal);
    return 0;
}

}  // namespace

QList<QByteArray> HttpResponse::headerValues(const QByteArray& name) const {
    QList<QByteArray> out;
    for (const auto& [n, v] : headers)
        if (n.compare(name, Qt::CaseInsensitive) == 0) out.append(v);
    return out;
}

bool IsPictureData(const QByteArray& bytes) {
    if (bytes.isEmpty()) return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    // Reading the picture whole: a valid header in front of garbage is no picture.
    return !reader.read().isNull();
}

HttpResponse PerformHttp(const HttpRequest& request) {
    GlobalInit();
    HttpResponse res;
    CURL* curl = curl_easy_init();
    if (!curl) {
        res.error = QStringLiteral("cannot create an HTTP client");
        return res;
    }
    Transfer t;
    t.req = &request;
    t.res = &res;
    t.sinceActivity.start();
    t.curl = curl;
    char errbuf[CURL_ERROR_SIZE] = {0};

    const QByteArray url = request.url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Certificates are always checked; a service that cannot prove who it is gets nothing.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // This computer's own services are never reached through a proxy.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    // Every exchange ends: a service that sends a byte now and then never holds a worker for ever
    // (a transfer bounded by silence alone is bounded by its size cap and its caller's stop).
    const long total = request.totalTimeoutMs > 0                  ? request.totalTimeoutMs
                       : request.totalTimeoutMs == kUntilStalled ? 0L
                                                                 : long(kMaxExchangeMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, total);
    // A declared length beyond the cap is refused before any of it arrives.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    // libcurl would otherwise ask for "100 Continue" before large bodies and wait for it.
    headers = curl_slist_append(headers, "Expect:");
    if (request.method == "POST") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.constData());
        if (!request.contentType.isEmpty())
            headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).constData());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode rc = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &res.status);
    if (rc == CURLE_OK) {
        res.transportOk = true;
    } else if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
        res.tooLarge = true;
        res.body.clear();
        res.error = QStringLiteral("The answer is larger than %1 bytes").arg(request.maxBodyBytes);
    } else if (t.responseTimedOut) {
        res.error = QStringLiteral("The server did not answer within %1 ms").arg(request.responseTimeoutMs);
    } else if (t.abortedByCaller) {
        res.aborted = true;
        res.error = QStringLiteral("The transfer was stopped");
    } else {
        res.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return res;
}

}  // namespace tolka
