#include "waiter/WaiterServer.h"

#include "common/ErrorLog.h"
#include "waiter/WaiterJson.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTimeZone>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <map>
#include <mutex>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <pthread.h>
#include <unistd.h>

namespace tolka::waiter {

namespace {

const char* const kJson = "application/json; charset=utf-8";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// %XX decoded once; in a query "+" is a blank as well.
std::string Unescaped(const char* s, bool plusIsBlank) {
    std::string out;
    if (!s) return out;
    for (size_t i = 0; s[i]; ++i) {
        if (s[i] == '%' && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
            out.push_back(char(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2])));
            i += 2;
        } else if (plusIsBlank && s[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

QString FromUtf8(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

struct QueryScan {
    QList<QPair<QString, QString>> params;
    size_t rawBytes = 0;
};

// The query's parameters in order, each decoded once (the path and the query arrive undecoded).
MHD_Result CollectParam(void* cls, enum MHD_ValueKind, const char* key, const char* value) {
    auto* scan = static_cast<QueryScan*>(cls);
    scan->rawBytes += std::strlen(key) + (value ? std::strlen(value) + 1 : 0) + 1;
    if (*key) scan->params.append({FromUtf8(Unescaped(key, true)), FromUtf8(Unescaped(value, true))});
    return MHD_YES;
}

size_t KeepEscaped(void*, struct MHD_Connection*, char* s) { return std::strlen(s); }

// The server's own complaints, at most kLogLinesPerMinute a minute of each kind: a flood of
// refused connections must not fill the disk with the same line, nor hide another kind.
constexpr int kLogLinesPerMinute = 30;

void LogServer(void*, const char* format, va_list args) {
    static std::mutex lock;
    static std::chrono::steady_clock::time_point windowStart;
    static std::map<const char*, int> lines;
    {
        std::lock_guard l(lock);
        const auto now = std::chrono::steady_clock::now();
        if (now - windowStart > std::chrono::minutes(1)) {
            windowStart = now;
            lines.clear();
        }
        if (++lines[format] > kLogLinesPerMinute) return;
    }
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    WriteErrorLog(QStringLiteral("WaiterServer> ") + QString::fromLocal8Bit(text).trimmed());
}

QString PeerOf(struct MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (info->client_addr->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(info->client_addr)->sin_addr, text, sizeof text);
    else if (info->client_addr->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(info->client_addr)->sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

void FreeBody(void* body) { delete static_cast<std::string*>(body); }

using Headers = std::initializer_list<std::pair<const char*, const char*>>;

MHD_Result Queue(struct MHD_Connection* c, unsigned status, MHD_Response* r, const char* type, Headers headers) {
    MHD_add_response_header(r, "Access-Control-Allow-Origin", "*");
    MHD_add_response_header(r, "Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    MHD_add_response_header(r, "Access-Control-Allow-Headers", "Content-Type, Authorization, X-Requested-With");
    if (type) MHD_add_response_header(r, "Content-Type", type);
    for (const auto& [name, value] : headers) MHD_add_response_header(r, name, value);
    const MHD_Result ok = MHD_queue_response(c, status, r);
    MHD_destroy_response(r);
    return ok;
}

// The body is handed to the server as it is, not copied again.
MHD_Result Send(struct MHD_Connection* c, unsigned status, std::string body, const char* type, Headers headers = {}) {
    auto* owned = new std::string(std::move(body));
    MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(owned->size(), owned->data(), &FreeBody, owned);
    if (!r) {
        delete owned;
        return MHD_NO;
    }
    return Queue(c, status, r, type, headers);
}

// A file goes from disk to the socket as the client takes it: nothing of it is held per
// connection, however many ask for it and however slowly they read. The server closes `fd`.
MHD_Result SendFile(struct MHD_Connection* c, int fd, quint64 size, const char* type, Headers headers) {
    MHD_Response* r = MHD_create_response_from_fd64(size, fd);
    if (!r) {
        ::close(fd);
        return MHD_NO;
    }
    return Queue(c, MHD_HTTP_OK, r, type, headers);
}

// Busy: the phone sends the same again in a moment (the server is stopping, or the bodies in
// flight fill their budget).
MHD_Result Busy(struct MHD_Connection* c) {
    ApiReply busy = WaiterApi::StoreBusy();
    return Send(c, MHD_HTTP_SERVICE_UNAVAILABLE, std::move(busy.body), kJson, {{"Cache-Control", "no-store"}, {"Retry-After", "1"}});
}

MHD_Result PlainText(struct MHD_Connection* c, unsigned status, const QString& text, const char* allow = nullptr) {
    if (allow)
        return Send(c, status, text.toStdString(), "text/plain; charset=utf-8",
                    {{"X-Content-Type-Options", "nosniff"}, {"Allow", allow}});
    return Send(c, status, text.toStdString(), "text/plain; charset=utf-8", {{"X-Content-Type-Options", "nosniff"}});
}

MHD_Result TooLarge(struct MHD_Connection* c, unsigned status) {
    return Send(c, status, ErrorAnswer(QStringLiteral("Request Too Large")), kJson);
}

bool InsideRoot(const QString& root, const QString& path) { return path.startsWith(root + QLatin1Char('/')); }

// A file's validator: its size and modification time, to the millisecond.
std::string FileTag(qint64 size, const QDateTime& modified) {
    return "\"" + QByteArray::number(modified.toMSecsSinceEpoch(), 16).toStdString() + "-" +
           QByteArray::number(size, 16).toStdString() + "\"";
}

// "Sun, 06 Nov 1994 08:49:37 GMT"
std::string HttpDate(const QDateTime& utc) {
    return QLocale::c().toString(utc.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toStdString();
}

// If-None-Match decides when present (a list of tags, or "*"); else If-Modified-Since, to the second.
bool NotModified(struct MHD_Connection* c, const std::string& etag, const QDateTime& modified) {
    if (const char* match = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH)) {
        for (QByteArray tag : QByteArray(match).split(',')) {
            tag = tag.trimmed();
            if (tag.startsWith("W/")) tag = tag.mid(2);
            if (tag == "*" || tag.toStdString() == etag) return true;
        }
        return false;
    }
    if (const char* since = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_MODIFIED_SINCE)) {
        QDateTime t = QLocale::c().toDateTime(QString::fromLatin1(since).trimmed(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
        if (!t.isValid()) return false;
        t.setTimeZone(QTimeZone::utc());
        return modified.toSecsSinceEpoch() <= t.toSecsSinceEpoch();
    }
    return false;
}

}  // namespace

QString MimeTypeOf(const QString& fileName) {
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("html") || ext == QLatin1String("htm")) return QStringLiteral("text/html; charset=utf-8");
    if (ext == QLatin1String("css")) return QStringLiteral("text/css");
    if (ext == QLatin1String("js")) return QStringLiteral("application/javascript");
    if (ext == QLatin1String("png")) return QStringLiteral("image/png");
    if (ext == QLatin1String("jpg")) return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("gif")) return QStringLiteral("image/gif");
    if (ext == QLatin1String("json")) return QStringLiteral("application/json; charset=utf-8");
    return QStringLiteral("application/octet-stream");
}

bool IsApiRequest(const QString& path, const QString& cmd) {
    return !cmd.isEmpty() || path.compare(QLatin1String("/api"), Qt::CaseInsensitive) == 0;
}

StaticTarget ResolveStaticPath(const QString& canonicalRoot, const QString& requestPath) {
    StaticTarget t;
    QString p = requestPath.toLower();
    for (const QChar c : p)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            t.kind = StaticTarget::BadRequest;
            return t;
        }
    if (p.isEmpty() || p == QLatin1String("/")) p = QStringLiteral("index.html");
    qsizetype start = 0;
    while (start < p.size() && (p.at(start) == QLatin1Char('/') || p.at(start) == QLatin1Char('\\'))) ++start;
    p = p.mid(start).replace(QLatin1Char('\\'), QLatin1Char('/'));

    const QString full = QDir::cleanPath(canonicalRoot + QLatin1Char('/') + p);
    t.fileName = QFileInfo(full).fileName();
    if (!InsideRoot(canonicalRoot, full)) {
        t.kind = StaticTarget::Forbidden;
        return t;
    }
    const QFileInfo fi(full);
    if (!fi.exists()) return t;
    // Written inside is not enough: a link may still lead elsewhere.
    const QString real = fi.canonicalFilePath();
    if (!InsideRoot(canonicalRoot, real)) {
        t.kind = StaticTarget::Forbidden;
        return t;
    }
    if (!QFileInfo(real).isFile()) return t;
    t.kind = StaticTarget::File;
    t.path = real;
    return t;
}


struct WaiterServer::Open {
    int fd = -1;
    bool arriving = true;  // the request is still arriving, and must have arrived by `due`
    std::chrono::steady_clock::time_point due;
};

// What libmicrohttpd calls: one request's state lives from its headers to its answer.
struct WaiterServerGlue {
    struct Request {
        QByteArray body;
        size_t charged = 0;  // of the shared body budget, given back when the request ends
        size_t dropped = 0;  // bytes past the limit (or the budget), read and thrown away
        bool overBudget = false;
        std::optional<ApiReply> reply;  // made by a store worker while the connection was suspended
    };

    // Takes `bytes` more of the shared body budget; false (nothing taken) when it would pass it.
    static bool charge(WaiterServer* self, Request& r, size_t bytes) {
        size_t held = self->bodyBytes_.load();
        do {
            if (held + bytes > self->options_.bodyBudgetBytes) return false;
        } while (!self->bodyBytes_.compare_exchange_weak(held, held + bytes));
        r.charged += bytes;
        return true;
    }
    static void discharge(WaiterServer* self, Request& r) {
        self->bodyBytes_ -= r.charged;
        r.charged = 0;
    }

    // The deadline keeper's view of a connection: its request is in (answering now), or the
    // next one is awaited from now on.
    static void arrived(WaiterServer* self, struct MHD_Connection* c) {
        std::lock_guard l(self->openLock_);
        const auto it = self->open_->find(c);
        if (it != self->open_->end()) it->second.arriving = false;
    }
    static void awaitNext(WaiterServer* self, struct MHD_Connection* c) {
        std::lock_guard l(self->openLock_);
        const auto it = self->open_->find(c);
        if (it == self->open_->end()) return;
        it->second.arriving = true;
        it->second.due = std::chrono::steady_clock::now() + std::chrono::seconds(self->options_.requestSeconds);
    }
    static void onConnection(void* cls, struct MHD_Connection* c, void**, enum MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<WaiterServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
            if (!info) return;
            WaiterServer::Open o;
            o.fd = info->connect_fd;
            o.due = std::chrono::steady_clock::now() + std::chrono::seconds(self->options_.requestSeconds);
            std::lock_guard l(self->openLock_);
            (*self->open_)[c] = o;
        } else {
            // Told before the socket is closed: the keeper never touches a socket number reused.
            std::lock_guard l(self->openLock_);
            self->open_->erase(c);
        }
    }
    // A body a little over the limit is read and thrown away, so that the client, still
    // writing, gets the refusal; far beyond it the connection simply ends.
    static size_t discardLimit(const WaiterServerOptions& o) { return 8 * o.maxBodyBytes; }

    static MHD_Result onRequest(void* cls, struct MHD_Connection* c, const char* url, const char* method, const char*,
                                const char* upload, size_t* uploadSize, void** state) {
        auto* self = static_cast<WaiterServer*>(cls);
        const WaiterServerOptions& o = self->options_;
        if (!*state) {
            // The headers are in: every limit that does not need the body is checked now.
            *state = new Request;
            if (MHD_get_connection_values(c, MHD_HEADER_KIND, nullptr, nullptr) > o.maxHeaders)
                return TooLarge(c, MHD_HTTP_REQUEST_HEADER_FIELDS_TOO_LARGE);
            QueryScan scan;
            MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, &CollectParam, &scan);
            if (std::strlen(url) + scan.rawBytes > o.maxTargetBytes) return TooLarge(c, MHD_HTTP_URI_TOO_LONG);
            // Answered on the next call, once the request is complete: an answer queued earlier
            // makes the server close the connection instead of keeping it alive.
            if (std::strcmp(method, "POST") != 0) return MHD_YES;
            const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
            const unsigned long long declared = length ? std::strtoull(length, nullptr, 10) : 0;
            if (declared > discardLimit(o)) return TooLarge(c, MHD_HTTP_PAYLOAD_TOO_LARGE);
            // A declared body within the limit is paid for at once, before a byte of it comes.
            if (declared > 0 && declared <= o.maxBodyBytes) {
                Request& r = *static_cast<Request*>(*state);
                if (!charge(self, r, size_t(declared))) {
                    logOverBudget(self, c);
                    return Busy(c);
                }
                r.body.reserve(qsizetype(declared));
            }
            return MHD_YES;  // the body comes first
        }
        Request& r = *static_cast<Request*>(*state);
        // Resumed: the worker's answer is ready.
        if (r.reply) return Send(c, unsigned(r.reply->status), std::move(r.reply->body), kJson, {{"Cache-Control", "no-store"}});
        if (*uploadSize > 0) {
            const size_t wanted = size_t(r.body.size()) + *uploadSize;
            if (r.dropped == 0 && wanted <= o.maxBodyBytes && wanted > r.charged) {
                // A body of unknown length pays as it grows, doubling up to the limit.
                const size_t grown = std::min(o.maxBodyBytes, std::max(wanted, 2 * r.charged));
                if (charge(self, r, grown - r.charged)) {
                    r.body.reserve(qsizetype(r.charged));
                } else {
                    logOverBudget(self, c);
                    r.overBudget = true;
                }
            }
            if (r.dropped > 0 || r.overBudget || wanted > o.maxBodyBytes) {
                r.dropped += *uploadSize;
                r.body = QByteArray();
                discharge(self, r);
                *uploadSize = 0;
                if (r.dropped > discardLimit(o)) {
                    WriteErrorLog(QStringLiteral("WaiterServer> a body over %1 bytes from %2 refused").arg(o.maxBodyBytes).arg(PeerOf(c)));
                    return MHD_NO;
                }
                return MHD_YES;
            }
            r.body.append(upload, qsizetype(*uploadSize));
            *uploadSize = 0;
            return MHD_YES;
        }
        arrived(self, c);
        if (r.overBudget) return Busy(c);
        if (r.dropped > 0) return TooLarge(c, MHD_HTTP_PAYLOAD_TOO_LARGE);
        QueryScan scan;
        MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, &CollectParam, &scan);
        return serve(self, c, url, method, scan, r);
    }

    static void onCompleted(void* cls, struct MHD_Connection* c, void** state, enum MHD_RequestTerminationCode) {
        auto* self = static_cast<WaiterServer*>(cls);
        if (auto* r = static_cast<Request*>(*state)) {
            discharge(self, *r);
            delete r;
        }
        *state = nullptr;
        awaitNext(self, c);
    }

    static void logOverBudget(WaiterServer* self, struct MHD_Connection* c) {
        static std::atomic<qint64> lastMs{0};
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        qint64 last = lastMs.load();
        if (nowMs - last < 60000 || !lastMs.compare_exchange_strong(last, nowMs)) return;
        WriteErrorLog(QStringLiteral("WaiterServer> request bodies in flight fill their %1 bytes; a body from %2 refused busy")
                          .arg(self->options_.bodyBudgetBytes)
                          .arg(PeerOf(c)));
    }

    static MHD_Result answerLater(WaiterServer* self, struct MHD_Connection* c, Request& r, ApiRequest a);

    static MHD_Result serve(WaiterServer* self, struct MHD_Connection* c, const char* url, const char* method,
                            const QueryScan& scan, Request& r) {
        const std::string m = method;
        const QString path = FromUtf8(Unescaped(url, false));
        QString cmd;
        for (const auto& p : scan.params)
            if (p.first == QLatin1String("cmd")) {
                cmd = p.second;
                break;
            }
        const bool known = m == "GET" || m == "HEAD" || m == "POST";
        if (m == "OPTIONS") return Send(c, MHD_HTTP_OK, std::string(), nullptr);
        if (!known) return PlainText(c, MHD_HTTP_METHOD_NOT_ALLOWED, QStringLiteral("Method Not Allowed"), "GET, POST, HEAD, OPTIONS");
        if (IsApiRequest(path, cmd)) {
            ApiRequest a;
            a.method = QByteArray::fromStdString(m);
            a.params = scan.params;
            if (m == "POST") a.body = std::move(r.body);  // shared, not copied; paid for until the answer is sent
            a.authorization = QByteArray(MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION));
            a.peer = PeerOf(c);
            // The menu read in the last moment goes out from here; anything that needs the
            // store waits for a store worker.
            if (std::optional<ApiReply> quick = self->api_->AnswerFromMemory(a))
                return Send(c, unsigned(quick->status), std::move(quick->body), kJson, {{"Cache-Control", "no-store"}});
            return answerLater(self, c, r, std::move(a));
        }
        const StaticTarget t = ResolveStaticPath(self->canonicalRoot_, path);
        switch (t.kind) {
        case StaticTarget::BadRequest:
            return PlainText(c, MHD_HTTP_BAD_REQUEST, QStringLiteral("Bad Request"));
        case StaticTarget::Forbidden:
            return PlainText(c, MHD_HTTP_FORBIDDEN, QStringLiteral("Access Denied"));
        case StaticTarget::NotFound:
            return PlainText(c, MHD_HTTP_NOT_FOUND, QStringLiteral("File Not Found: ") + t.fileName);
        case StaticTarget::File:
            break;
        }
        // Opened once and described by what was opened: a picture replaced meanwhile (written
        // beside and renamed over) is served whole, the old or the new.
        const int fd = ::open(QFile::encodeName(t.path).constData(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) ::close(fd);
            return PlainText(c, MHD_HTTP_NOT_FOUND, QStringLiteral("File Not Found: ") + t.fileName);
        }
        // Validators: a phone asks again with them and gets "not modified" while the file is the
        // same, so the app's files and the pictures cross the Wi-Fi once per version.
        const QDateTime modified =
            QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000, QTimeZone::utc());
        const std::string etag = FileTag(qint64(st.st_size), modified);
        const std::string lastModified = HttpDate(modified);
        const Headers validators = {{"ETag", etag.c_str()}, {"Last-Modified", lastModified.c_str()}, {"Cache-Control", "no-cache"}};
        if (NotModified(c, etag, modified)) {
            ::close(fd);
            return Send(c, MHD_HTTP_NOT_MODIFIED, std::string(), nullptr, validators);
        }
        return SendFile(c, fd, quint64(st.st_size), MimeTypeOf(t.path).toUtf8().constData(), validators);
    }
};

