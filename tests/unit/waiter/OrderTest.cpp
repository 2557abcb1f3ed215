// Orders from phones: the basket outcomes "2" to "5", the payments rule, edits that add to the
// payments, the card reader's daily ceiling, the factor and its lines as written, and baskets
// that are not orders at all. Every order goes through the real server as the app sends it.
#include "WaiterFixture.h"
#include "waiter/WaiterJson.h"
#include "waiter/WaiterOrder.h"

#include <QMap>
#include <vector>

using namespace tolka;
using namespace tolka::waiter;
using namespace tolka::waiter::test;

namespace {

// Header of one order as AppBody writes it: every number starts at 0 except tableCount, which is
// 1, so head() yields an unpaid order for one guest at table 0 with no key.
struct Head {
    qint64 factorId = 0, gId = 0, sumPrice = 0, pos = 0, cash = 0, prePaid = 0, tableNo = 0, tableCount = 1;
    QString orderDes, custName, custMobile, posBackNo, orderKey;
};
// One basket line; qty, dis and tax are written with general() so fractions such as 1.5 survive,
// and AppBody adds a "price" of 0 to each line.
struct Item {
    qint64 id;
    double qty;
    qint64 pprice;
    double dis;
    double tax;
};

// The order array as the app writes it ("pos" and "cash" as texts), then wrapped in a JSON string.
std::string AppBody(const Head& h, const std::vector<Item>& items) {
    // The inner array: the header object first, then one object per Item in vector order, with no
    // filtering, so lines with qty 0 reach the server as sent.
    JsonWriter a;
    a.beginArray().beginObject()
        .key("factorId").number(h.factorId).key("gId").number(h.gId).key("sumPrice").number(h.sumPrice)
        .key("tableNo").number(h.tableNo).key("tableCount").number(h.tableCount)
        .key("orderDes").encoded(h.orderDes).key("custName").encoded(h.custName)
        .key("custMobile").text(h.custMobile).key("posBackNo").encoded(h.posBackNo)
        .key("pos").text(QString::number(h.pos)).key("cash").text(QString::number(h.cash))
        .key("prePaidPrice").number(h.prePaid);
    // The key is written only when set, so the tests without one send a body with no "orderKey"
    // member at all.
    if (!h.orderKey.isEmpty()) a.key("orderKey").text(h.orderKey);
    a.endObject();
    for (const Item& i : items)
        a.beginObject().key("id").number(i.id).key("qty").general(i.qty).key("pprice").number(i.pprice)
            .key("price").number(0).key("dis").general(i.dis).key("tax").general(i.tax).endObject();
    a.endArray();
    // A second writer turns the whole array text into one JSON string, so the server receives a
    // string that must itself be parsed as the array.
    JsonWriter s;
    s.text(QByteArray::fromStdString(a.take()));
    return s.take();
}

// Fixture for the order tests; each test starts with three goods, one card reader (id 9) with a
// daily ceiling of 100000, and the waiter "ali" logged in as me.
class Orders : public WaiterServerTest {
protected:
    void SetUp() override {
        WaiterServerTest::SetUp();
        // Unit names: espresso and water use 500 as part unit, and cake uses 0, which matches no
        // row, so its StuffUnit stays empty (checked at 128).
        Sql(QStringLiteral("insert into StuffDetails(ID,STFD_Name) values (500,'عدد'),(501,'فنجان')"));
        // Each good starts with STF_Remain 40, so the stock total is 120, as checked at 131; the
        // tests send a dis of 10 for espresso and 0 for the others.
        Sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,STF_PartUnit,"
                           "STF_TotalUnit,STF_Remain) values (1,'اسپرسو',10000,10,0,500,999,40),(2,'آب',5000,0,1,500,501,40),"
                           "(3,'کیک',33333,0,1,0,0,40)"));
        // PBnk_DailyPrice 100000 is the ceiling that TheCardReadersDailyCeiling walks up to; the
        // reader's display name appears verbatim in that test's refusal text.
        Sql(QStringLiteral("insert into PosBank(ID,PBnk_DispName,PBnk_DailyPrice,bankId) values (9,'ملت صندوق',100000,1)"));
        // The reader's address and its bank's request: a request can be made for it.
        Sql(QStringLiteral("insert into PosBankNetAddr(posId,posIp,posPort) values (9,'127.0.0.1',1)"));
        Sql(QStringLiteral("insert into posbank_params(bankId,pParams,pBody,pMethod) values (1,'amount=[price]','',0)"));
        // Every test sends as this login, so SetUp stops the test if no token comes back.
        AddWaiter(QStringLiteral("ali"), QStringLiteral("1234"), 0, 1, 9);
        me = login(QStringLiteral("ali"), QStringLiteral("1234"));
        ASSERT_FALSE(me.token.isEmpty());
    }
    // A header that belongs to the logged-in waiter, with the given total and nothing paid.
    Head head(qint64 sum = 0) {
        Head h;
        h.gId = me.id;
        h.sumPrice = sum;
        return h;
    }
    // Posts the wrapped body under cmd=sendBasket as me and parses the answer for the Str checks.
    rapidjson::Document send(const Head& h, const std::vector<Item>& items) {
        return Json(asWaiter(me, "cmd=sendBasket", AppBody(h, items)));
    }
    // Sends the body exactly as given, with no wrapping, for malformed bodies and for comparing
    // the answer byte for byte.
    std::string sendRaw(const std::string& body) { return asWaiter(me, "cmd=sendBasket", body); }
    // The column name is placed into the SQL text because only values can be bound; the callers
    // pass only literal column names.
    QVariant factor(qint64 id, const char* column) {
        return One(QStringLiteral("select %1 from Factor where ID=:id").arg(QLatin1String(column)), {{"id", id}});
    }
    Login me;
};

// Worked line: 2 × 10000 = 20000, a 10% discount of 2000 leaves 18000, 9% tax adds 1620, for 19620
// in all.
const Item kEspresso{1, 2, 10000, 10, 9};  // 20000 − 2000, + 1620
// With espresso this gives 19620 + 49999 = 69619, the total used by several tests.
const Item kCake{3, 1.5, 33333, 0, 0};     // 49999.5 truncated

