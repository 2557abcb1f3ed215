// The card-reader request: built from the bank's template, sent to the reader's own address,
// never with the online session's cookie, and not at all when anything is missing.
#include "cardreader/CardReader.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "support/TempDb.h"

#include <QMap>
#include <QSqlQuery>
#include <condition_variable>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <thread>

using namespace tolka;
using namespace tolka::cardreader;

namespace {

// Runs one statement in its own write transaction and commits it, so the rows are in the store
// before the code under test reads them.
void Sql(const QString& sql, std::initializer_list<Binding> binds = {}) {
    WriteTransaction tx;
    Exec(tx.db(), sql, binds);
    tx.commit();
}

// One request as the fake reader got it; query is the target's text after '?', and cookie only
// records whether any Cookie header came.
struct Seen {
    std::string method, path, query, body, contentType;
    bool cookie = false;
};

// A card reader on loopback that records what reaches it.
class FakeReader {
public:
    FakeReader() {
        // Records the request and wakes waitFor first, then blocks while hold is set (at most 30
        // s), so a test can keep a reader busy the way a real one waits for a card.
        auto record = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard l(lock);
                seen.push_back({req.method, req.path, req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?') + 1),
                                req.body, req.get_header_value("Content-Type"), req.has_header("Cookie")});
            }
            cv.notify_all();
            {
                // A reader waiting for the customer's card until the test lets it answer.
                std::unique_lock l(lock);
                cv.wait_for(l, std::chrono::seconds(30), [&] { return !hold; });
                // Counts only handlers that got past the hold; the stopping test uses it to show
                // the client did not wait for the answer.
                ++answered;
            }
            res.set_content("{\"result\":\"1\",\"data\":{\"rrn\":\"RRN-42\"}}", "application/json");
        };
        server.Get(".*", record);
        server.Post(".*", record);
        // Any free loopback port; SetUp writes it into the address rows.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    // letGo comes first so no handler is left blocked on the hold when the server stops and its
    // thread is joined.
    ~FakeReader() {
        letGo();
        server.stop();
        thread.join();
    }
    std::vector<Seen> requests() {
        std::lock_guard l(lock);
        return seen;
    }
    // Waits up to 20 s for at least n recorded requests and returns false on timeout, which the
    // tests ASSERT on.
    bool waitFor(size_t n) {
        std::unique_lock l(lock);
        return cv.wait_for(l, std::chrono::seconds(20), [&] { return seen.size() >= n; });
    }
    int answers() {
        std::lock_guard l(lock);
        return answered;
    }
    void letGo() {
        {
            std::lock_guard l(lock);
            hold = false;
        }
        cv.notify_all();
    }
    httplib::Server server;
    // Tests set this directly under lock before sending; letGo clears it.
    bool hold = false;
    int answered = 0;  // requests whose answer was written
    std::mutex lock;
    std::condition_variable cv;
    std::vector<Seen> seen;
    int port = 0;
    std::thread thread;
};

class CardReaders : public ::testing::Test {
protected:
    // Readers 9 and 13 use bank 5's POST template, 10 bank 6's empty GET one, 11 a bank with no
    // template, 12 bank 0, and 13 a blank address with port 0. The session cookie is set only so
    // the tests can show it is not sent.
    void SetUp() override {
        Settings().update([](SettingsValues& v) { v.SessionCookie = QStringLiteral("PHPSESSID=secret-session"); });
        Sql(QStringLiteral("insert into PosBank(ID,bankId) values (9,5),(10,6),(11,7),(12,0),(13,5)"));
        Sql(QStringLiteral("insert into PosBankNetAddr(posId,posIp,posPort) values (9,'http://127.0.0.1',:p),(10,'http://127.0.0.1',:p),"
                           "(11,'http://127.0.0.1',:p),(12,'http://127.0.0.1',:p),(13,'   ',0)"),
            {{"p", reader.port}});
        // Bank 5's query holds %price% twice and an upper-case %PRICE%, to show replacement is
        // case-sensitive and covers every occurrence; resJsonVal is the path of the confirmation
        // in the answer.
        Sql(QStringLiteral("insert into posbank_params(bankId,pParams,pBody,pMethod,resJsonVal) values "
                           "(5,'amount=%price%&again=%price%&keep=%PRICE%','{\"amount\":\"%price%\"}',1,'data.rrn'),"
                           "(6,'','',0,'')"));
    }
    void TearDown() override {
        // No request outlives the reader, the store or the test.
        reader.letGo();
        StopCardReaderRequests();
        // Settings are shared, so the cookie set in SetUp is cleared for the tests that follow.
        Settings().update([](SettingsValues& v) { v.SessionCookie.clear(); });
    }
    // Declared before reader, so the reader and its server are destroyed before the temporary
    // store.
    tolka::test::TempDb db;
    FakeReader reader;
};