// The command is answered by a store worker: the connection waits suspended, and the event
// thread goes on with the other phones. Suspended before the job is queued, so the job's resume
// always finds it suspended; the Request lives until the answer is sent.
MHD_Result WaiterServerGlue::answerLater(WaiterServer* self, struct MHD_Connection* c, Request& r, ApiRequest a) {
    const bool writes = WaiterApi::WritesToStore(a);
    Workers* pool = writes ? self->writers_.get() : self->readers_.get();
    MHD_suspend_connection(c);
    const auto queued = std::chrono::steady_clock::now();
    const int deadlineMs = self->options_.writeQueueDeadlineMs;
    std::shared_ptr<WaiterApi> api = self->api_;
    std::shared_ptr<std::atomic<bool>> stopping = self->stopping_;
    const bool posted = pool && pool->post([api, c, &r, a = std::move(a), writes, queued, deadlineMs, stopping] {
        const auto waited = std::chrono::steady_clock::now() - queued;
        if (stopping->load()) {
            // Not tried: the server is stopping, and the phone sends it again to the next one.
            r.reply = WaiterApi::StoreBusy();
            r.reply->status = MHD_HTTP_SERVICE_UNAVAILABLE;
        } else if (writes && waited > std::chrono::milliseconds(deadlineMs)) {
            r.reply = WaiterApi::StoreBusy();
        } else {
            r.reply = api->HandleApiRequest(a);
        }
        MHD_resume_connection(c);
    });
    if (!posted) {
        // The server is stopping: the phone hears it at once.
        r.reply = WaiterApi::StoreBusy();
        r.reply->status = MHD_HTTP_SERVICE_UNAVAILABLE;
        MHD_resume_connection(c);
    }
    return MHD_YES;
}

