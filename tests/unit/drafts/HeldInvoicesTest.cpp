// Held invoices put aside and taken up again, and the web draft taken over by the desk.
#include "DraftsFixture.h"
#include "desk/HeldInvoices.h"
#include "desk/WorkingLines.h"
#include "store/Database.h"
#include "support/TempDb.h"
#include "webshell/WebDrafts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::desk;

namespace {

using test::one;
using test::run;

// Each test gets a fresh temporary store, a sink and a desk context for terminal TERMINAL-A, user
// 7 and 9 % tax. The date and time are fixed, so the held header's date and time can be compared
// exactly.
class HeldTest : public ::testing::Test {
protected:
    test::TempDb tmp;
    test::RecordingSink sink;
    DeskContext ctx;

    void SetUp() override {
        // The context uses this thread's connection to the same store that run() and addLine()
        // write to. So the working lines and the goods set up here are the ones the desk functions
        // read.
        ctx.db = Db();
        ctx.tempId = QStringLiteral("TERMINAL-A");
        ctx.userId = 7;
        ctx.taxPercent = 9;
        // The lambdas return constants. The saved header must then carry 1403/01/15 and 10:20:30,
        // and resumed lines must carry 1403/01/15 as their DateCreated.
        ctx.today = [] { return QStringLiteral("1403/01/15"); };
        ctx.now = [] { return QStringLiteral("10:20:30"); };
        // Goods 1 has a second price of 1100 and a buy price of 600, which come back on resume.
        // Goods 3 and 4 cost 1005 and 1015, so a 10 % web discount on them lands on 100.5 and
        // 101.5, the rounding cases.
        run(QStringLiteral("insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_SalePrice2,STF_BuyPrice,STF_PerCost) "
                           "values (1,'A1','نوشابه',1000,1100,600,2.5),(2,'B2','کیک',10000,0,5000,0),"
                           "(3,'C3','چای',1005,0,0,0),(4,'D4','قهوه',1015,0,0,0)"));
        // Customer 5's full code 103010005 is the account code that boxes() sends. It is also the
        // customer id in the web draft, so reading back a held invoice or web draft resolves to
        // customer key 5.
        run(QStringLiteral("insert into Customers(ID,DTD_Name,DTD_FullCode,mobile) values(5,'مشتری پنج','103010005','0912')"));
    }

    // Writes a working line straight into StuffListTemp under a terminal id, TERMINAL-A by default
    // as in ctx. A line under another id must be left out by the desk. Its code and name are
    // written as 'c' and 'n', its sum as 0, and it is dated a day before ctx's date. The tests use
    // this to see which values a hold keeps and which a resume reads again from Stuff.
    void addLine(qint64 stuffId, double count, qint64 boxes, qint64 inBox, qint64 price, qint64 dis, qint64 tax,
                 const QString& tempId = QStringLiteral("TERMINAL-A")) {
        Exec(Db(), QStringLiteral("insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCode,"
                                  "StuffName,StuffCount,StuffBox,countInBox,StuffPrice,DisPrice,TaxPrice,StuffPriceSum,"
                                  "StuffDes,StuffUnit,TotalUnit,tempId) values('1403/01/14','09:00:00',7,:id,'c','n',:c,:b,"
                                  ":ib,:p,:d,:t,0,'بدون یخ','عدد','جعبه',:g)"),
             {{"id", stuffId}, {"c", count}, {"b", boxes}, {"ib", inBox}, {"p", price}, {"d", dis}, {"t", tax},
              {"g", tempId}});
    }

