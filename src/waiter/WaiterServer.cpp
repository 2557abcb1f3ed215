#include "waiter/WaiterServer.h"

#include "waiter/WaiterJson.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <httplib.h>
#include <sys/socket.h>

namespace tolka::waiter {

namespace {

// httplib::Server keeps its listening socket to itself; the backlog it asks for (5) is far too
// short for sixty phones and browsers opening connections at once.
class Server : public httplib::Server {
public:
    void widenBacklog() {
        const socket_t s = svr_sock_;
        if (s != INVALID_SOCKET) ::listen(s, 256);
    }
};

void AddCorsHeaders(httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    res.set_header("Access-Control-Allow-Headers", "Content-Type, Authorization, X-Requested-With");
}

void PlainText(httplib::Response& res, int status, const QString& text) {
    res.status = status;
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(text.toStdString(), "text/plain; charset=utf-8");
}

// Only the query of the request line: a form-encoded body never supplies a command.
QList<QPair<QString, QString>> QueryParams(const std::string& target) {
    QList<QPair<QString, QString>> out;
    const auto q = target.find('?');
    if (q == std::string::npos) return out;
    httplib::Params params;
    httplib::detail::parse_query_text(target.substr(q + 1), params);
    for (const auto& [k, v] : params) out.append({QString::fromStdString(k), QString::fromStdString(v)});
    return out;
}

QString FirstParam(const QList<QPair<QString, QString>>& params, const QString& name) {
    for (const auto& p : params)
        if (p.first == name) return p.second;
    return {};
}

bool InsideRoot(const QString& root, const QString& path) { return path.startsWith(root + QLatin1Char('/')); }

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

WaiterServer::WaiterServer(WaiterServerOptions options, std::shared_ptr<WaiterApi> api)
    : options_(std::move(options)), api_(std::move(api)) {}

WaiterServer::~WaiterServer() { stop(); }

bool WaiterServer::running() const { return server_ && server_->is_running(); }

bool WaiterServer::start(QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    canonicalRoot_ = QFileInfo(options_.webRoot).canonicalFilePath();
    if (canonicalRoot_.isEmpty() || !QFileInfo(canonicalRoot_).isDir())
        return fail(QStringLiteral("The web root does not exist: ") + options_.webRoot);

    auto server = std::make_unique<Server>();
    Server& s = *server;
    const int threads = options_.threads;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    s.set_keep_alive_max_count(static_cast<size_t>(options_.keepAliveRequests));
    s.set_keep_alive_timeout(options_.keepAliveSeconds);
    s.set_read_timeout(5, 0);
    s.set_write_timeout(5, 0);
    s.set_payload_max_length(options_.maxBodyBytes);
    s.set_tcp_nodelay(true);
    // Not SO_REUSEPORT: a second program on the same port must fail, not share the port.
    s.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });

    auto handle = [this](const httplib::Request& req, httplib::Response& res) {
        AddCorsHeaders(res);
        const QString path = QString::fromUtf8(req.path.data(), static_cast<qsizetype>(req.path.size()));
        const auto params = QueryParams(req.target);
        if (IsApiRequest(path, FirstParam(params, QStringLiteral("cmd")))) {
            ApiRequest a;
            a.method = QByteArray::fromStdString(req.method);
            a.params = params;
            if (req.method == "POST") a.body = QByteArray::fromStdString(req.body);
            a.authorization = QByteArray::fromStdString(req.get_header_value("Authorization"));
            ApiReply r = api_->HandleApiRequest(a);
            res.status = r.status;
            res.set_header("Cache-Control", "no-store");
            res.set_content(std::move(r.body), "application/json; charset=utf-8");
            return;
        }
        const StaticTarget t = ResolveStaticPath(canonicalRoot_, path);
        switch (t.kind) {
        case StaticTarget::BadRequest:
            return PlainText(res, 400, QStringLiteral("Bad Request"));
        case StaticTarget::Forbidden:
            return PlainText(res, 403, QStringLiteral("Access Denied"));
        case StaticTarget::NotFound:
            return PlainText(res, 404, QStringLiteral("File Not Found: ") + t.fileName);
        case StaticTarget::File:
            break;
        }
        QFile f(t.path);
        if (!f.open(QIODevice::ReadOnly)) return PlainText(res, 404, QStringLiteral("File Not Found: ") + t.fileName);
        const QByteArray data = f.readAll();
        res.status = 200;
        res.set_content(data.constData(), static_cast<size_t>(data.size()), MimeTypeOf(t.path).toStdString());
    };

    const size_t maxTarget = options_.maxTargetBytes;
    s.set_pre_routing_handler([handle, maxTarget](const httplib::Request& req, httplib::Response& res) {
        if (req.target.size() > maxTarget) {
            AddCorsHeaders(res);
            res.status = 414;
            res.set_content(ErrorAnswer(QStringLiteral("Request Too Large")), "application/json; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (req.method == "POST") return httplib::Server::HandlerResponse::Unhandled;  // the body comes first
        if (req.method == "GET" || req.method == "HEAD") {
            handle(req, res);
        } else if (req.method == "OPTIONS") {
            AddCorsHeaders(res);
            res.status = 200;
        } else {
            AddCorsHeaders(res);
            res.set_header("Allow", "GET, POST, HEAD, OPTIONS");
            PlainText(res, 405, QStringLiteral("Method Not Allowed"));
        }
        return httplib::Server::HandlerResponse::Handled;
    });
    s.Post(".*", handle);
    // Answers the server makes itself (a body or a request line too large, a malformed request).
    s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        AddCorsHeaders(res);
        if (res.status == 413 || res.status == 414) {
            res.set_content(ErrorAnswer(QStringLiteral("Request Too Large")), "application/json; charset=utf-8");
        } else {
            res.set_content(res.status == 400 ? "Bad Request" : "Request Failed", "text/plain; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
    }));

    const std::string host = options_.host.toStdString();
    errno = 0;
    int port = options_.port;
    if (port == 0) {
        port = s.bind_to_any_port(host);
    } else if (!s.bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        const int err = errno;
        return fail(QStringLiteral("Could not bind socket on %1:%2. %3")
                        .arg(options_.host)
                        .arg(options_.port)
                        .arg(err ? QString::fromLocal8Bit(std::strerror(err)) : QStringLiteral("Address in use")));
    }
    s.widenBacklog();
    port_ = port;
    server_ = std::move(server);
    thread_ = std::thread([srv = server_.get()] { srv->listen_after_bind(); });
    // httplib's stop() does nothing until the serving loop has begun; wait for it, so a stop
    // right after the start cannot be lost.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void WaiterServer::stop() {
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
}

}  // namespace tolka::waiter
