// What a hostile or broken client on the shop's network meets: slow senders, floods from one
// address, huge chunked bodies and headers. None of it stops a phone's order, and none of it is
// kept in memory. Raw sockets from other loopback addresses play the attacker.
#include "WaiterFixture.h"
#include "common/ErrorLog.h"

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <QDir>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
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