    // The sale input for customer 5 comes with padded description spaces that a hold trims. It has
    // 500 of line discounts plus a 1000 invoice discount and 90 of tax. Card 3000 and cash 10590
    // add up to 13590, and the caller chooses the payable amount.
    sales::DeskSaleInput boxes(qint64 payable) {
        sales::DeskSaleInput in;
        in.accGrp = 1;
        in.ldr = QStringLiteral("103");
        in.dpt = QStringLiteral("01");
        in.dtd = QStringLiteral("0005");
        in.accCode = QStringLiteral("103010005");
        in.customerText = QStringLiteral("مشتری پنج");
        in.description = QStringLiteral("  بیرون بر  ");
        in.mobile = QStringLiteral("09121234567");
        in.address = QStringLiteral("کوچه دو");
        in.buyerName = QStringLiteral("رضا");
        in.lineDiscountTotal = 500;
        in.invoiceDiscount = 1000;
        in.taxTotal = 90;
        in.payable = payable;
        in.posPrice = 3000;
        in.cashPrice = 10590;
        in.posId = 2;
        return in;
    }
};

TEST_F(HeldTest, AHoldStoresHeaderAndLinesWithTheHeldArithmetic) {
    // Goods 1 line: 2 parts + 1 box × 12 = 14 units. 14 × 1000 = 14000, minus 500 is 13500, plus
    // 90 tax is 13590.
    addLine(1, 2, 1, 12, 1000, 500, 90);  // 2 parts + 1 box of 12
    // 0.5 × 10000 gives a line sum of 5000, so payable is 13590 + 5000 = 18590.
    addLine(2, 0.5, 0, 0, 10000, 0, 0);
    addLine(1, 9, 0, 0, 1000, 0, 0, QStringLiteral("TERMINAL-B"));  // another terminal's line
    // The third argument ends up as the lines' StoreID (2). A positive return is the new
    // Factor_Draft id.
    const qint64 id = SaveFactor_Draft(ctx, boxes(13590 + 5000), QStringLiteral("2"));
    ASSERT_GT(id, 0);

    QSqlQuery h = Exec(Db(), QStringLiteral("select FC_DateCreated,FC_TimeCreated,FC_UserCreated,FC_FactorType,FC_AccCode,"
                                            "FC_Des,FC_PosSum,FC_NaghdSum,FC_SumPriceTax,FC_SumPriceDis,FC_SumPrice,"
                                            "FC_SumPriceDisRow,FC_SumPriceDisFactor,FC_Mobile,FC_Addr,FC_NameFamily,"
                                            "posId,factorCust,FC_FishNo,updStatus from Factor_Draft where ID=:id"),
                       {{"id", id}});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString(), QStringLiteral("1403/01/15"));
    EXPECT_EQ(h.value(1).toString(), QStringLiteral("10:20:30"));
    EXPECT_EQ(h.value(2).toInt(), 7);
    EXPECT_EQ(h.value(3).toInt(), 1);
    EXPECT_EQ(h.value(4).toString(), QStringLiteral("103010005"));
    EXPECT_EQ(h.value(5).toString(), QStringLiteral("بیرون بر"));
    EXPECT_EQ(h.value(6).toLongLong(), 3000);
    EXPECT_EQ(h.value(7).toLongLong(), 10590);
    EXPECT_EQ(h.value(8).toLongLong(), 90);
    // 1500 is the 500 of line discounts plus the 1000 invoice discount.
    EXPECT_EQ(h.value(9).toLongLong(), 1500);
    EXPECT_EQ(h.value(10).toLongLong(), 18590);
    EXPECT_EQ(h.value(11).toLongLong(), 500);
    EXPECT_EQ(h.value(12).toLongLong(), 1000);
    EXPECT_EQ(h.value(13).toString(), QStringLiteral("09121234567"));
    EXPECT_EQ(h.value(14).toString(), QStringLiteral("کوچه دو"));
    EXPECT_EQ(h.value(15).toString(), QStringLiteral("رضا"));
    EXPECT_EQ(h.value(16).toLongLong(), 2);
    EXPECT_EQ(h.value(17).toString(), QStringLiteral("مشتری پنج"));
    EXPECT_EQ(h.value(18).toLongLong(), 0);
    EXPECT_EQ(h.value(19).toInt(), 0);

