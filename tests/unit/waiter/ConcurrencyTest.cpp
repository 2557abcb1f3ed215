// Sixteen phones send orders while the desk saves sales in a loop: every order and every sale is
// saved, no factor number or receipt number is used twice, and no request meets a busy store.
// Bounded by counts (and a generous deadline that only stops the loops, never asserted).
#include "WaiterFixture.h"
#include "common/ErrorLog.h"
#include "sales/DeskSale.h"
#include "waiter/WaiterJson.h"

#include <QElapsedTimer>
#include <functional>
#include <thread>
#include <vector>

using namespace tolka;
using namespace tolka::waiter;
using namespace tolka::waiter::test;

namespace {

constexpr int kPhones = 16;
constexpr int kOrdersPerPhone = 12;
constexpr int kMaxDeskSales = 400;

std::string Basket(qint64 gId, int n) {
    JsonWriter a;
    a.beginArray().beginObject().key("gId").number(gId).key("sumPrice").number(19620 + 5000 * n)
        .key("cash").text(QString::number(19620 + 5000 * n)).key("tableNo").number(n).endObject();
    a.beginObject().key("id").number(1).key("qty").number(2).key("pprice").number(10000).key("dis").number(10)
        .key("tax").number(9).endObject();
    a.beginObject().key("id").number(2).key("qty").number(n).key("pprice").number(5000).key("dis").number(0)
        .key("tax").number(0).endObject();
    a.endArray();
    JsonWriter s;
    s.text(QByteArray::fromStdString(a.take()));
    return s.take();
}

class Rush : public WaiterServerTest {};

TEST_F(Rush, PhonesAndTheDeskNeverCollide) {
    Sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,STF_Remain) values "
                       "(1,'اسپرسو',10000,10,0,1000000),(2,'آب',5000,0,1,1000000)"));
    std::vector<Login> logins;
    for (int w = 0; w < 4; ++w) {
        AddWaiter(QStringLiteral("w%1").arg(w), QStringLiteral("pw%1").arg(w));
        logins.push_back(login(QStringLiteral("w%1").arg(w), QStringLiteral("pw%1").arg(w)));
        ASSERT_FALSE(logins.back().token.isEmpty());
    }
    // The desk's working invoice: one line, saved again and again.
    const QString guid = settings.DeviceGUID;
    Sql(QStringLiteral("insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCount,StuffBox,countInBox,"
                       "StuffPrice,DisPrice,TaxPrice,tempId) values('1403/05/11','12:00:00',7,2,1,0,0,5000,0,0,:g)"),
        {{"g", guid}});
    sales::DeskIdentity desk;
    desk.userId = 7;
    desk.fundId = 5;
    desk.storeId = QStringLiteral("3");
    desk.deviceGuid = guid;
    const sales::SaleClock clock{today(), QStringLiteral("12:00:00")};

    std::atomic<int> phonesDone{0}, ordersSaved{0}, deskSaved{0}, failures{0};
    QElapsedTimer deadline;
    deadline.start();
    std::vector<std::thread> phones;
    std::mutex answersLock;
    QStringList badAnswers;
    for (int p = 0; p < kPhones; ++p) {
        phones.emplace_back([&, p] {
            const Login& me = logins[p % logins.size()];
            httplib::Client c("127.0.0.1", server->port());
            c.set_read_timeout(60, 0);
            httplib::Headers h{{"Authorization", "Bearer " + me.token.toStdString()}};
            for (int n = 1; n <= kOrdersPerPhone && deadline.elapsed() < 120000; ++n) {
                auto r = c.Post(("/?cmd=sendBasket&gId=" + std::to_string(me.id)).c_str(), h, Basket(me.id, n),
                                "application/json");
                const auto d = r ? Json(r->body) : rapidjson::Document();
                if (r && d.IsObject() && Str(d, "result") == QLatin1String("1")) {
                    ++ordersSaved;
                } else {
                    ++failures;
                    std::lock_guard l(answersLock);
                    badAnswers << (r ? QString::fromStdString(r->body) : QStringLiteral("no answer"));
                }
            }
            ++phonesDone;
        });
    }
    std::thread cashier([&] {
        for (int i = 0; i < kMaxDeskSales && phonesDone < kPhones && deadline.elapsed() < 120000; ++i) {
            sales::DeskSaleInput in;
            in.ldr = QStringLiteral("1");
            in.customerText = QStringLiteral("مشتری");
            in.payable = 5000;
            in.cashPrice = 5000;
            if (sales::saveFactorDB(in, desk, clock) > 0) ++deskSaved;
            else ++failures;
        }
        CloseThreadConnection();
    });
    for (auto& t : phones) t.join();
    cashier.join();

    EXPECT_EQ(failures, 0) << badAnswers.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ordersSaved, kPhones * kOrdersPerPhone);
    EXPECT_GT(deskSaved, 0);
    const qint64 total = ordersSaved + deskSaved;
    EXPECT_EQ(Count(QStringLiteral("Factor")), total);
    EXPECT_EQ(One(QStringLiteral("select count(distinct FC_FactorNo) from Factor")).toLongLong(), total);
    EXPECT_EQ(One(QStringLiteral("select count(distinct FC_FishNo) from Factor")).toLongLong(), total);
    EXPECT_EQ(One(QStringLiteral("select max(FC_FactorNo) from Factor")).toLongLong(), total);
    EXPECT_EQ(One(QStringLiteral("select count(*) from Factor where FC_GarsonID > 0")).toLongLong(), ordersSaved.load());
    EXPECT_EQ(Count(QStringLiteral("StuffList")), ordersSaved * 2 + deskSaved);
    QFile log(ErrorLogPath());
    const QByteArray logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    EXPECT_FALSE(logged.contains("locked") || logged.contains("busy")) << logged.constData();
}