WaiterServer::WaiterServer(WaiterServerOptions options, std::shared_ptr<WaiterApi> api)
    : options_(std::move(options)), api_(std::move(api)), open_(std::make_unique<std::map<void*, Open>>()) {}

namespace {

// Descriptors kept for everything but the phones' connections: the store, printing, the
// online service, the desk's own files.
constexpr rlim_t kSpareDescriptors = 512;

// The connections the process's descriptors allow, raising its soft limit toward the hard one
// when `wanted` needs it (every event loop of the program waits with poll or epoll, never select).
unsigned ConnectionsAllowed(unsigned wanted) {
    rlimit rl{};
    if (getrlimit(RLIMIT_NOFILE, &rl) != 0) return wanted;
    const rlim_t need = rlim_t(wanted) + kSpareDescriptors;
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < need) {
        rlimit raised = rl;
        raised.rlim_cur = rl.rlim_max == RLIM_INFINITY ? need : std::min(need, rl.rlim_max);
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
    }
    if (rl.rlim_cur == RLIM_INFINITY || rl.rlim_cur >= need) return wanted;
    const rlim_t left = rl.rlim_cur > 2 * kSpareDescriptors ? rl.rlim_cur - kSpareDescriptors : rl.rlim_cur / 2;
    WriteErrorLog(QStringLiteral("WaiterServer> the descriptor limit %1 allows %2 connections, not %3")
                      .arg(qulonglong(rl.rlim_cur))
                      .arg(qulonglong(left))
                      .arg(wanted));
    return unsigned(left);
}

}  // namespace