// One full order: header fields, paid in cash, becomes factor 1 with receipt 1; the qty 0 line is
// dropped, the description is trimmed and the card number text is percent-encoded ("RRN 7" becomes
// "RRN%207").
TEST_F(Orders, ANewOrderBecomesAFactorWithItsLines) {
    Head h = head(69619);
    h.cash = 69619;
    h.tableNo = 5;
    h.tableCount = 2;
    h.orderDes = QStringLiteral("  بدون شکر + شیر  ");
    h.custName = QStringLiteral("سارا");
    h.custMobile = QStringLiteral("09120000000");
    h.posBackNo = QStringLiteral("RRN 7");
    const auto r = send(h, {kEspresso, kCake, {2, 0, 5000, 0, 0}});
    ASSERT_EQ(Str(r, "result"), QStringLiteral("1"));
    const qint64 id = Str(r, "factorId").toLongLong();
    EXPECT_EQ(Str(r, "msg"), QString());
    EXPECT_EQ(Str(r, "factorNo"), QStringLiteral("1"));
    EXPECT_EQ(Str(r, "billNo"), QStringLiteral("1"));

    // Expected Factor columns; both sides are compared as strings, so numbers and texts compare
    // alike. Cash equals the total, so FC_Mande is 0 and FC_IsLiq is 1.
    const QPair<const char*, QVariant> columns[] = {
        {"FC_FactorNo", 1}, {"FC_FishNo", 1}, {"FC_FactorType", 1}, {"updStatus", 1}, {"factorSaveTyp", 2},
        {"FC_GarsonID", me.id}, {"FC_SumPrice", 69619}, {"FC_SumPriceTax", 1620}, {"FC_SumPriceDis", 2000},
        {"FC_SumPriceDisRow", 2000}, {"FC_SumPriceDisFactor", 0}, {"FC_NaghdSum", 69619}, {"FC_PosSum", 0},
        {"FC_Mande", 0}, {"FC_IsLiq", 1}, {"FC_AccCode", "102030"}, {"FC_LDR", "10"}, {"FC_AccGrp", 4},
        {"factorCust", QStringLiteral("مشتری سالن")}, {"FC_TableNo", "5"}, {"FC_CustCount", 2},
        {"FC_Des", QStringLiteral("بدون شکر + شیر")}, {"FC_NameFamily", QStringLiteral("سارا")},
        {"FC_Mobile", "09120000000"}, {"posBackNo", "RRN%207"}, {"posId", 9}, {"FC_StuffList", ""},
        {"GUID", settings.DeviceGUID}, {"FC_FundID", 5}, {"FC_UserCreated", 7}, {"FC_DateCreated", today()},
        {"FC_DateStr", today()}, {"FC_TimeCreated", "12:00:00"},
    };
    // A mismatch reports the column name, so a failure points at one field.
    for (const auto& [column, value] : columns) EXPECT_EQ(factor(id, column).toString(), value.toString()) << column;

    // Ordered by StuffID, so the espresso line (1) comes before the cake line (3).
    QSqlQuery lines = Exec(Db(), QStringLiteral("select StuffID,CountNo,FinalCount,UnitPrice,PercDiscount,PercDiscountPrice,"
                                                "DiscountPrice,SumPriceBeforeDis,SumPrice,TaxPrice,TaxVal,SumPriceAfterTax,"
                                                "StuffUnit,TotalUnit,Factor_No,FactorType,StoreID,UserID "
                                                "from StuffList where FactorID=:id order by StuffID"),
                           {{"id", id}});
    ASSERT_TRUE(lines.next());
    // Espresso columns in select order: counts 2, price 10000, 10% giving 2000, 20000 before
    // discount, 18000 after, tax 1620 at 9, 19620 after tax, then unit name, an empty TotalUnit
    // (unit 999 has no row), factor 1, type 1, store 3 and user 7 as in FC_UserCreated.
    const QVariantList espresso{1, 2.0, 2.0, 10000, 10.0, 2000, 2000, 20000, 18000, 1620, 9.0, 19620,
                                QStringLiteral("عدد"), QString(), 1, 1, 3, 7};
    for (int i = 0; i < espresso.size(); ++i) EXPECT_EQ(lines.value(i).toString(), espresso[i].toString()) << "column " << i;
    ASSERT_TRUE(lines.next());
    EXPECT_EQ(lines.value(0).toInt(), 3);
    // Index 7 is SumPriceBeforeDis and 11 is SumPriceAfterTax: with neither discount nor tax, both
    // are the truncated 49999.
    EXPECT_EQ(lines.value(7).toLongLong(), 49999) << "33333 × 1.5 is truncated";
    EXPECT_EQ(lines.value(11).toLongLong(), 49999);
    EXPECT_EQ(lines.value(12).toString(), QString()) << "no such unit";
    EXPECT_FALSE(lines.next()) << "the line with qty 0 is left out";

    // 3 goods × 40 = 120, the same as seeded: saving an order does not change STF_Remain.
    EXPECT_EQ(One(QStringLiteral("select sum(STF_Remain) from Stuff")).toInt(), 120) << "orders do not move stock";
    // The hooks are written from the server side, so they are read under their lock: one print of
    // this factor and one upload.
    QMutexLocker l(&hooks.lock);
    EXPECT_EQ(hooks.printed, QList<qint64>{id});
    EXPECT_EQ(hooks.uploads, 1);
}

// A basket whose lines disagree with the store is answered with a code and the list of offending
// ids, and nothing is written; the cases also show which code wins when several apply.
TEST_F(Orders, ChangedGoodsAreReportedAndNothingIsSaved) {
    struct Case {
        const char* what;
        bool taxSwitch;
        std::vector<Item> items;
        const char* result;
        const char* list;
    };
    // "2" is deleted goods, "3" price, "4" discount and "5" tax. Deleted beats price in the first
    // case, and price beats discount in the second (only id 1 is listed, not 2).
    const Case cases[] = {
        {"deleted goods win over a price change", true, {{77, 1, 10, 0, 0}, {1, 1, 9999, 10, 9}}, "2", "77"},
        {"a price and a discount change: the price list only", true, {{1, 1, 9999, 10, 9}, {2, 1, 5000, 5, 0}}, "3", "1"},
        {"discount changed", true, {{2, 1, 5000, 5, 0}, kEspresso}, "4", "2"},
        {"tax changed", true, {{1, 1, 10000, 10, 0}}, "5", "1"},
        {"the desk's tax switch is off", false, {kEspresso}, "5", "1"},
        {"an id once per line", true, {{1, 1, 1, 10, 9}, {2, 1, 5000, 0, 0}, {1, 2, 1, 10, 9}}, "3", "1,1"},
        {"lines with id 0 or qty 0 are never checked", true, {{77, 0, 1, 0, 0}, {0, 1, 1, 0, 0}, {1, 1, 10000, 10, 0}}, "5", "1"},
    };
    for (const Case& c : cases) {
        // The desk switch is set before each send; with it off, espresso's tax of 9 is itself
        // reported as "5".
        taxSwitch = c.taxSwitch;
        const auto r = send(head(), c.items);
        EXPECT_EQ(Str(r, "result"), QLatin1String(c.result)) << c.what;
        EXPECT_EQ(Str(r, "list"), QLatin1String(c.list)) << c.what;
    }
    // A refused basket saves no factor and leaves fishNo at 0, so it takes no receipt number.
    EXPECT_EQ(Count(QStringLiteral("Factor")), 0);
    EXPECT_EQ(One(QStringLiteral("select fishNo from Settings")).toInt(), 0);
}