TEST_F(CardReaders, PostTemplateCarriesTheAmountAndNoCookie) {
    // The Now variant waits for the reader's answer and returns the outcome; confirmation is read
    // from data.rrn in the fake answer.
    const CardReaderOutcome out = SendPriceToPosDeviceNow(9, 1500);
    EXPECT_TRUE(out.sent);
    EXPECT_TRUE(out.answered);
    EXPECT_EQ(out.confirmation, QStringLiteral("RRN-42"));
    const auto seen = reader.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // winApp=1 is added to the filled template at sending; the query from BuildCardReaderRequest
    // in AddressAndTemplates lacks it.
    EXPECT_EQ(seen[0].query, "amount=1500&again=1500&keep=%PRICE%&winApp=1");
    EXPECT_EQ(seen[0].body, "{\"amount\":\"1500\"}");
    EXPECT_EQ(seen[0].contentType, "application/json; charset=UTF-8");
    EXPECT_FALSE(seen[0].cookie) << "the online session stays with the online service";
}

TEST_F(CardReaders, EmptyQueryTemplateGetsTheAddressAlone) {
    EXPECT_TRUE(SendPriceToPosDeviceNow(10, 700).sent);
    const auto seen = reader.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].path, "/");
    // An empty template sends no query at all, not even winApp.
    EXPECT_EQ(seen[0].query, "");
    EXPECT_FALSE(seen[0].cookie);
}

TEST_F(CardReaders, NothingIsSentWhenAPieceIsMissing) {
    struct Case {
        qint64 posId, price;
        const char* why;
    };
    const Case cases[] = {
        {9, 0, "amount 0"},           {9, -700, "a negative amount"}, {0, 1500, "no card reader"},    {11, 1500, "no template for the bank"},
        {12, 1500, "bank 0"},         {99, 1500, "no such reader"},   {13, 1500, "empty address"},
    };
    // Each case must fail before any connection; the final check that the reader saw nothing shows
    // none got through.
    for (const Case& c : cases) EXPECT_FALSE(SendPriceToPosDeviceNow(c.posId, c.price).sent) << c.why;
    // A non-http scheme in the address is refused even with a valid template.
    Sql(QStringLiteral("update PosBankNetAddr set posIp='file:///etc/passwd' where posId=9"));
    EXPECT_FALSE(SendPriceToPosDeviceNow(9, 1500).sent) << "only http and https";
    Sql(QStringLiteral("delete from PosBankNetAddr where posId=10"));
    EXPECT_FALSE(SendPriceToPosDeviceNow(10, 1500).sent) << "no address row";
    EXPECT_TRUE(reader.requests().empty());
}

TEST_F(CardReaders, AddressAndTemplates) {
    Sql(QStringLiteral("update PosBankNetAddr set posIp='http://192.168.1.20', posPort=0 where posId=9"));
    auto r = BuildCardReaderRequest(Db(), 9, 250);
    ASSERT_TRUE(r);
    // Port 0 means the address is used as stored; any other port goes after a colon.
    EXPECT_EQ(r->address, QStringLiteral("http://192.168.1.20"));
    Sql(QStringLiteral("update PosBankNetAddr set posPort=8088 where posId=9"));
    r = BuildCardReaderRequest(Db(), 9, 250);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->address, QStringLiteral("http://192.168.1.20:8088"));
    EXPECT_TRUE(r->isPost);
    EXPECT_EQ(r->query, QStringLiteral("amount=250&again=250&keep=%PRICE%"));
    EXPECT_EQ(r->resJsonVal, QStringLiteral("data.rrn"));
    // Every %price% is replaced, even back to back: 7 gives 77.
    EXPECT_EQ(FillPriceTemplate(QStringLiteral("%price%%price%"), 7), QStringLiteral("77"));
}

TEST_F(CardReaders, TheCallerDoesNotWait) {
    // True means the request went to a worker; it reaches the reader later, hence waitFor.
    EXPECT_TRUE(sendPriceToPosDevice(9, 3000));
    ASSERT_TRUE(reader.waitFor(1));
    EXPECT_EQ(reader.requests()[0].query, "amount=3000&again=3000&keep=%PRICE%&winApp=1");
}

