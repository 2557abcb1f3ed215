// Sixteen phones send orders while the desk saves sales in a loop: every order and every sale is
// saved, no factor number or receipt number is used twice, and no request meets a busy store.
// Bounded by counts (and a generous deadline that only stops the loops, never asserted).
#include "WaiterFixture.h"
#include "common/ErrorLog.h"
#include "sales/DeskSale.h"
#include "waiter/WaiterJson.h"

#include <QElapsedTimer>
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

}  // namespace