// On a new order, what is paid now (pos + cash) must be 0 or exactly the total; anything else is
// refused with one message and writes nothing.
TEST_F(Orders, PaymentsNowAreZeroOrAddUpToTheTotal) {
    struct Case {
        qint64 pos, cash, prePaid, sum;
        bool saved;
        qint64 remain;
    };
    // The espresso line makes a total of 19620.
    const Case cases[] = {
        {0, 0, 0, 19620, true, 19620},     // unpaid: everything remains
        {9620, 10000, 0, 19620, true, 0},
        {9620, 10000, 0, 25000, false, 0},
        {10000, 0, 0, 19620, false, 0},
        {0, 9620, 10000, 19620, false, 0},  // "paid before" on a new order: the store knows of nothing paid
    };
    for (const Case& c : cases) {
        Head h = head(c.sum);
        h.pos = c.pos;
        h.cash = c.cash;
        h.prePaid = c.prePaid;
        const auto before = Count(QStringLiteral("Factor"));
        const auto r = send(h, {kEspresso});
        if (!c.saved) {
            EXPECT_EQ(Str(r, "result"), QStringLiteral("0"));
            EXPECT_EQ(Str(r, "msg"), QStringLiteral("مانده مبلغ سفارش باید صفر و یا مساوی با مبلغ سفارش باشد"));
            EXPECT_EQ(Count(QStringLiteral("Factor")), before);
            continue;
        }
        ASSERT_EQ(Str(r, "result"), QStringLiteral("1")) << c.sum;
        const qint64 id = Str(r, "factorId").toLongLong();
        EXPECT_EQ(factor(id, "FC_Mande").toLongLong(), c.remain);
        // FC_IsLiq is 1 only when nothing remains, e.g. 0 when 19620 is unpaid.
        EXPECT_EQ(factor(id, "FC_IsLiq").toInt(), c.remain > 0 ? 0 : 1);
    }
}

// An edit keeps the factor's id, factor number and receipt number, replaces its lines and adds the
// new payment to what the store holds; removed factors and waiters without the edit right are
// refused.
TEST_F(Orders, EditsKeepTheNumbersReplaceTheLinesAndAddThePayments) {
    const Item water10{2, 10, 5000, 0, 0};
    Head h = head(50000);
    h.pos = 50000;
    // 10 waters × 5000 = 50000, all by card, as factor 1.
    const auto created = send(h, {water10});
    ASSERT_EQ(Str(created, "result"), QStringLiteral("1"));
    const qint64 id = Str(created, "factorId").toLongLong();
    // The cake order takes factor and receipt number 2, so the edit's answer of "1" shows the
    // numbers were kept, not newly issued.
    send(head(49999), {kCake});  // another order takes the next numbers

    // Cake 49999 plus 3 waters 15000 is 64999; 14999 paid now plus the 50000 already paid covers
    // it.
    Head e = head(64999);  // 49999 + 3 × 5000
    e.factorId = id;
    e.pos = 14999;
    e.prePaid = 50000;
    // Ten minutes later, so FC_TimeModified is 12:10:00 while FC_TimeCreated stays 12:00:00.
    setNow(now.addSecs(600));
    const auto edited = send(e, {kCake, {2, 3, 5000, 0, 0}});
    ASSERT_EQ(Str(edited, "result"), QStringLiteral("1")) << Str(edited, "msg").toStdString();
    EXPECT_EQ(Str(edited, "factorId").toLongLong(), id);
    EXPECT_EQ(Str(edited, "factorNo"), QStringLiteral("1"));
    EXPECT_EQ(Str(edited, "billNo"), QStringLiteral("1"));
    // 50000 held plus 14999 now gives 64999 by card and nothing remains.
    EXPECT_EQ(factor(id, "FC_PosSum").toLongLong(), 64999);
    EXPECT_EQ(factor(id, "FC_Mande").toLongLong(), 0);
    EXPECT_EQ(factor(id, "updStatus").toInt(), 2);
    EXPECT_EQ(factor(id, "factorEditTyp").toInt(), 2);
    EXPECT_EQ(factor(id, "factorSaveTyp").toInt(), 2);
    EXPECT_EQ(factor(id, "FC_TimeModified").toString(), QStringLiteral("12:10:00"));
    EXPECT_EQ(factor(id, "FC_TimeCreated").toString(), QStringLiteral("12:00:00"));
    // The lines are now exactly water and cake, the old line of 10 waters having been replaced.
    EXPECT_EQ(One(QStringLiteral("select group_concat(StuffID) from (select StuffID from StuffList where FactorID=:id "
                                 "order by StuffID)"), {{"id", id}}).toString(),
              QStringLiteral("2,3"));

    // Editing needs the right, and a factor that still stands.
    Sql(QStringLiteral("update Garsons set editFactor=0"));
    // With editFactor 0 the same edit is refused on the right alone.
    EXPECT_EQ(Str(send(e, {kCake}), "msg"), QStringLiteral("شما سطح دسترسی لازم جهت ویرایش فاکتور را ندارید"));
    Sql(QStringLiteral("update Garsons set editFactor=1"));
    // updStatus 3 marks the factor as removed; payments are zeroed and the total set to the cake's
    // 49999 so only the status can cause the refusal.
    Sql(QStringLiteral("update Factor set updStatus=3 where ID=:id"), {{"id", id}});
    e.pos = 0;
    e.prePaid = 0;
    e.sumPrice = 49999;
    EXPECT_EQ(Str(send(e, {kCake}), "msg"), QStringLiteral("فاکتور فوق از سیستم حذف شده است!"));
    // Neither refused edit touched the card total of 64999.
    EXPECT_EQ(factor(id, "FC_PosSum").toLongLong(), 64999);
}