// Another writer holds the store (BEGIN IMMEDIATE on a connection of its own, as a download of
// the master data does) while phones use the server, which has a single event thread here.
class StoreHeld : public WaiterServerTest {
protected:
    void SetUp() override {
        eventThreads = 1;
        WaiterServerTest::SetUp();
        Sql(QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP,STFD_CatID) values "
                           "(100,'قهوه',8,-1,-1,0)"));
        Sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax) values "
                           "(1,'اسپرسو',100,10000,10,0)"));
        AddWaiter(QStringLiteral("ali"), QStringLiteral("1234"));
        me = login(QStringLiteral("ali"), QStringLiteral("1234"));
        ASSERT_FALSE(me.token.isEmpty());
        setNow(now.addDays(1));  // the session's first use of the day: its touch is due
    }
    void TearDown() override {
        release();
        WaiterServerTest::TearDown();
    }
    void hold() {
        Exec(Db(), QStringLiteral("BEGIN IMMEDIATE"));
        held = true;
    }
    void release() {
        if (held) Exec(Db(), QStringLiteral("COMMIT"));
        held = false;
    }
    // An order of one espresso as the app sends it (9810 with the 9% tax), under `key`.
    std::string order(const char* key) {
        JsonWriter a;
        a.beginArray().beginObject().key("gId").number(me.id).key("sumPrice").number(9810).key("tableCount").number(1)
            .key("orderKey").text(QByteArray(key)).endObject();
        a.beginObject().key("id").number(1).key("qty").number(1).key("pprice").number(10000).key("dis").number(10)
            .key("tax").number(9).endObject();
        a.endArray();
        JsonWriter s;
        s.text(QByteArray::fromStdString(a.take()));
        return s.take();
    }
    Login me;
    bool held = false;
};

TEST_F(StoreHeld, PhonesReadWhileAnOrderWaitsForTheStore) {
    hold();
    std::atomic<bool> orderAnswered{false};
    std::string orderAnswer;
    std::thread phoneA([&] {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(60, 0);
        httplib::Headers h{{"Authorization", "Bearer " + me.token.toStdString()}};
        auto r = c.Post(("/?cmd=sendBasket&gId=" + std::to_string(me.id)).c_str(), h, order("held-1"), "application/json");
        orderAnswer = r ? r->body : "no answer";
        orderAnswered = true;
    });
    // Whatever fails below, the store is let go and the phone awaited.
    const auto done = [&] {
        release();
        if (phoneA.joinable()) phoneA.join();
    };
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } atExit{done};
    // The order is in line for the store.
    for (int i = 0; i < 2000 && WritersQueued() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(WritersQueued(), 0);

    // Meanwhile another phone reads the menu and the shop (its session due for the day's touch,
    // the group's picture not chosen yet): both answer while the writer still holds the store.
    const auto goods = Json(asWaiter(me, "cmd=viewStuff&catId=100"));
    ASSERT_TRUE(goods.IsArray());
    EXPECT_EQ(Str(goods[0], "SPrice"), QStringLiteral("9810"));
    const auto shop = Json(asWaiter(me, "cmd=viewShop"));
    EXPECT_EQ(Str(shop, "result"), QStringLiteral("1"));
    EXPECT_FALSE(orderAnswered) << "the reads did not wait for the order";

    done();
    EXPECT_EQ(Str(Json(orderAnswer), "result"), QStringLiteral("1")) << orderAnswer;
    // The writes no answer waited for are done once the store is free.
    ASSERT_TRUE(api->deferredWrites().waitIdle(30000));
    EXPECT_EQ(One(QStringLiteral("select lastUsed from GarsonSessions")).toString(), now.date().toString(Qt::ISODate));
    EXPECT_NE(One(QStringLiteral("select STFD_CatID from StuffDetails where ID=100")).toInt(), 0);
}