TEST_F(CardReaders, OneRequestAtATimePerReaderAndOnlyAmountsAboveZero) {
    {
        std::lock_guard l(reader.lock);
        reader.hold = true;
    }
    EXPECT_TRUE(sendPriceToPosDevice(9, 3000));
    ASSERT_TRUE(reader.waitFor(1));
    EXPECT_FALSE(sendPriceToPosDevice(9, 4000)) << "the reader is still waiting for the first card";
    EXPECT_TRUE(sendPriceToPosDevice(10, 500)) << "another reader is free";
    ASSERT_TRUE(reader.waitFor(2));
    // Reader 11 has no template and amounts of 0 or below are not sent, yet the call returns true
    // since there is nothing to do.
    for (const qint64 amount : {0LL, -5000LL}) EXPECT_TRUE(sendPriceToPosDevice(11, amount)) << "nothing to send";
    EXPECT_FALSE(BuildCardReaderRequest(Db(), 9, -5000));

    // Many phones at once: no busy reader gets a second request.
    int accepted = 0;
    // Alternates readers 9 and 10, both held, so all 200 calls must be refused.
    for (int i = 0; i < 200; ++i) accepted += sendPriceToPosDevice(9 + i % 2, 100 + i) ? 1 : 0;
    EXPECT_EQ(accepted, 0);

    reader.letGo();
    // Once the first answer is in, reader 9 takes the next request.
    bool free = false;
    // Reader 9 frees only after its worker has the answer on another thread, so this polls every
    // millisecond for up to about 20 s.
    for (int i = 0; i < 20000 && !free; ++i) {
        free = sendPriceToPosDevice(9, 4000);
        if (!free) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(free);
    ASSERT_TRUE(reader.waitFor(3));
    // Stops first so no request is still arriving while the list is checked.
    StopCardReaderRequests();
    QStringList amounts;
    for (const Seen& r : reader.requests()) amounts << QString::fromStdString(r.query);
    EXPECT_TRUE(amounts.contains(QStringLiteral("amount=4000&again=4000&keep=%PRICE%&winApp=1"))) << amounts.join(QLatin1Char(' ')).toStdString();
    for (const QString& a : amounts) EXPECT_FALSE(a.contains(QLatin1Char('-'))) << a.toStdString();
}

// A store that fails while the request is read is the caller's failure, never "sent": nothing
// reaches a reader and no worker is started for it.
TEST_F(CardReaders, AStoreThatFailsIsNotReportedSent) {
    // Renaming a table makes reading that part fail with DbError; mend renames it back so the next
    // case and the final send see a whole store.
    struct Case {
        const char* what;
        const char* breakIt;
        const char* mend;
    };
    const Case cases[] = {
        {"the bank's request", "alter table posbank_params rename to posbank_params_away",
         "alter table posbank_params_away rename to posbank_params"},
        {"the reader's address", "alter table PosBankNetAddr rename to PosBankNetAddr_away",
         "alter table PosBankNetAddr_away rename to PosBankNetAddr"},
    };
    for (const Case& c : cases) {
        Sql(QString::fromLatin1(c.breakIt));
        EXPECT_THROW(sendPriceToPosDevice(9, 3000), DbError) << c.what;
        // The failure reaches the caller before any worker starts.
        EXPECT_EQ(CardReaderWorkers(), 0) << c.what;
        Sql(QString::fromLatin1(c.mend));
    }
    EXPECT_TRUE(reader.requests().empty());
    EXPECT_TRUE(sendPriceToPosDevice(9, 3000)) << "the mended store sends again";
    ASSERT_TRUE(reader.waitFor(1));
}

// A shop with three readers: each has a worker of its own, so the third never waits for the two
// others to finish with their customers.
TEST_F(CardReaders, EveryReaderHasItsOwnWorker) {
    Sql(QStringLiteral("insert into PosBank(ID,bankId) values (14,6)"));
    Sql(QStringLiteral("insert into PosBankNetAddr(posId,posIp,posPort) values (14,'http://127.0.0.1',:p)"), {{"p", reader.port}});
    {
        std::lock_guard l(reader.lock);
        reader.hold = true;
    }
    for (const qint64 posId : {9, 10, 14}) EXPECT_TRUE(sendPriceToPosDevice(posId, 1000 + posId)) << posId;
    ASSERT_TRUE(reader.waitFor(3)) << "every reader got its request while the others wait for a card";
    // One worker for each reader with a request open.
    EXPECT_EQ(CardReaderWorkers(), 3);
    EXPECT_FALSE(sendPriceToPosDevice(14, 2000)) << "still one request at a time per reader";
}

// Quitting while a reader waits for a card ends at once: the open request is aborted, not awaited.
TEST_F(CardReaders, StoppingAbortsTheRequestsUnderWay) {
    {
        std::lock_guard l(reader.lock);
        reader.hold = true;
    }
    ASSERT_TRUE(sendPriceToPosDevice(9, 3000));
    ASSERT_TRUE(reader.waitFor(1));
    // Called while the request is held; answers() still 0 afterwards shows the request was aborted
    // rather than awaited.
    StopCardReaderRequests();
    EXPECT_EQ(reader.answers(), 0) << "the stop did not wait for the reader's answer";
    EXPECT_EQ(CardReaderWorkers(), 0);
    reader.letGo();
    // A later request starts a worker again.
    bool sent = false;
    // Polled as above, in case reader 9 is not free again at once.
    for (int i = 0; i < 20000 && !sent; ++i) {
        sent = sendPriceToPosDevice(9, 3100);
        if (!sent) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(sent);
    ASSERT_TRUE(reader.waitFor(2));
}

}  // namespace