// The reader's daily ceiling of 100000 counts every card amount taken that day, both on new orders
// and on edits; reaching it exactly is allowed, one more is refused, cash is not counted, and a
// new day starts from 0.
TEST_F(Orders, TheCardReadersDailyCeiling) {
    const QString refusal = QStringLiteral("سقف تراکنش روزانه دستگاه کارتخوان ملت صندوق به اتمام رسیده است");
    // Goods of price 1: an order of exactly the amount paid.
    Sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_SalePrice,STF_WithoutTax) values (4,'قند',1,1)"));
    // Sugar costs 1, so a line of n sugars totals exactly n, which makes any amount a valid order.
    auto sugar = [](qint64 amount) { return Item{4, double(amount), 1, 0, 0}; };
    // Pays pos by card now with prePaid already paid, for an order worth their sum; factorId 0
    // means a new order.
    auto pay = [&](qint64 factorId, qint64 pos, qint64 prePaid) {
        Head h = head(pos + prePaid);
        h.factorId = factorId;
        h.pos = pos;
        h.prePaid = prePaid;
        return send(h, {sugar(pos + prePaid)});
    };
    // 50000 by card on a new order.
    const auto first = pay(0, 50000, 0);
    ASSERT_EQ(Str(first, "result"), QStringLiteral("1"));
    const qint64 id = Str(first, "factorId").toLongLong();
    // 50000 taken today; adding 20000 to the same order makes 70000 taken, within 100000.
    EXPECT_EQ(Str(pay(id, 20000, 50000), "result"), QStringLiteral("1"));
    // 70000 + 30000 = 100000, exactly at the ceiling, is still accepted.
    EXPECT_EQ(Str(pay(0, 30000, 0), "result"), QStringLiteral("1"));  // exactly at the ceiling
    const auto over = pay(0, 1, 0);
    EXPECT_EQ(Str(over, "msg"), refusal);
    // An edit adding 1 more to a full day is refused just as a new order is, and leaves the factor
    // at 70000.
    EXPECT_EQ(Str(pay(id, 1, 70000), "msg"), refusal);
    EXPECT_EQ(factor(id, "FC_PosSum").toLongLong(), 70000) << "the refused edit changed nothing";
    // Only the two accepted new orders exist; the edit changed an existing factor and the refusals
    // saved nothing.
    EXPECT_EQ(Count(QStringLiteral("Factor")), 2);
    // Cash is not the card reader's business.
    Head cash = head(90000);
    cash.cash = 90000;
    // 90000 in cash on a day already at the ceiling is still saved.
    EXPECT_EQ(Str(send(cash, {sugar(90000)}), "result"), QStringLiteral("1"));
    // The next day starts afresh.
    setNow(now.addDays(1));
    // After the clock moves a day, the full 100000 fits again.
    EXPECT_EQ(Str(pay(0, 100000, 0), "result"), QStringLiteral("1"));
}

TEST_F(Orders, NumbersAndAccounts) {
    // A terminal without receipt numbers answers the factor number.
    settings.VeskTyp = 1;
    // The first order takes number 1, so the second answers 2 for both.
    send(head(19620), {kEspresso});
    const auto r = send(head(19620), {kEspresso});
    EXPECT_EQ(Str(r, "billNo"), QStringLiteral("2"));
    EXPECT_EQ(Str(r, "factorNo"), QStringLiteral("2"));
    EXPECT_EQ(factor(Str(r, "factorId").toLongLong(), "FC_FishNo").toInt(), 0);

    // Lines all with count 0 are no order: nothing is saved.
    const auto empty = send(head(), {{1, 0, 10000, 10, 9}});
    EXPECT_EQ(Str(empty, "result"), QStringLiteral("0"));
    EXPECT_EQ(Str(empty, "msg"), QStringLiteral("سبد سفارش خالی است"));

    // A waiter without a customer account cannot order; one whose "gId" is another's neither.
    Sql(QStringLiteral("update Garsons set custLDR=''"));
    EXPECT_EQ(Str(send(head(19620), {kEspresso}), "msg"), QStringLiteral("حساب تفضیلی مشتری به حساب کاربری شما تخصیص داده نشده است"));
    Sql(QStringLiteral("update Garsons set custLDR='10'"));
    Head other = head(19620);
    // A gId not matching the logged-in waiter is refused, even though the token is valid.
    other.gId = me.id + 1;
    EXPECT_EQ(Str(send(other, {kEspresso}), "msg"), QStringLiteral("گارسون شناسایی نشد"));
    // Only the two orders at the start were saved.
    EXPECT_EQ(Count(QStringLiteral("Factor")), 2);
}