// An order the store cannot take within its deadline is answered "busy" and saves nothing; sent
// again with the same key once the store is free, it is saved once.
TEST_F(StoreHeld, AnOrderPastTheDeadlineIsBusyAndSavedWhenSentAgain) {
    hold();
    // A login meanwhile (it writes its session) is told the same.
    std::string loginAnswer;
    std::thread phoneB([&] {
        httplib::Client c("127.0.0.1", server->port());
        c.set_read_timeout(60, 0);
        auto r = c.Post("/?cmd=loginUser&un=ali&pw=1234", "\"[]\"", "application/json");
        loginAnswer = r ? r->body : "no answer";
    });
    const std::string busy = asWaiter(me, "cmd=sendBasket", order("held-2"));
    phoneB.join();
    release();
    EXPECT_EQ(Str(Json(loginAnswer), "retry"), QStringLiteral("1")) << loginAnswer;
    const auto b = Json(busy);
    EXPECT_EQ(Str(b, "result"), QStringLiteral("0"));
    EXPECT_EQ(Str(b, "retry"), QStringLiteral("1"));
    EXPECT_EQ(Str(b, "msg"), QStringLiteral("سیستم در حال ثبت اطلاعات دیگری است و سفارش ثبت نشد، لطفا چند لحظه بعد مجددا ارسال نمایید"));
    EXPECT_EQ(Count(QStringLiteral("Factor")), 0);
    EXPECT_EQ(Count(QStringLiteral("WaiterOrderKeys")), 0);
    const std::string saved = asWaiter(me, "cmd=sendBasket", order("held-2"));
    EXPECT_EQ(Str(Json(saved), "result"), QStringLiteral("1")) << saved;
    EXPECT_EQ(asWaiter(me, "cmd=sendBasket", order("held-2")), saved);
    EXPECT_EQ(Count(QStringLiteral("Factor")), 1);
}

}  // namespace

namespace {

// The program quits while orders wait for a held store: those still queued for a writer are
// answered busy at once (the phone sends them again to the next start), none of them is tried,
// and quitting waits only for the ones already running.
TEST_F(StoreHeld, StoppingAnswersQueuedOrdersBusyWithoutTryingThem) {
    constexpr int kOrders = 8;
    const int running = WaiterServerOptions().storeWriters;
    hold();
    std::atomic<int> answered{0};
    std::vector<std::pair<int, std::string>> answers(kOrders);
    std::vector<std::thread> phones;
    for (int i = 0; i < kOrders; ++i)
        phones.emplace_back([&, i] {
            httplib::Client c("127.0.0.1", server->port());
            c.set_read_timeout(60, 0);
            httplib::Headers h{{"Authorization", "Bearer " + me.token.toStdString()}};
            const std::string key = "stop-" + std::to_string(i);
            auto r = c.Post(("/?cmd=sendBasket&gId=" + std::to_string(me.id)).c_str(), h, order(key.c_str()), "application/json");
            answers[i] = r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string("no answer"));
            ++answered;
        });
    std::thread stopper;
    const auto done = [&] {
        release();
        for (auto& t : phones)
            if (t.joinable()) t.join();
        if (stopper.joinable()) stopper.join();
    };
    struct AtExit {
        std::function<void()> run;
        ~AtExit() { run(); }
    } atExit{done};
    for (int i = 0; i < 2000 && server->commandsPending() < kOrders; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(server->commandsPending(), kOrders);

    stopper = std::thread([&] { server->stop(); });
    // The queued ones are answered while the store is still held (well before its own deadline
    // could answer anything).
    for (int i = 0; i < 800 && answered < kOrders - running; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(answered.load(), kOrders - running) << "queued orders waited for the held store";
    done();

    int busy = 0;
    for (const auto& [status, body] : answers) {
        const auto d = Json(body);
        if (status == 503 && Str(d, "retry") == QLatin1String("1") && Str(d, "result") == QLatin1String("0")) ++busy;
    }
    EXPECT_GE(busy, kOrders - running);
    EXPECT_LE(Count(QStringLiteral("Factor")), running) << "a queued order was tried after the stop";
    EXPECT_LE(Count(QStringLiteral("WaiterOrderKeys")), running);
}

}  // namespace
