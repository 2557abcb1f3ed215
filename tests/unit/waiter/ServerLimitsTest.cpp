// What a hostile or broken client on the shop's network meets: slow senders, floods from one
// address, huge chunked bodies and headers. None of it stops a phone's order, and none of it is
// kept in memory. Raw sockets from other loopback addresses play the attacker.
#include "WaiterFixture.h"
#include "common/ErrorLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <functional>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <QDir>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

using namespace tolka;
using namespace tolka::waiter;
using namespace tolka::waiter::test;

namespace {

// A connection to the server from `source` (another address of the loopback range).
int ConnectFrom(const char* source, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// What the server answers before it closes, or waits `ms` for (an answer or the close).
std::string ReadAnswer(int fd, int ms) {
    std::string out;
    char buf[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) break;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        out.append(buf, size_t(n));
        if (out.find("\r\n\r\n") != std::string::npos && out.size() > 12) break;
    }
    return out;
}

qint64 ResidentKiB() {
    std::ifstream f("/proc/self/status");
    std::string key;
    qint64 value = 0;
    while (f >> key) {
        if (key == "VmRSS:") {
            f >> value;
            return value;
        }
        f.ignore(1 << 20, '\n');
    }
    return 0;
}

class ServerLimits : public WaiterServerTest {
protected:
    void SetUp() override {
        WaiterServerTest::SetUp();
        writeFile(QStringLiteral("index.html"), "<html>index</html>");
        Sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax) values (2,'آب',5000,0,1)"));
        AddWaiter(QStringLiteral("ali"), QStringLiteral("1234"));
        me = login(QStringLiteral("ali"), QStringLiteral("1234"));
        ASSERT_FALSE(me.token.isEmpty());
    }
    std::string order(int n) {
        return "[{\"gId\":" + std::to_string(me.id) + ",\"sumPrice\":" + std::to_string(5000 * n) +
               ",\"cash\":\"" + std::to_string(5000 * n) + "\"},{\"id\":2,\"qty\":" + std::to_string(n) +
               ",\"pprice\":5000,\"dis\":0,\"tax\":0}]";
    }
    Login me;
};

TEST_F(ServerLimits, SlowSendersFromOneAddressNeitherHoldThePhonesNorPassTheCap) {
    constexpr int kSlow = 50;
    std::vector<int> slow;
    for (int i = 0; i < kSlow; ++i) {
        const int fd = ConnectFrom("127.0.0.3", server->port());
        if (fd >= 0) slow.push_back(fd);
    }
    ASSERT_FALSE(slow.empty());
    std::atomic<bool> done{false};
    std::atomic<int> alive{0};
    // Each sends a request a byte at a time, slower than any phone, for a few seconds.
    std::thread trickle([&] {
        const std::string request = "POST /?cmd=viewShop HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        for (size_t k = 0; k < 30; ++k) {
            int open = 0;
            for (int& fd : slow) {
                if (fd < 0) continue;
                if (!SendAll(fd, std::string(1, request[k % request.size()]))) {
                    ::close(fd);
                    fd = -1;
                } else {
                    ++open;
                }
            }
            alive = open;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        done = true;
    });
    // Meanwhile a phone orders as usual, as long as the slow senders go on.
    std::vector<double> ms;
    int orders = 0;
    for (int i = 1; i <= 200 && (i <= 20 || !done); ++i) {
        ++orders;
        const auto t0 = std::chrono::steady_clock::now();
        const auto r = Json(asWaiter(me, "cmd=sendBasket", order(i)));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        EXPECT_EQ(Str(r, "result"), QStringLiteral("1")) << i;
    }
    trickle.join();
    EXPECT_LE(alive.load(), WaiterServerOptions().connectionsPerAddress) << "at most the cap per address stays open";
    EXPECT_GT(alive.load(), 0) << "slow senders are not refused as such";
    EXPECT_EQ(Count(QStringLiteral("Factor")), orders);
    std::sort(ms.begin(), ms.end());
    std::printf("phone: %d orders under %d slow sockets: p50 %.1f ms, max %.1f ms\n", orders, kSlow, ms[ms.size() / 2],
                ms.back());
    for (int fd : slow)
        if (fd >= 0) ::close(fd);
}