// Bodies that are not orders answer "result" "0" and write nothing.
TEST_F(Orders, MalformedBasketsWriteNothing) {
    // A valid header: one espresso at qty 1 gives 10000 − 1000 + 810 = 9810.
    const std::string good = "{\"gId\":" + std::to_string(me.id) + ",\"sumPrice\":9810}";
    const std::string line = "{\"id\":1,\"qty\":1,\"pprice\":10000,\"dis\":10,\"tax\":9}";
    // Returns the good header and line as a raw array with one value replaced. The value starts
    // after the quoted key and colon (key length + 3 characters) and runs to the next ',' or '}',
    // e.g. qty "1" becomes "-2".
    auto lineWith = [&](const std::string& key, const std::string& value) {
        std::string l = "{\"id\":1,\"qty\":1,\"pprice\":10000,\"dis\":10,\"tax\":9}";
        const auto at = l.find("\"" + key + "\":");
        const auto start = at + key.size() + 3;
        l.replace(start, l.find_first_of(",}", start) - start, value);
        return "[" + good + "," + l + "]";
    };
    // Each body breaks one thing: no JSON, wrong shapes, no lines, strings wrapped twice, a
    // cut-off array, nesting 200000 deep, and values out of range. Negative ids, quoted numbers
    // too large, the qint64 maximum as total, and keys with a space or 65 characters are among
    // them.
    const std::string cases[] = {
        "",
        "not json",
        "{\"a\":1}",
        "[]",
        "[" + good + "]",
        "\"[" + good + "]\"",
        "\"\\\"[" + good + "," + line + "]\\\"\"",  // a string in a string
        "[" + good + "," + line,                    // cut short
        std::string(200000, '[') + std::string(200000, ']'),
        "42",
        "[1,2,3]",
        lineWith("qty", "1e300"),
        lineWith("qty", "-2"),
        lineWith("pprice", "1e30"),
        lineWith("pprice", "\"99999999999999999999999\""),
        lineWith("id", "-1"),
        lineWith("dis", "\"inf\""),
        "[{\"gId\":" + std::to_string(me.id) + ",\"pos\":-5000,\"cash\":5000,\"sumPrice\":0}," + line + "]",
        "[{\"gId\":" + std::to_string(me.id) + ",\"sumPrice\":9223372036854775807}," + line + "]",
        "[{\"gId\":" + std::to_string(me.id) + ",\"sumPrice\":9810,\"orderKey\":\"a b\"}," + line + "]",
        "[{\"gId\":" + std::to_string(me.id) + ",\"sumPrice\":9810,\"orderKey\":\"" + std::string(65, 'k') + "\"}," + line + "]",
    };
    for (const std::string& body : cases) {
        const auto r = Json(sendRaw(body));
        // Even the deeply nested body must get a JSON object back, not a failed or empty answer.
        ASSERT_TRUE(r.IsObject()) << body.substr(0, 80);
        EXPECT_EQ(Str(r, "result"), QStringLiteral("0")) << body.substr(0, 80);
    }
    // The exact text of the empty-basket answer, including its ", " spacing, is compared.
    EXPECT_EQ(sendRaw("[" + good + "]"), "{\"result\":\"0\", \"msg\":\"سبد سفارش خالی است\"}");
    // A wrong value is named, with its line, rather than called an empty basket.
    EXPECT_EQ(Str(Json(sendRaw(lineWith("qty", "-2"))), "msg"), QStringLiteral("مقدار «qty» ردیف 1 سفارش صحیح نمی باشد: -2"));
    // A cash sent as text is still read as a number and refused by name when negative.
    EXPECT_EQ(Str(Json(sendRaw("[{\"gId\":" + std::to_string(me.id) + ",\"cash\":\"-5000\",\"sumPrice\":9810}," + line + "]")), "msg"),
              QStringLiteral("مقدار «cash» سفارش صحیح نمی باشد: -5000"));
    EXPECT_EQ(Count(QStringLiteral("Factor")), 0);
    EXPECT_EQ(Count(QStringLiteral("StuffList")), 0);
    // The same order, well formed, is saved.
    EXPECT_EQ(Str(Json(sendRaw("[" + good + "," + line + "]")), "result"), QStringLiteral("1"));
}

// The server prices the lines itself: a header total that is not the lines' total is refused.
TEST_F(Orders, TheHeaderTotalMustBeTheLinesTotal) {
    struct Case {
        qint64 sum;
        std::vector<Item> items;
        bool saved;
    };
    // Only the exact 69619 passes; being off by one or sending no lines is refused.
    const Case cases[] = {
        {69619, {kEspresso, kCake}, true},  // 2 × 9810 + trunc(1.5 × 33333)
        {0, {kEspresso, kCake}, false},
        {69620, {kEspresso, kCake}, false},
        {490500, {kEspresso}, false},
        {212550, {}, false},  // no lines at all
    };
    for (const Case& c : cases) {
        const auto before = Count(QStringLiteral("Factor"));
        Head h = head(c.sum);
        h.cash = c.sum;
        const auto r = send(h, c.items);
        EXPECT_EQ(Str(r, "result"), QLatin1String(c.saved ? "1" : "0")) << c.sum;
        // A refused case must add no factor, and a saved one exactly one.
        EXPECT_EQ(Count(QStringLiteral("Factor")), before + (c.saved ? 1 : 0)) << c.sum;
    }
}

// A price stored with a fraction is rounded (halves away from zero) both where the phone is shown
// it and where its order is checked, so the order is accepted.
TEST_F(Orders, AFractionalStoredPriceFollowsOneRule) {
    Sql(QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values (700,'گروه',8,-1,-1)"));
    Sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_WithoutTax) values "
                       "(20,'الف',700,1250.5,1),(21,'ب',700,1250.4,1)"));
    // The menu of group 700 as the phone reads it.
    const auto menu = Json(asWaiter(me, "cmd=viewStuff&catId=700"));
    ASSERT_TRUE(menu.IsArray());
    QMap<qint64, qint64> shown;
    // Maps ID to shown price; value() gives 0 for an absent id, so a good missing from the menu
    // fails the checks below.
    for (const auto& g : menu.GetArray()) shown.insert(Str(g, "ID").toLongLong(), Str(g, "SPPrice").toLongLong());
    EXPECT_EQ(shown.value(20), 1251);
    EXPECT_EQ(shown.value(21), 1250);
    Head h = head(1251 + 1250);
    const auto r = send(h, {{20, 1, shown.value(20), 0, 0}, {21, 1, shown.value(21), 0, 0}});
    EXPECT_EQ(Str(r, "result"), QStringLiteral("1")) << Str(r, "list").toStdString();
}

// The answer to an order is lost on the Wi-Fi and the phone sends it again with the same key: one
// factor, one ticket, and the first answer.
TEST_F(Orders, ARepeatedSubmissionKeySavesOnce) {
    Head h = head(19620);
    h.cash = 19620;
    h.orderKey = QStringLiteral("k-7f3a9c");
    // The raw first answer is kept so repeats can be compared to it exactly.
    const std::string first = asWaiter(me, "cmd=sendBasket", AppBody(h, {kEspresso}));
    ASSERT_EQ(Str(Json(first), "result"), QStringLiteral("1")) << first;
    // Meanwhile the menu changed: the repeat still gets the answer of what was saved.
    Sql(QStringLiteral("update Stuff set STF_SalePrice=11000 where ID=1"));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(asWaiter(me, "cmd=sendBasket", AppBody(h, {kEspresso})), first);
    EXPECT_EQ(Count(QStringLiteral("Factor")), 1);
    {
        QMutexLocker l(&hooks.lock);
        EXPECT_EQ(hooks.printed.size(), 1);
    }
    // Another waiter cannot learn or reuse this waiter's key.
    AddWaiter(QStringLiteral("reza"), QStringLiteral("9999"));
    const Login reza = login(QStringLiteral("reza"), QStringLiteral("9999"));
    Head theirs = h;
    theirs.gId = reza.id;
    // reza's order reuses ali's key and gets "0", not ali's answer.
    EXPECT_EQ(Str(Json(asWaiter(reza, "cmd=sendBasket", AppBody(theirs, {kEspresso}))), "result"), QStringLiteral("0"));
    // A new key is a new order.
    Sql(QStringLiteral("update Stuff set STF_SalePrice=10000 where ID=1"));
    h.orderKey = QStringLiteral("k-second");
    EXPECT_EQ(Str(send(h, {kEspresso}), "result"), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("Factor")), 2);
}