int WaiterServer::openConnections() const {
    std::lock_guard l(openLock_);
    return int(open_->size());
}

int WaiterServer::commandsPending() const {
    return (readers_ ? readers_->pending() : 0) + (writers_ ? writers_->pending() : 0);
}

// Cuts the connections whose request has not arrived by its deadline (shutting the socket down
// wakes its event thread, which closes it), and gives memory back to the system after a flood.
void WaiterServer::keepDeadlines() {
    int cut = 0;
    auto logWindow = std::chrono::steady_clock::now();
    size_t connectionPeak = 0;
    size_t bodyPeak = 0;
    std::unique_lock l(openLock_);
    while (!keeperEnd_) {
        openWake_.wait_for(l, std::chrono::milliseconds(200));
        if (keeperEnd_) break;
        const auto now = std::chrono::steady_clock::now();
        for (auto& [c, o] : *open_) {
            if (o.arriving && o.due < now) {
                ::shutdown(o.fd, SHUT_RDWR);
                o.arriving = false;
                ++cut;
            }
        }
        const size_t connections = open_->size();
        l.unlock();
        if (cut > 0 && now - logWindow > std::chrono::minutes(1)) {
            WriteErrorLog(QStringLiteral("WaiterServer> %1 connections cut: their request did not arrive within %2 s")
                              .arg(cut)
                              .arg(options_.requestSeconds));
            cut = 0;
            logWindow = now;
        }
        // Freed memory stays with the allocator unless it is handed back: after many connections
        // or bodies have gone, it is.
        const size_t bodies = bodyBytes_.load();
        connectionPeak = std::max(connectionPeak, connections);
        bodyPeak = std::max(bodyPeak, bodies);
        if ((connectionPeak >= 256 && connections < connectionPeak / 4) || (bodyPeak >= (8u << 20) && bodies < bodyPeak / 4)) {
            malloc_trim(0);
            connectionPeak = connections;
            bodyPeak = bodies;
        }
        l.lock();
    }
}

