#pragma once
// The waiter web server: the packaged app's files from the web root and the command interface,
// on one port, with the cross-origin headers on every answer. Event-driven (libmicrohttpd with
// epoll): a few threads serve every connection, so an idle or slow phone holds no thread. Nothing
// that waits for the store runs on those threads: a command's connection is suspended and its
// answer made by a store worker (commands that only read on the readers' connections, orders and
// logins on the writers'), so a writer holding the store stalls no other phone. Limits are
// checked before anything is kept: connections per address, the request line, header count and
// size, and the body, chunked or not. A request must arrive whole (headers and body) within a
// short deadline however slowly it trickles, so slow sockets cannot hold the connection slots;
// the bodies in flight share one memory budget, and files go from disk to the socket.
#include "store/Workers.h"
#include "waiter/WaiterApi.h"

#include <QString>
#include <atomic>
#include <map>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct MHD_Daemon;

namespace tolka::waiter {

// The content type of a file name by its extension (compared in lower case).
QString MimeTypeOf(const QString& fileName);

// Where a static request leads.
struct StaticTarget {
    enum Kind { File, Forbidden, NotFound, BadRequest } kind = NotFound;
    QString path;      // File: the canonical path to serve
    QString fileName;  // NotFound: the last part of the requested path
};
// `canonicalRoot` is the web root as QFileInfo::canonicalFilePath gives it. The request path is
// taken in lower case ("/" is "index.html"), "\" counts as "/", and the result must stay inside
// the root both as written and with every link resolved.
StaticTarget ResolveStaticPath(const QString& canonicalRoot, const QString& requestPath);

// The query's non-empty "cmd", or the path "/api" in any case, goes to the commands.
bool IsApiRequest(const QString& path, const QString& cmd);

struct WaiterServerOptions {
    QString webRoot;
    QString host = QStringLiteral("0.0.0.0");  // tests listen on 127.0.0.1
    int port = 0;                               // 0: any free port
    int threads = 4;                            // serving threads (and store connections)
    size_t maxBodyBytes = 1 << 20;              // a basket of thousands of lines still fits
    size_t maxTargetBytes = 4096;               // path and query together
    int maxHeaders = 64;                        // header lines of one request
    size_t headerBytes = 32 * 1024;             // request line and headers together, per connection
    int keepAliveSeconds = 5;                   // silence before a connection is closed (any state)
    // From a connection's start, or the end of its last answer, to its request's last byte: a
    // phone's request takes a moment, a slow socket trickling bytes is cut here.
    int requestSeconds = 10;
    int connectionsPerAddress = 32;             // a shop's phone opens a few; a flood opens many
    // Far more than every address of the shop's network can hold at its cap; the process's
    // descriptor limit is raised to fit (or the total lowered to what it allows).
    int maxConnections = 8192;
    // Request bodies held at once, all connections together; past it a body is refused with 503
    // (the phone sends it again), so a flood of slow bodies cannot drive the memory up.
    size_t bodyBudgetBytes = 16u << 20;
    int storeReaders = 4;                       // workers (and store connections) for commands that read
    int storeWriters = 2;                       // workers for orders, logins and log-outs
    // A write that waited this long for a worker is answered "busy" without being tried; the
    // store's own deadline bounds the wait once it is tried.
    int writeQueueDeadlineMs = 20000;
};
class WaiterServer {
public:
    WaiterServer(WaiterServerOptions options, std::shared_ptr<WaiterApi> api);
    ~WaiterServer();
    WaiterServer(const WaiterServer&) = delete;
    WaiterServer& operator=(const WaiterServer&) = delete;

    // Binds and starts serving on a thread of its own. False with the reason when the root is
    // missing or the address cannot be bound (for example, the port is in use).
    bool start(QString* error);
    // Commands still waiting for a store worker are answered busy at once (503, "retry"), those
    // running finish within the store's own deadline; then the server ends.
    void stop();
    int port() const { return port_; }
    bool running() const;
    // Connections open now, and the bytes the request bodies in flight hold (tests, figures).
    int openConnections() const;
    size_t bodyBytesHeld() const { return bodyBytes_.load(); }
    // Commands queued for or running on the store workers.
    int commandsPending() const;

private:
    friend struct WaiterServerGlue;

    WaiterServerOptions options_;
    std::shared_ptr<WaiterApi> api_;
    QString canonicalRoot_;
    MHD_Daemon* daemon_ = nullptr;
    int port_ = 0;
    std::unique_ptr<Workers> readers_;
    std::unique_ptr<Workers> writers_;
    std::shared_ptr<std::atomic<bool>> stopping_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<size_t> bodyBytes_{0};
    // The deadline keeper: every open connection with its socket and, while its request is still
    // arriving, the time it must have arrived by.
    struct Open;
    mutable std::mutex openLock_;
    std::condition_variable openWake_;
    std::unique_ptr<std::map<void*, Open>> open_;
    std::thread keeper_;
    bool keeperEnd_ = false;
    void keepDeadlines();
};

}  // namespace tolka::waiter