// The same, with the connection cut before the answer is read: the phone cannot tell whether it
// was saved; its retry with the same key must not save a second factor.
TEST_F(Orders, DroppedAnswersThenRetriesSaveOnce) {
    Head h = head(19620);
    h.orderKey = QStringLiteral("drop-1");
    const std::string body = AppBody(h, {kEspresso});
    for (int i = 0; i < 5; ++i) {
        // A raw connection that sends the order and closes without reading the answer.
        httplib::Client c("127.0.0.1", server->port());
        // The read timeout is 0 seconds and 1000 microseconds, so the client gives up while the
        // server is still handling the order.
        c.set_read_timeout(0, 1000);  // gives up long before the answer
        httplib::Headers hd{{"Authorization", "Bearer " + me.token.toStdString()}};
        // The request carries the token as a Bearer header and gId in the query, like asWaiter.
        c.Post(("/?cmd=sendBasket&gId=" + std::to_string(me.id)).c_str(), hd, body, "application/json");
    }
    const auto r = Json(asWaiter(me, "cmd=sendBasket", body));
    EXPECT_EQ(Str(r, "result"), QStringLiteral("1"));
    EXPECT_EQ(Count(QStringLiteral("Factor")), 1);
    EXPECT_EQ(One(QStringLiteral("select count(*) from WaiterOrderKeys where orderKey='drop-1'")).toInt(), 1);
}

// Keys older than a week go with the day's first keyed order (not at every order, where the
// delete read every key while holding the writer queue); newer keys stay.
TEST_F(Orders, OldSubmissionKeysGoOnceADay) {
    const QDate day(2025, 3, 1);  // a day no other test orders on
    setNow(QDateTime(day, QTime(12, 0, 0)));
    // Log in again now that the clock is on the new day.
    me = login(QStringLiteral("ali"), QStringLiteral("1234"));
    // Inserts a key row dated created, in the Jalali text form of createdDate.
    auto addKey = [](const char* key, const QDate& created) {
        Sql(QStringLiteral("insert into WaiterOrderKeys(orderKey,garsonId,factorId,answer,createdDate) "
                           "values('%1',1,1,'{}','%2')").arg(QLatin1String(key), JalaliDateText(created)));
    };
    auto has = [](const char* key) {
        return One(QStringLiteral("select count(*) from WaiterOrderKeys where orderKey=:k"), {{"k", QLatin1String(key)}}).toInt() == 1;
    };
    // One key 30 days old and one 2 days old, on either side of a week.
    addKey("old-1", day.addDays(-30));
    addKey("recent-1", day.addDays(-2));
    Head h = head(19620);
    h.orderKey = QStringLiteral("day-1-a");
    ASSERT_EQ(Str(send(h, {kEspresso}), "result"), QStringLiteral("1"));
    EXPECT_FALSE(has("old-1"));
    EXPECT_TRUE(has("recent-1"));
    EXPECT_TRUE(has("day-1-a"));

    // An old key added after the day's first keyed order survives the second order of the same
    // day.
    addKey("old-2", day.addDays(-30));
    h.orderKey = QStringLiteral("day-1-b");
    ASSERT_EQ(Str(send(h, {kEspresso}), "result"), QStringLiteral("1"));
    EXPECT_TRUE(has("old-2"));

    // The next day's first keyed order deletes old-2; recent-1, now 3 days old, and the day's
    // earlier keys stay.
    setNow(QDateTime(day.addDays(1), QTime(9, 0, 0)));
    h = head(19620);
    h.orderKey = QStringLiteral("day-2-a");
    ASSERT_EQ(Str(send(h, {kEspresso}), "result"), QStringLiteral("1"));
    EXPECT_FALSE(has("old-2"));
    EXPECT_TRUE(has("recent-1"));
    EXPECT_TRUE(has("day-1-a"));
}

// The refusal for a key sent with an order other than the one it was saved with.
const QString kKeyReused = QStringLiteral("این سفارش با شناسه ارسال سفارش دیگری رسیده است و ثبت نشد، لطفا مجددا ارسال نمایید");

// A key answers only the order it came with: sent again with other dishes, another header or
// for another factor, it is refused and nothing is saved under it.
TEST_F(Orders, ASubmissionKeyAnswersOnlyTheOrderItCameWith) {
    Head h = head(19620);
    h.orderKey = QStringLiteral("k-lost-1");
    h.tableNo = 4;
    const std::string first = asWaiter(me, "cmd=sendBasket", AppBody(h, {kEspresso}));
    ASSERT_EQ(Str(Json(first), "result"), QStringLiteral("1")) << first;
    const qint64 id = Str(Json(first), "factorId").toLongLong();
    // A second keyed order gives the edit case a real factor to aim at.
    Head other = head(29620);  // another order of the same phone
    other.orderKey = QStringLiteral("k-other");
    const auto second = send(other, {kEspresso, {2, 2, 5000, 0, 0}});
    ASSERT_EQ(Str(second, "result"), QStringLiteral("1"));
    const qint64 otherId = Str(second, "factorId").toLongLong();

    struct Case {
        const char* what;
        Head head;
        std::vector<Item> items;
    };
    Head moreDishes = h;
    moreDishes.sumPrice = 29620;
    Head paid = h;
    paid.cash = 19620;
    Head table = h;
    table.tableNo = 5;
    // The first key on an edit of the second factor, with the one-espresso total 9810.
    Head edit = h;  // the key of a new order, now for an edit of another factor
    edit.factorId = otherId;
    edit.sumPrice = 9810;
    const Case cases[] = {
        {"two dishes more", moreDishes, {kEspresso, {2, 2, 5000, 0, 0}}},
        {"another count", h, {{1, 1, 10000, 10, 9}, {1, 1, 10000, 10, 9}}},
        {"paid now", paid, {kEspresso}},
        {"another table", table, {kEspresso}},
        {"another factor", edit, {{1, 1, 10000, 10, 9}}},
    };
    for (const Case& c : cases) {
        const auto r = send(c.head, c.items);
        EXPECT_EQ(Str(r, "result"), QStringLiteral("0")) << c.what;
        EXPECT_EQ(Str(r, "msg"), kKeyReused) << c.what;
    }
    // Both factors keep their totals, table and lines, and no factor was added.
    EXPECT_EQ(Count(QStringLiteral("Factor")), 2);
    EXPECT_EQ(factor(id, "FC_SumPrice").toLongLong(), 19620);
    EXPECT_EQ(factor(id, "FC_TableNo").toString(), QStringLiteral("4"));
    EXPECT_EQ(factor(otherId, "FC_SumPrice").toLongLong(), 29620) << "the other factor is unchanged";
    EXPECT_EQ(One(QStringLiteral("select count(*) from StuffList where FactorID=:id"), {{"id", otherId}}).toInt(), 2);
    // The identical submission still gets its first answer.
    EXPECT_EQ(asWaiter(me, "cmd=sendBasket", AppBody(h, {kEspresso})), first);
    QMutexLocker l(&hooks.lock);
    // Two orders, two prints; none of the refused sends printed.
    EXPECT_EQ(hooks.printed.size(), 2);
}

