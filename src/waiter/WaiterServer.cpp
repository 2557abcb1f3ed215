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
#include <microhttpd.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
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

// The body is handed to the server as it is, not copied again.
MHD_Result Send(struct MHD_Connection* c, unsigned status, std::string body, const char* type,
                std::initializer_list<std::pair<const char*, const char*>> headers = {}) {
    auto* owned = new std::string(std::move(body));
    MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(owned->size(), owned->data(), &FreeBody, owned);
    if (!r) {
        delete owned;
        return MHD_NO;
    }
    MHD_add_response_header(r, "Access-Control-Allow-Origin", "*");
    MHD_add_response_header(r, "Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    MHD_add_response_header(r, "Access-Control-Allow-Headers", "Content-Type, Authorization, X-Requested-With");
    if (type) MHD_add_response_header(r, "Content-Type", type);
    for (const auto& [name, value] : headers) MHD_add_response_header(r, name, value);
    const MHD_Result ok = MHD_queue_response(c, status, r);
    MHD_destroy_response(r);
    return ok;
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


// What libmicrohttpd calls: one request's state lives from its headers to its answer.
struct WaiterServerGlue {
    struct Request {
        std::string body;
        size_t dropped = 0;  // bytes past the limit, read and thrown away
        std::optional<ApiReply> reply;  // made by a store worker while the connection was suspended
    };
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
            if (length && std::strtoull(length, nullptr, 10) > discardLimit(o))
                return TooLarge(c, MHD_HTTP_PAYLOAD_TOO_LARGE);
            return MHD_YES;  // the body comes first
        }
        Request& r = *static_cast<Request*>(*state);
        // Resumed: the worker's answer is ready.
        if (r.reply) return Send(c, unsigned(r.reply->status), std::move(r.reply->body), kJson, {{"Cache-Control", "no-store"}});
        if (*uploadSize > 0) {
            if (r.dropped > 0 || r.body.size() + *uploadSize > o.maxBodyBytes) {
                r.dropped += *uploadSize;
                r.body.clear();
                r.body.shrink_to_fit();
                *uploadSize = 0;
                if (r.dropped > discardLimit(o)) {
                    WriteErrorLog(QStringLiteral("WaiterServer> a body over %1 bytes from %2 refused").arg(o.maxBodyBytes).arg(PeerOf(c)));
                    return MHD_NO;
                }
                return MHD_YES;
            }
            r.body.append(upload, *uploadSize);
            *uploadSize = 0;
            return MHD_YES;
        }
        if (r.dropped > 0) return TooLarge(c, MHD_HTTP_PAYLOAD_TOO_LARGE);
        QueryScan scan;
        MHD_get_connection_values(c, MHD_GET_ARGUMENT_KIND, &CollectParam, &scan);
        return serve(self, c, url, method, scan, r);
    }

    static void onCompleted(void*, struct MHD_Connection*, void** state, enum MHD_RequestTerminationCode) {
        delete static_cast<Request*>(*state);
        *state = nullptr;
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
            if (m == "POST") a.body = QByteArray::fromStdString(r.body);
            a.authorization = QByteArray(MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_AUTHORIZATION));
            a.peer = PeerOf(c);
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
        QFile f(t.path);
        if (!f.open(QIODevice::ReadOnly)) return PlainText(c, MHD_HTTP_NOT_FOUND, QStringLiteral("File Not Found: ") + t.fileName);
        // Validators: a phone asks again with them and gets "not modified" while the file is the
        // same, so the app's files and the pictures cross the Wi-Fi once per version.
        const QFileInfo info(t.path);
        const QDateTime modified = info.lastModified().toUTC();
        const std::string etag = FileTag(info.size(), modified);
        const std::string lastModified = HttpDate(modified);
        const std::initializer_list<std::pair<const char*, const char*>> validators = {
            {"ETag", etag.c_str()}, {"Last-Modified", lastModified.c_str()}, {"Cache-Control", "no-cache"}};
        if (NotModified(c, etag, modified)) return Send(c, MHD_HTTP_NOT_MODIFIED, std::string(), nullptr, validators);
        const QByteArray data = f.readAll();
        return Send(c, MHD_HTTP_OK, data.toStdString(), MimeTypeOf(t.path).toUtf8().constData(), validators);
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
    const bool posted = pool && pool->post([api, c, &r, a = std::move(a), writes, queued, deadlineMs] {
        const auto waited = std::chrono::steady_clock::now() - queued;
        if (writes && waited > std::chrono::milliseconds(deadlineMs)) r.reply = WaiterApi::StoreBusy();
        else r.reply = api->HandleApiRequest(a);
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
    : options_(std::move(options)), api_(std::move(api)) {}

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
    daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ERROR_LOG | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &WaiterServerGlue::onRequest, this,
        // The logger goes first, so the library's own start-up messages reach it too.
        MHD_OPTION_EXTERNAL_LOGGER, &LogServer, nullptr,
        MHD_OPTION_LISTEN_SOCKET, fd,
        MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned int>(qMax(1, options_.threads)),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned int>(options_.maxConnections),
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<unsigned int>(options_.connectionsPerAddress),
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned int>(options_.keepAliveSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, options_.headerBytes,
        MHD_OPTION_NOTIFY_COMPLETED, &WaiterServerGlue::onCompleted, this,
        MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscaped, nullptr,
        MHD_OPTION_END);
    if (!daemon_) {
        ::close(fd);
        readers_.reset();
        writers_.reset();
        return fail(QStringLiteral("Could not start the server on %1:%2").arg(options_.host).arg(options_.port));
    }
    port_ = ntohs(addr.sin_port);
    return true;
}

void WaiterServer::stop() {
    // Every suspended connection is resumed before the daemon stops: the queued commands are
    // answered, and those that come meanwhile are refused at once.
    if (readers_) readers_->shutDown();
    if (writers_) writers_->shutDown();
    if (daemon_) MHD_stop_daemon(daemon_);  // closes the listening socket too
    daemon_ = nullptr;
    readers_.reset();
    writers_.reset();
}

}  // namespace tolka::waiter