    // Only two lines are held, because the TERMINAL-B line is not this desk's.
    EXPECT_EQ(one(QStringLiteral("select count(*) from StuffList_Draft where FactorID=%1").arg(id)).toLongLong(), 2);
    QSqlQuery l = Exec(Db(), QStringLiteral("select FinalCount,SumPriceBeforeDis,SumPrice,SumPriceAfterStore,"
                                            "SumPriceAfterTax,RialDiscount,DiscountPrice,KolNo,CountNo,countInBox,StoreID,"
                                            "DateStr,TimeStr,UserID,Des,StuffUnit,TotalUnit from StuffList_Draft "
                                            "where StuffID=1"));
    ASSERT_TRUE(l.next());
    // FinalCount 14 comes from CountNo 2 + KolNo 1 × countInBox 12.
    EXPECT_DOUBLE_EQ(l.value(0).toDouble(), 14.0);
    EXPECT_EQ(l.value(1).toLongLong(), 14000);
    EXPECT_EQ(l.value(2).toLongLong(), 13500);
    EXPECT_EQ(l.value(3).toLongLong(), 13500);
    EXPECT_EQ(l.value(4).toLongLong(), 13590);
    EXPECT_EQ(l.value(5).toLongLong(), 500);
    EXPECT_EQ(l.value(6).toLongLong(), 500);
    EXPECT_DOUBLE_EQ(l.value(7).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(l.value(8).toDouble(), 2.0);
    EXPECT_EQ(l.value(9).toLongLong(), 12);
    EXPECT_EQ(l.value(10).toLongLong(), 2);
    // The held line keeps its own creation date and time from the working line, not the hold's
    // date.
    EXPECT_EQ(l.value(11).toString(), QStringLiteral("1403/01/14"));
    EXPECT_EQ(l.value(12).toString(), QStringLiteral("09:00:00"));
    EXPECT_EQ(l.value(13).toLongLong(), 7);
    EXPECT_EQ(l.value(14).toString(), QStringLiteral("بدون یخ"));
    EXPECT_EQ(l.value(15).toString(), QStringLiteral("عدد"));
    EXPECT_EQ(l.value(16).toString(), QStringLiteral("جعبه"));
    EXPECT_EQ(one(QStringLiteral("select SumPrice from StuffList_Draft where StuffID=2")).toLongLong(), 5000);
}

// The trigger aborts only the second line's insert. The header and the first line must be rolled
// back too, so the hold is one transaction. The function returns 0 and writes a line to log.txt in
// the store's folder.
TEST_F(HeldTest, AFailingHoldWritesNothingAndLogs) {
    addLine(1, 1, 0, 0, 1000, 0, 0);
    addLine(2, 1, 0, 0, 10000, 0, 0);
    run(QStringLiteral("create trigger stop_second before insert on StuffList_Draft when new.StuffID = 2 "
                       "begin select raise(abort, 'disk full'); end"));
    EXPECT_EQ(SaveFactor_Draft(ctx, boxes(11000), QStringLiteral("2")), 0);
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor_Draft")).toLongLong(), 0);
    EXPECT_EQ(one(QStringLiteral("select count(*) from StuffList_Draft")).toLongLong(), 0);
    QFile log(tmp.dir() + QStringLiteral("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("MainFrm SaveFactor_Draft> "));
}

TEST_F(HeldTest, TheMenuListsHeldInvoicesByIdWithLabelAndTick) {
    // The amount is grouped in thousands, and the unit passed in is written after it.
    EXPECT_EQ(HeldInvoiceLabel(12, 1250000, QStringLiteral("ریال")), QStringLiteral("فاکتور موقت 12 (1,250,000 ریال)"));
    // With no held invoices, the menu has a single entry with id 0 and the no-held label.
    const auto empty = HeldInvoiceMenu(Db(), 0, QStringLiteral("ریال"));
    ASSERT_EQ(empty.size(), 1);
    EXPECT_EQ(empty[0].id, 0);
    EXPECT_EQ(empty[0].label, held::NoHeldInvoices());

    run(QStringLiteral("insert into Factor_Draft(ID,FC_SumPrice) values(12,1250000),(3,4500)"));
    const auto closed = HeldInvoiceMenu(Db(), 0, QStringLiteral("ریال"));
    // Entries are sorted by id (3 before 12), and without an open invoice none is ticked.
    ASSERT_EQ(closed.size(), 2);
    EXPECT_EQ(closed[0].id, 3);
    EXPECT_EQ(closed[1].label, QStringLiteral("فاکتور موقت 12 (1,250,000 ریال)"));
    EXPECT_FALSE(closed[0].ticked || closed[1].ticked);
    // Only the entry whose id equals the open id (12) is ticked. Each call uses its own unit, here
    // تومان.
    const auto open = HeldInvoiceMenu(Db(), 12, QStringLiteral("تومان"));
    EXPECT_FALSE(open[0].ticked);
    EXPECT_TRUE(open[1].ticked);
    EXPECT_EQ(open[0].label, QStringLiteral("فاکتور موقت 3 (4,500 تومان)"));
}

TEST_F(HeldTest, ResumeGivesBackHeaderAndLinesAndDeleteRemovesBoth) {
    addLine(1, 2, 1, 12, 1000, 500, 90);
    addLine(2, 1, 0, 0, 10000, 0, 0);
    sales::DeskSaleInput in = boxes(23590);
    // The padded table number comes back trimmed as "7". Send type 3 is read back as index 2.
    in.tableNo = QStringLiteral(" 7 ");
    in.custCount = 4;
    in.sendType = 3;
    const qint64 id = SaveFactor_Draft(ctx, in, QStringLiteral("2"));
    ASSERT_GT(id, 0);
    // The working lines are emptied and a new line is started. The resume must replace that line,
    // since only the two held lines remain afterwards.
    ClearWorkingLines(ctx);
    addLine(3, 1, 0, 0, 1005, 0, 0);  // the cashier began another invoice meanwhile

    const auto h = ReadHeldInvoice(Db(), id);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->custId, 5);
    EXPECT_EQ(h->description, QStringLiteral("بیرون بر"));
    EXPECT_EQ(h->mobile, QStringLiteral("09121234567"));
    EXPECT_EQ(h->posPrice, 3000);
    EXPECT_EQ(h->cashPrice, 10590);
    EXPECT_EQ(h->posId, 2);
    EXPECT_EQ(h->invoiceDiscount, 1000);
    // A restaurant's held table comes back to its table.
    EXPECT_EQ(h->tableNo, QStringLiteral("7"));
    EXPECT_EQ(h->guestCount, 4);
    EXPECT_EQ(h->sendTypeIndex, 2);
    ASSERT_TRUE(ResumeHeldLines(ctx, id));
    const auto lines = ReadLines(ctx);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].StuffID, 1);
    // Code and name come from Stuff (A1, نوشابه), not the 'c' and 'n' stored on the working line.
    // The second price 1100 and buy price 600 also come from the goods. DateCreated is the
    // context's date.
    EXPECT_EQ(lines[0].StuffCode, QStringLiteral("A1"));
    EXPECT_EQ(lines[0].StuffName, QStringLiteral("نوشابه"));
    EXPECT_DOUBLE_EQ(lines[0].StuffCount, 2.0);
    EXPECT_EQ(lines[0].StuffBox, 1);
    EXPECT_EQ(lines[0].countInBox, 12);
    EXPECT_EQ(lines[0].StuffPriceSum, 13590);
    EXPECT_EQ(lines[0].StuffPrice2, 1100);
    EXPECT_EQ(lines[0].DisPrice, 500);
    EXPECT_EQ(lines[0].TaxPrice, 90);
    EXPECT_EQ(lines[0].STF_BuyPrice, 600);
    EXPECT_EQ(lines[0].DateCreated, QStringLiteral("1403/01/15"));
    EXPECT_EQ(lines[0].StuffDes, QStringLiteral("بدون یخ"));
    EXPECT_EQ(CalcList(ctx).DeskTotal, 13590 + 10000);
    // The held invoice stays while it is open.
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor_Draft")).toLongLong(), 1);