// An edit takes what was paid before from the store: a phone that sends the whole amount again
// as paid now, with nothing paid before, is refused instead of the payment counting twice.
TEST_F(Orders, PaidBeforeIsWhatTheStoreHolds) {
    const Item espresso{1, 1, 10000, 10, 9};  // 9810
    Head h = head(9810);
    h.cash = 9810;
    const auto created = send(h, {espresso});
    ASSERT_EQ(Str(created, "result"), QStringLiteral("1"));
    const qint64 id = Str(created, "factorId").toLongLong();
    struct Case {
        const char* what;
        qint64 sum, cash, prePaid;
        std::vector<Item> items;
        bool saved;
        qint64 cashAfter;
    };
    // Case 1: 9810 held plus 9810 now is 19620, not the 9810 total; case 2: the claimed 4905 is
    // ignored and 9810 + 4905 is not the total either.
    const Case cases[] = {
        {"paid again, nothing paid before claimed", 9810, 9810, 0, {espresso}, false, 9810},
        {"paid again, a made-up amount before", 9810, 4905, 4905, {espresso}, false, 9810},
        {"nothing paid now, whatever is claimed", 9810, 0, 0, {espresso}, true, 9810},
        {"one espresso more, paid", 19620, 9810, 0, {kEspresso}, true, 19620},
    };
    for (const Case& c : cases) {
        Head e = head(c.sum);
        e.factorId = id;
        e.cash = c.cash;
        e.prePaid = c.prePaid;
        const auto r = send(e, c.items);
        EXPECT_EQ(Str(r, "result"), QLatin1String(c.saved ? "1" : "0")) << c.what;
        if (!c.saved) EXPECT_EQ(Str(r, "msg"), QStringLiteral("مانده مبلغ سفارش باید صفر و یا مساوی با مبلغ سفارش باشد")) << c.what;
        EXPECT_EQ(factor(id, "FC_NaghdSum").toLongLong(), c.cashAfter) << c.what;
        // The remainder is never negative after any of these sends.
        EXPECT_GE(factor(id, "FC_Mande").toLongLong(), 0) << c.what;
    }
}

// Guests are 1 to 1000 and tables 0 to 9999: what lies outside is refused by its name, and a
// missing guest count is one guest.
TEST_F(Orders, GuestsAndTablesWithinTheirRanges) {
    struct Case {
        qint64 tableNo, guests;
        const char* refusal;  // nullptr: saved
    };
    const Case cases[] = {
        {7, 0, "مقدار «tableCount» سفارش صحیح نمی باشد: 0"},
        {7, 1001, "مقدار «tableCount» سفارش صحیح نمی باشد: 1001"},
        {10000, 2, "مقدار «tableNo» سفارش صحیح نمی باشد: 10000"},
        {0, 1, nullptr},
        {9999, 1000, nullptr},
    };
    // Each refusal must leave the factor count as it was.
    for (const Case& c : cases) {
        Head h = head(19620);
        h.tableNo = c.tableNo;
        h.tableCount = c.guests;
        const auto before = Count(QStringLiteral("Factor"));
        const auto r = send(h, {kEspresso});
        if (c.refusal) {
            EXPECT_EQ(Str(r, "msg"), QString::fromUtf8(c.refusal));
            EXPECT_EQ(Count(QStringLiteral("Factor")), before);
        } else {
            ASSERT_EQ(Str(r, "result"), QStringLiteral("1")) << c.guests;
            EXPECT_EQ(factor(Str(r, "factorId").toLongLong(), "FC_CustCount").toLongLong(), c.guests);
        }
    }
    // Written by hand because AppBody always writes tableCount, so this is the only body without
    // it.
    const std::string noGuests = "[{\"gId\":" + std::to_string(me.id) + ",\"sumPrice\":9810}," +
                                 "{\"id\":1,\"qty\":1,\"pprice\":10000,\"dis\":10,\"tax\":9}]";
    const auto r = Json(sendRaw(noGuests));
    ASSERT_EQ(Str(r, "result"), QStringLiteral("1"));
    EXPECT_EQ(factor(Str(r, "factorId").toLongLong(), "FC_CustCount").toLongLong(), 1);
}