WaiterServer::~WaiterServer() { stop(); }

bool WaiterServer::running() const { return daemon_ != nullptr; }

bool WaiterServer::start(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    canonicalRoot_ = QFileInfo(options_.webRoot).canonicalFilePath();
    if (canonicalRoot_.isEmpty() || !QFileInfo(canonicalRoot_).isDir())
        return fail(QStringLiteral("The web root does not exist: ") + options_.webRoot);

    // The listening socket is ours: its bind error is reported as it is, its backlog fits sixty
    // phones opening connections at once, and it is never shared with a second program
    // (SO_REUSEADDR, not SO_REUSEPORT).
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(options_.port));
    if (inet_pton(AF_INET, options_.host.toLatin1().constData(), &addr.sin_addr) != 1)
        return fail(QStringLiteral("Could not bind socket on %1:%2. Not an address").arg(options_.host).arg(options_.port));
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(QStringLiteral("Could not create a socket. ") + QString::fromLocal8Bit(std::strerror(errno)));
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 256) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(QStringLiteral("Could not bind socket on %1:%2. %3")
                        .arg(options_.host)
                        .arg(options_.port)
                        .arg(QString::fromLocal8Bit(std::strerror(err))));
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

    readers_ = std::make_unique<Workers>("waiter-read", qMax(1, options_.storeReaders));
    writers_ = std::make_unique<Workers>("waiter-write", qMax(1, options_.storeWriters));
    *stopping_ = false;
    const unsigned maxConnections = ConnectionsAllowed(unsigned(qMax(1, options_.maxConnections)));
    daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &WaiterServerGlue::onRequest, this,
        // The logger goes first, so the library's own start-up messages reach it too.
        MHD_OPTION_EXTERNAL_LOGGER, &LogServer, nullptr,
        MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned int>(qMax(1, options_.threads)),
        MHD_OPTION_CONNECTION_LIMIT, maxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned int>(options_.connectionsPerAddress),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(options_.keepAliveSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.headerBytes,
        MHD_OPTION_NOTIFY_COMPLETED, &WaiterServerGlue::onCompleted, this,
        MHD_OPTION_NOTIFY_CONNECTION, &WaiterServerGlue::onConnection, this,
        MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscaped, nullptr,
        MHD_OPTION_END);
    if (!daemon_) {
        ::close(fd);
        readers_.reset();
        writers_.reset();
        return fail(QStringLiteral("Could not start the server on %1:%2").arg(options_.host).arg(options_.port));
    }
    port_ = ntohs(addr.sin_port);
    keeperEnd_ = false;
    keeper_ = std::thread([this] {
#ifdef __linux__
        pthread_setname_np(pthread_self(), "waiter-deadline");
#endif
        keepDeadlines();
    });
    return true;
}

void WaiterServer::stop() {
    // Every suspended connection is resumed before the daemon stops: the commands still queued
    // are answered busy at once, without waiting for a store another writer may hold; those
    // running finish within the store's deadline; those that come meanwhile are refused at once.
    *stopping_ = true;
    for (Workers* pool : {readers_.get(), writers_.get()})
        if (pool)
            for (auto& job : pool->takeQueued()) job();
    if (readers_) readers_->shutDown();
    if (writers_) writers_->shutDown();
    if (keeper_.joinable()) {
        {
            std::lock_guard l(openLock_);
            keeperEnd_ = true;
        }
        openWake_.notify_all();
        keeper_.join();
    }
    if (daemon_) MHD_stop_daemon(daemon_);  // closes the listening socket too
    daemon_ = nullptr;
    readers_.reset();
    writers_.reset();
}

}  // namespace tolka::waiter