    // Deleting removes the header and its lines together.
    DeleteHeldInvoice(Db(), id);
    EXPECT_EQ(one(QStringLiteral("select count(*) from Factor_Draft")).toLongLong(), 0);
    EXPECT_EQ(one(QStringLiteral("select count(*) from StuffList_Draft")).toLongLong(), 0);
}

// Its customer gone from the customers, a held invoice is still read (and so resumed and
// deleted), without a customer; only a held invoice that is gone is not.
TEST_F(HeldTest, AHeldInvoiceOfAnUnknownCustomerIsReadWithoutIt) {
    // Account code 999 matches no customer. The invoice is still read, with custId −1, while id 9,
    // which does not exist, gives no value.
    run(QStringLiteral("insert into Factor_Draft(ID,FC_AccCode,FC_Addr) values(8,'999','کوچه دوم')"));
    const auto h = ReadHeldInvoice(Db(), 8);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->custId, -1);
    EXPECT_EQ(h->address, QStringLiteral("کوچه دوم"));
    EXPECT_FALSE(ReadHeldInvoice(Db(), 9).has_value());
}

TEST_F(HeldTest, AFailedResumeLeavesTheWorkingLinesAsTheyWere) {
    addLine(1, 1, 0, 0, 1000, 0, 0);
    addLine(2, 1, 0, 0, 10000, 0, 0);
    const qint64 id = SaveFactor_Draft(ctx, boxes(11000), QStringLiteral("2"));
    ClearWorkingLines(ctx);
    addLine(3, 4, 0, 0, 1005, 0, 0);
    // This trigger fails the insert of the held cake line during the resume. The resume returns
    // false, and the working lines still hold only the tea line (goods 3), so the replace happens
    // all or nothing.
    run(QStringLiteral("create trigger stop_cake before insert on StuffListTemp when new.StuffID = 2 "
                       "begin select raise(abort, 'disk full'); end"));
    EXPECT_FALSE(ResumeHeldLines(ctx, id));
    const auto lines = ReadLines(ctx);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].StuffID, 3);
}

