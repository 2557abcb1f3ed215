// The server's memory under a LAN client's attack, measured on the server as a process of its
// own (serve_waiter) from /proc: sockets that ask for a big picture and never read the answer,
// and slow bodies of the largest size a command takes, sent with and without a length. Under
// each the process stays within a bound above its idle size, and gives the memory back after.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <mutex>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#ifndef TOLKA_SERVE_WAITER
#define TOLKA_SERVE_WAITER "tests/serve_waiter"
#endif

namespace {

constexpr qint64 kMiB = 1024 * 1024;

qint64 ResidentBytes(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// A blocking socket to the server from `source`, its sends bounded by a time-out.
int ConnectFrom(const std::string& source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    int small = 4096;  // the kernel takes little of an answer nobody reads
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    timeval t{0, 300000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return;  // refused and closed by the server, or it stopped reading
        done += size_t(n);
    }
}

class ServerProcess {
public:
    bool start() {
        process.setProgram(QStringLiteral(TOLKA_SERVE_WAITER));
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(20000)) return false;
        const QByteArray first = line();
        if (!first.startsWith("PORT ")) return false;
        port = first.mid(5).trimmed().toInt();
        const QByteArray root = ask("WEBROOT");
        webRoot = QString::fromLocal8Bit(root.mid(8).trimmed());
        return port > 0 && !webRoot.isEmpty();
    }
    ~ServerProcess() {
        process.closeWriteChannel();
        if (!process.waitForFinished(30000)) process.kill();
        process.waitForFinished(5000);
    }
    QByteArray line() {
        while (!process.canReadLine())
            if (!process.waitForReadyRead(30000)) return {};
        return process.readLine();
    }
    QByteArray ask(const QByteArray& command) {
        process.write(command + '\n');
        process.waitForBytesWritten(5000);
        return line();
    }
    qint64 resident() const { return ResidentBytes(process.processId()); }

    QProcess process;
    int port = 0;
    QString webRoot;
};

struct Attack {
    const char* name;
    int sockets;
    // What one socket sends after connecting (it never reads the answer).
    std::function<std::string()> request;
};

TEST(ServerMemory, StaysBoundedUnderFloodsAndGivesTheMemoryBack) {
    rlimit rl{};
    getrlimit(RLIMIT_NOFILE, &rl);
    if (rl.rlim_cur < 2048) {
        rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 4096);
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    ServerProcess server;
    ASSERT_TRUE(server.start()) << "serve_waiter did not start: " << TOLKA_SERVE_WAITER;

    // A big goods picture in the web root (its bytes need not be a picture to be served).
    QByteArray picture(7 * kMiB, Qt::Uninitialized);
    for (qsizetype i = 0; i < picture.size(); i += 4) {
        const quint32 v = QRandomGenerator::global()->generate();
        std::memcpy(picture.data() + i, &v, 4);
    }
    QDir().mkpath(server.webRoot + QStringLiteral("/img/stuff"));
    QFile big(server.webRoot + QStringLiteral("/img/stuff/15.jpg"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_EQ(big.write(picture), picture.size());
    big.close();

    // Idle: after a phone's ordinary use (the picture read whole once).
    httplib::Client phone("127.0.0.1", server.port);
    phone.set_read_timeout(30, 0);
    auto asks = [&] {
        int ok = 0;
        const auto page = phone.Get("/");
        ok += page && page->status == 200;
        const auto pic = phone.Get("/img/stuff/15.jpg");
        ok += pic && pic->status == 200 && pic->body.size() == size_t(picture.size());
        const auto shop = phone.Post("/?cmd=loginUser&un=garson&pw=1234", "\"[]\"", "application/json");
        ok += shop && shop->status == 200 && shop->body.find("token") != std::string::npos;
        return ok;
    };
    ASSERT_EQ(asks(), 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const qint64 idle = server.resident();
    ASSERT_GT(idle, 0);

    const std::string body(kMiB - 1, '[');  // all but the last byte of the largest body taken
    const Attack attacks[] = {
        {"a 7 MB picture asked for and never read", 300,
         [] { return std::string("GET /img/stuff/15.jpg HTTP/1.1\r\nHost: x\r\n\r\n"); }},
        {"slow 1 MiB bodies with their length", 500,
         [&] {
             return "POST /?cmd=sendBasket HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(kMiB) + "\r\n\r\n" + body;
         }},
        {"slow 1 MiB bodies in chunks", 500,
         [&] {
             char size[32];
             std::snprintf(size, sizeof size, "%zx\r\n", body.size());
             return "POST /?cmd=sendBasket HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                    "Transfer-Encoding: chunked\r\n\r\n" +
                    std::string(size) + body + "\r\n";
         }},
    };
    int round = 0;
    for (const Attack& a : attacks) {
        SCOPED_TRACE(a.name);
        ++round;
        // From 20 addresses, within each one's cap.
        std::vector<int> fds;
        std::vector<std::thread> senders;
        std::mutex fdsLock;
        for (int t = 0; t < 4; ++t)
            senders.emplace_back([&, t] {
                for (int i = t; i < a.sockets; i += 4) {
                    const std::string source = "127.0." + std::to_string(10 + round) + "." + std::to_string(1 + i % 20);
                    const int fd = ConnectFrom(source, server.port);
                    if (fd < 0) continue;
                    {
                        std::lock_guard l(fdsLock);
                        fds.push_back(fd);
                    }
                    SendAll(fd, a.request());
                }
            });
        for (auto& t : senders) t.join();
        EXPECT_GT(int(fds.size()), a.sockets / 2) << "the attack could not connect";
        qint64 peak = 0;
        for (int i = 0; i < 10; ++i) {
            peak = std::max(peak, server.resident());
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (int fd : fds) ::close(fd);
        EXPECT_LT(peak - idle, 150 * kMiB) << "idle " << idle / kMiB << " MiB, peak " << peak / kMiB << " MiB";
        // Given back once the sockets are gone (a bounded wait, not a measure).
        qint64 after = server.resident();
        for (int i = 0; i < 100 && after - idle > 10 * kMiB; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            after = server.resident();
        }
        EXPECT_LT(after - idle, 16 * kMiB) << "idle " << idle / kMiB << " MiB, after " << after / kMiB << " MiB";
        std::printf("%s (%zu sockets): idle %lld MiB, peak %lld MiB, after %lld MiB\n", a.name, fds.size(),
                    idle / kMiB, peak / kMiB, after / kMiB);
        // And the phone is served as before.
        EXPECT_EQ(asks(), 3);
    }
}

}  // namespace