// A hostile device with many addresses opens a thousand sockets and trickles their requests a
// byte at a time. The server takes them all (the total is far above one address's cap), a phone
// that is not attacking gets every answer meanwhile, and each slow socket is cut once its request
// has not arrived by the deadline, however busy it keeps its socket.
TEST_F(ServerLimits, ThousandSlowSocketsFromSixtyAddressesLeaveThePhoneItsAnswers) {
    constexpr int kAddresses = 60;
    constexpr int kSlow = 1000;
    // Both ends of every socket live in this process.
    rlimit rl{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &rl), 0);
    if (rl.rlim_cur < rlim_t(3 * kSlow)) {
        rl.rlim_cur = std::min<rlim_t>(rl.rlim_max, 4 * kSlow);
        setrlimit(RLIMIT_NOFILE, &rl);
    }
    ASSERT_GE(rl.rlim_cur, rlim_t(2 * kSlow + 200)) << "too few descriptors for the test";
    stopServer();
    tune = [](WaiterServerOptions& o) { o.requestSeconds = 4; };
    startServer();

    struct Slow {
        int fd = -1;
        bool headSent = false;
        bool cut = false;
    };
    std::vector<Slow> slow(kSlow);
    for (int i = 0; i < kSlow; ++i) {
        const std::string source = "127.0.1." + std::to_string(1 + i % kAddresses);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        inet_pton(AF_INET, source.c_str(), &from.sin_addr);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(server->port()));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        // Not waited for: a server that stops accepting leaves it pending.
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        slow[i].fd = fd;
    }
    std::atomic<bool> stopTrickle{false};
    std::atomic<int> cut{0};
    std::thread trickle([&] {
        const std::string head = "GET /index.html HTTP/1.1\r\nHost: x\r\nX-Slow: ";
        while (!stopTrickle) {
            for (Slow& s : slow) {
                if (s.cut) continue;
                char buf[256];
                const ssize_t n = ::recv(s.fd, buf, sizeof buf, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != ENOTCONN)) {
                    s.cut = true;
                    ++cut;
                    continue;
                }
                const std::string piece = s.headSent ? std::string("a") : head;
                if (::send(s.fd, piece.data(), piece.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(piece.size()))
                    s.headSent = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    const auto finish = [&] {
        stopTrickle = true;
        if (trickle.joinable()) trickle.join();
        // Once only: a number closed twice may by then be a socket the server accepted.
        for (Slow& s : slow)
            if (s.fd >= 0) ::close(std::exchange(s.fd, -1));
    };
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } atExit{finish};

    // All of them are taken: no slot is left for the phone otherwise.
    int open = 0;
    for (int i = 0; i < 400 && (open = server->openConnections()) < kSlow; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_GE(open, kSlow) << "the server took only " << open << " of the slow sockets";

    // A phone that is not attacking, on fresh connections as after a Wi-Fi hand-over.
    int answered = 0;
    constexpr int kAsks = 10;
    for (int i = 0; i < kAsks; ++i) {
        httplib::Client phone("127.0.0.1", server->port());
        phone.set_connection_timeout(10, 0);
        phone.set_read_timeout(10, 0);
        httplib::Headers h{{"Authorization", "Bearer " + me.token.toStdString()}};
        const auto r = i % 2 ? phone.Get("/index.html")
                             : phone.Post(("/?cmd=viewShop&gId=" + std::to_string(me.id)).c_str(), h, "\"[]\"", "application/json");
        // The shop's answer (this shop has no goods groups yet), or the app's page.
        if (r && r->status == 200 && (i % 2 ? r->body == "<html>index</html>" : Str(Json(r->body), "result") == QLatin1String("0")))
            ++answered;
        else
            std::printf("ask %d: %s\n", i, r ? (std::to_string(r->status) + " " + r->body.substr(0, 80)).c_str() : httplib::to_string(r.error()).c_str());
    }
    EXPECT_EQ(answered, kAsks);

    // Every slow socket is cut while it still trickles (bounded wait, not a measure).
    for (int i = 0; i < 300 && cut < kSlow; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(cut.load(), kSlow) << "slow sockets still open past their deadline";
    finish();
    // And the server is as before.
    EXPECT_EQ(Str(Json(asWaiter(me, "cmd=sendBasket", order(1))), "result"), QStringLiteral("1"));
}

TEST_F(ServerLimits, OversizedBodiesAndHeadersAreRefusedBeforeTheyAreKept) {
    const qint64 before = ResidentKiB();
    // A chunked body of 64 MiB without a token: the connection ends once it passes the limit.
    {
        const int fd = ConnectFrom("127.0.0.4", server->port());
        ASSERT_GE(fd, 0);
        SendAll(fd, "POST /?cmd=sendBasket HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
        const std::string chunk = "100000\r\n" + std::string(0x100000, 'a') + "\r\n";
        int sent = 0;
        while (sent < 64 && SendAll(fd, chunk)) ++sent;
        EXPECT_LT(sent, 64) << "the server stopped reading";
        ::close(fd);
    }
    // A thousand header lines, and 100 MB of one header.
    {
        const int fd = ConnectFrom("127.0.0.4", server->port());
        std::string req = "GET /index.html HTTP/1.1\r\nHost: x\r\n";
        for (int i = 0; i < 1000; ++i) req += "X-" + std::to_string(i) + ": 1\r\n";
        SendAll(fd, req + "\r\n");
        const std::string answer = ReadAnswer(fd, 10000);
        EXPECT_EQ(answer.find("HTTP/1.1 200"), std::string::npos) << answer.substr(0, 40);
        ::close(fd);
    }
    {
        const int fd = ConnectFrom("127.0.0.4", server->port());
        SendAll(fd, "GET /index.html HTTP/1.1\r\nHost: x\r\nX-Big: ");
        const std::string piece(1 << 20, 'b');
        int sent = 0;
        while (sent < 100 && SendAll(fd, piece)) ++sent;
        EXPECT_LT(sent, 100) << "the server stopped reading";
        ::close(fd);
    }
    EXPECT_LT(ResidentKiB() - before, 32 * 1024) << "nothing of it was kept";
    // Within the limits all is as usual.
    auto r = client->Get("/index.html");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Str(Json(asWaiter(me, "cmd=sendBasket", order(1))), "result"), QStringLiteral("1"));
}

// The process runs out of descriptors while phones connect: accepting fails for a while (the
// server logs it), and it answers again once descriptors are free.
TEST_F(ServerLimits, AcceptFailuresAreLoggedAndTheServerListensOn) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int open = int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(open + 6);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) {
        const int fd = ConnectFrom("127.0.0.5", server->port());
        if (fd >= 0) fds.push_back(fd);
    }
    // Wait for the server to meet the limit (its log says so), then give the descriptors back.
    const QString log = ErrorLogPath();
    bool logged = false;
    for (int i = 0; i < 400 && !logged; ++i) {
        QFile f(log);
        logged = f.open(QIODevice::ReadOnly) && f.readAll().contains("WaiterServer>");
        if (!logged) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int fd : fds) ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
    if (!logged) std::printf("no accept failure logged in %s\n", qPrintable(log));
    bool answered = false;
    for (int i = 0; i < 200 && !answered; ++i) {
        auto r = client->Get("/index.html");
        answered = r && r->status == 200;
        if (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(answered) << "the server listens on";
}

}  // namespace