QJsonObject webItem(const QString& id, const QString& qty, const QString& price, const QString& dis, const QString& tax) {
    return test::draftItem(id, qty, price, dis, tax);
}

// Changes the fixture's draft so that each header field read back differs from its default.
// SaveDraftInvoice returns an empty string on success.
void storeWebDraft(const QJsonArray& items) {
    QJsonObject d = test::webDraft(items);
    d["addr"] = QStringLiteral("میدان");
    d["bill"] = QStringLiteral("41");
    d["table"] = QStringLiteral("6");
    d["custcount"] = QStringLiteral("3");
    d["sendtyp"] = QStringLiteral("3");
    QJsonObject c = d["customer"].toObject();
    c["mobile"] = QStringLiteral("0912");
    d["customer"] = c;
    ASSERT_EQ(webshell::SaveDraftInvoice(d, Db()), QString());
}

TEST_F(HeldTest, TheWebDraftBecomesTheWorkingLinesWithOneRounding) {
    // Before any draft has been saved, LoadWebDraft has no value to return.
    EXPECT_FALSE(LoadWebDraft(ctx).has_value());  // the empty slot of a new store: the desk stays as it is
    // Four items: cake ×2 at 15 % off and 9 % tax, tea and coffee at 10 % off, and goods 1, which
    // is deleted next.
    storeWebDraft({webItem("2", "2", "10000", "15", "9"), webItem("3", "1", "1005", "10", "0"),
                   webItem("4", "1", "1015", "10", "0"), webItem("1", "1", "1000", "0", "0")});
    run(QStringLiteral("delete from Stuff where ID=1"));  // unknown here now: skipped
    // The earlier cake line with count 9 is replaced. The first line read back has the draft's
    // count of 2, so its discount is 3000, not 9 × 1500.
    addLine(2, 9, 0, 0, 10000, 0, 0);  // what the desk held before

    const auto h = LoadWebDraft(ctx);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->address, QStringLiteral("میدان"));
    EXPECT_EQ(h->tableNo, QStringLiteral("6"));
    // The guest count stays text, and send type 3 becomes index 2. The buyer name is the draft
    // customer's name, not namefamily.
    EXPECT_EQ(h->guestCount, QStringLiteral("3"));
    EXPECT_EQ(h->receiptNo, QStringLiteral("41"));
    EXPECT_EQ(h->mobile, QStringLiteral("0912"));
    EXPECT_EQ(h->buyerName, QStringLiteral("مشتری پنج"));
    EXPECT_EQ(h->sendTypeIndex, 2);
    EXPECT_EQ(h->customerKey, 5);

    const auto lines = ReadLines(ctx);
    ASSERT_EQ(lines.size(), 3);
    // 10000 × 2 with 15 % off and 9 % tax: unit discount 1500, discount 3000, unit tax 765,
    // tax 1530, line sum 20000 + 1530 − 3000.
    EXPECT_EQ(lines[0].DisPrice, 3000);
    // The unit tax of 765 is 9 % of the discounted unit price 10000 − 1500 = 8500. Times 2 gives
    // 1530.
    EXPECT_EQ(lines[0].TaxPrice, 1530);
    EXPECT_EQ(lines[0].StuffPriceSum, 18530);
    EXPECT_EQ(lines[0].StuffName, QStringLiteral("کیک"));
    EXPECT_EQ(lines[0].StuffDes, QStringLiteral("یادداشت"));
    // Halves away from zero whatever happened before: 100.5 → 101, 101.5 → 102.
    EXPECT_EQ(lines[1].DisPrice, 101);
    EXPECT_EQ(lines[2].DisPrice, 102);
    // The draft waits in its slot until the desk saves it.
    EXPECT_TRUE(desk::WebDraftPending(Db()));
}

}  // namespace