// Goods taken off the menu after an order stay on it: the reopened order shows the line at its
// stored price, marked, and an edit keeps it (up to its stored count) unless the waiter removes it.
TEST_F(Orders, AnEditKeepsTheLinesOfGoodsGoneFromTheMenu) {
    const Item water{2, 2, 5000, 0, 0};
    Head h = head(29620);
    // 19620 for the espresso plus 2 × 5000 for the water.
    const auto created = send(h, {kEspresso, water});
    ASSERT_EQ(Str(created, "result"), QStringLiteral("1"));
    const qint64 id = Str(created, "factorId").toLongLong();
    Sql(QStringLiteral("delete from Stuff where ID=2"));

    const auto shown = Json(asWaiter(me, "cmd=viewFactors&id=" + std::to_string(id)));
    ASSERT_TRUE(shown.IsArray());
    // Three entries, with the good's lines at 1 and 2; the espresso line has no "removed" member,
    // so Str gives "<missing>".
    ASSERT_EQ(shown.Size(), 3u) << "every line of the factor";
    EXPECT_EQ(Str(shown[1], "removed"), QStringLiteral("<missing>"));
    EXPECT_EQ(Str(shown[2], "stuffId"), QStringLiteral("2"));
    EXPECT_EQ(Str(shown[2], "count"), QStringLiteral("2"));
    EXPECT_EQ(Str(shown[2], "price"), QStringLiteral("5000"));
    EXPECT_EQ(Str(shown[2], "removed"), QStringLiteral("1"));

    Head e = head(29620);
    e.factorId = id;
    // The table set here rides on each saved edit and is checked at the end.
    e.tableNo = 9;
    struct Case {
        const char* what;
        qint64 sum;
        std::vector<Item> items;
        const char* result;
        qint64 savedSum;
    };
    // Cases run in order on one factor: more than the stored count or another price is answered
    // "2" like deleted goods, and the last case fails because the previous case dropped the water.
    const Case cases[] = {
        {"more of the gone goods than the factor held", 34620, {kEspresso, {2, 3, 5000, 0, 0}}, "2", 29620},
        {"the gone goods at another price", 31620, {kEspresso, {2, 2, 6000, 0, 0}}, "2", 29620},
        {"kept as it was", 29620, {kEspresso, water}, "1", 29620},
        {"one less", 24620, {kEspresso, {2, 1, 5000, 0, 0}}, "1", 24620},
        {"removed by the waiter", 19620, {kEspresso}, "1", 19620},
        {"once removed, it is gone", 24620, {kEspresso, {2, 1, 5000, 0, 0}}, "2", 19620},
    };
    for (const Case& c : cases) {
        e.sumPrice = c.sum;
        const auto r = send(e, c.items);
        EXPECT_EQ(Str(r, "result"), QLatin1String(c.result)) << c.what << " " << Str(r, "msg").toStdString();
        EXPECT_EQ(factor(id, "FC_SumPrice").toLongLong(), c.savedSum) << c.what;
        // On a saved edit the lines' SumPriceAfterTax must add up to the factor total.
        if (QLatin1String(c.result) == QLatin1String("1"))
            EXPECT_EQ(One(QStringLiteral("select sum(SumPriceAfterTax) from StuffList where FactorID=:id"), {{"id", id}}).toLongLong(),
                      c.savedSum) << c.what;
    }
    EXPECT_EQ(factor(id, "FC_TableNo").toString(), QStringLiteral("9"));
}

// A waiter reads and edits only the waiter channel's orders of that waiter.
TEST_F(Orders, AWaiterReachesOnlyOwnWaiterOrders) {
    Head mine = head(19620);
    const auto created = send(mine, {kEspresso});
    ASSERT_EQ(Str(created, "result"), QStringLiteral("1"));
    const qint64 own = Str(created, "factorId").toLongLong();
    const qint64 other = AddWaiter(QStringLiteral("reza"), QStringLiteral("9999"));
    // 900 is reza's waiter order, 901 has no waiter and 902 is ali's but with factorSaveTyp 0, so
    // each fails a different one of the two conditions.
    Sql(QStringLiteral("insert into Factor(ID,FC_GarsonID,factorSaveTyp,updStatus,FC_SumPrice,FC_NaghdSum) values "
                       "(900,:o,2,1,5000,5000),(901,0,0,1,7000,7000),(902,:me,0,1,7000,7000)"),
        {{"o", other}, {"me", me.id}});
    Sql(QStringLiteral("insert into StuffList(FactorID,StuffID,FinalCount,UnitPrice) values (900,2,1,5000),(901,2,1,5000),(902,2,1,5000)"));
    const std::string gone = "{\"result\":\"0\", \"msg\":\"فاکتور فوق از سیستم حذف شده است!\"}";
    EXPECT_TRUE(Json(asWaiter(me, "cmd=viewFactors&id=" + std::to_string(own))).IsArray());
    for (const qint64 id : {900, 901, 902}) {
        EXPECT_EQ(asWaiter(me, "cmd=viewFactors&id=" + std::to_string(id)), gone) << id;
        Head e = head(19620);
        e.factorId = id;
        EXPECT_EQ(Str(send(e, {kEspresso}), "msg"), QStringLiteral("فاکتور فوق از سیستم حذف شده است!")) << id;
        // Sums and line counts are as inserted, so the refused edits wrote nothing.
        EXPECT_EQ(factor(id, "FC_SumPrice").toLongLong(), id == 900 ? 5000 : 7000) << "unchanged";
        EXPECT_EQ(One(QStringLiteral("select count(*) from StuffList where FactorID=:id"), {{"id", id}}).toInt(), 1);
    }
}

// The card reader gets only an amount above 0 and within the order the phone holds.
TEST_F(Orders, CardReaderAmountsAreWithinTheOrder) {
    const std::string order = AppBody(head(19620), {kEspresso});
    const std::string bad = "{\"result\":\"0\", \"msg\":\"مبلغ ارسالی صحیح نمی باشد\"}";
    const std::string ok = "{\"result\":\"1\", \"posBackNo\":\"\"}";
    struct Case {
        std::string price, body, answer;
    };
    const Case cases[] = {
        {"12000", order, ok},
        {"19620", order, ok},
        {"19621", order, bad},
        {"-5000", order, bad},
        {"0", order, bad},
        {"99999999999999999999", order, bad},
        {"abc", order, bad},
        {"1000", "\"[]\"", bad},  // no order
        {"1000", AppBody(head(9999), {{1, 1, 9999, 10, 9}}), bad},  // an order of changed goods
    };
    for (const Case& c : cases) EXPECT_EQ(asWaiter(me, "cmd=sendPriceToPosDevice&price=" + c.price, c.body), c.answer) << c.price;
    QMutexLocker l(&hooks.lock);
    // Only the two accepted amounts reached the reader, each with reader id 9.
    EXPECT_EQ(hooks.prices, (QList<QPair<qint64, qint64>>{{9, 12000}, {9, 19620}}));
}

// Money steps truncate: 33333 × 1.5 = 49999.5 gives 49999, 10000 × 0.3 gives exactly 3000, 999 ×
// 0.001 = 0.999 gives 0.
TEST(WaiterMoney, TruncatedOnExactDecimals) {
    struct Case {
        qint64 price;
        double count;
        qint64 gross;
    };
    const Case cases[] = {{33333, 1.5, 49999}, {10000, 0.3, 3000}, {999, 0.001, 0}, {7, 3, 21}};
    for (const Case& c : cases) EXPECT_EQ(TruncGross(c.price, CountMilli(c.count)), c.gross) << c.price << " x " << c.count;
    // 29167 × 9% = 2625.03 gives 2625, and 33333 × 12.5% = 4166.625 gives 4166.
    EXPECT_EQ(TruncPercentOf(29167, PercentMicro(9)), 2625);
    EXPECT_EQ(TruncPercentOf(33333, PercentMicro(12.5)), 4166);
}

}  // namespace
