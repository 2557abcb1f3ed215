/*
 * Tests the desk sale writer against a temporary database. The fixture seeds three items with
 * known stock and a fixed device identity. Working lines go into StuffListTemp under the device
 * GUID, and saveFactorDB, SaveFactor or WriteFactor then turn them into a factor. Each case checks
 * the outcome by reading Factor, StuffList, Stuff and Settings back through Db(). The cases cover
 * receipt numbering across the working day, saved line amounts and stock moves, edits, the card
 * reader's daily ceiling, rollback on failure, receipt-number proposals, concurrent saves and the
 * desk's messages.
 */
#include "common/ErrorLog.h"
#include "sales/DeskSale.h"
#include "sales/FactorWriter.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "store/Paths.h"
#include "support/QueryPlan.h"
#include "support/TempDb.h"

#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <thread>

using namespace tolka;
using namespace tolka::sales;

namespace {

// Used both as identity.deviceGuid and as the tempId of working lines; one test expects it to
// reappear as the factor's GUID.
const QString kGuid = QStringLiteral("11111111-2222-3333-4444-555555555555");

// Each statement runs in its own committed write transaction, so reads through Db() that follow
// see it.
void run(const QString& sql) {
    WriteTransaction tx;
    Exec(tx.db(), sql);
    tx.commit();
}

class SalesTest : public ::testing::Test {
protected:
    // Stock starts at 100 for item 12, 50 for item 40 and 10 for item 7; every stock expectation
    // below counts from these.
    void SetUp() override {
        run(QStringLiteral("insert into Stuff(ID, STF_Name, STF_SalePrice, STF_Remain) values "
                           "(12, 'چای', 1250, 100), (40, 'کیک', 30000, 50), (7, 'آب', 5000, 10)"));
        identity.userId = 3;
        identity.fundId = 4;
        identity.storeId = QStringLiteral("2");
        identity.deviceGuid = kGuid;
    }
    // The final count is count plus boxes × inBox; the tempId ties the line to
    // identity.deviceGuid.
    void addLine(qint64 stuffId, double count, qint64 price, qint64 dis = 0, qint64 tax = 0, int boxes = 0,
                 int inBox = 0) {
        WriteTransaction tx;
        Exec(tx.db(),
             QStringLiteral("insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCount,StuffBox,"
                            "countInBox,StuffPrice,DisPrice,TaxPrice,tempId,StuffUnit) values('1403/05/10','10:00:00',3,"
                            ":id,:c,:b,:ib,:p,:d,:t,:g,'عدد')"),
             {{"id", stuffId}, {"c", count}, {"b", boxes}, {"ib", inBox}, {"p", price}, {"d", dis}, {"t", tax},
              {"g", kGuid}});
        tx.commit();
    }
    // Cash pays the whole payable amount and no card reader is set.
    DeskSaleInput sale(qint64 payable = 10000) {
        DeskSaleInput in;
        in.accGrp = 1;
        in.ldr = QStringLiteral("1");
        in.accCode = QStringLiteral("100200300");
        in.customerText = QStringLiteral("مشتری نقدی");
        in.payable = payable;
        in.cashPrice = payable;
        return in;
    }
    test::TempDb db;
    DeskIdentity identity;
};

}  // namespace

// End of the working day at mark 12 (06:00), last receipt 57 issued for today's working day.
TEST_F(SalesTest, ReceiptNumbersFollowTheWorkingDay) {
    // At 05:59:59 the sale still belongs to working day 05/10, so it gets 58 and fishDate stays.
    // At 06:00:01 day 05/11 begins, giving 1, then 2 at 13:00.
    run(QStringLiteral("update Settings set timeWork=12, fishNo=57, fishDate='1403/05/10'"));
    struct Step { const char* time; qint64 expected; const char* fishDateAfter; };
    const Step steps[] = {{"05:59:59", 58, "1403/05/10"}, {"06:00:01", 1, "1403/05/11"}, {"13:00:00", 2, "1403/05/11"}};
    for (const Step& s : steps) {
        WriteTransaction tx;
        // Each step commits before fishDate is read back.
        EXPECT_EQ(TakeNextFishNo(tx.db(), {QStringLiteral("1403/05/10"), QLatin1String(s.time)}), s.expected) << s.time;
        tx.commit();
        EXPECT_EQ(OneValue(Db(), QStringLiteral("select fishDate from Settings")).toString(), QLatin1String(s.fishDateAfter));
    }
    // Past midnight but before 06:00 the numbers go on; after 06:00 they restart.
    WriteTransaction tx;
    // Dated 05/11, 01:00 is still before the 06:00 mark and continues with 3. 06:30 passes the
    // mark again, so the count restarts at 1.
    EXPECT_EQ(TakeNextFishNo(tx.db(), {QStringLiteral("1403/05/11"), QStringLiteral("01:00:00")}), 3);
    EXPECT_EQ(TakeNextFishNo(tx.db(), {QStringLiteral("1403/05/11"), QStringLiteral("06:30:00")}), 1);
    tx.commit();
}

TEST_F(SalesTest, MidnightEndRestartsWithTheFirstSaleOfTheDay) {
    // With timeWork=0 the working day ends at midnight: 23:59 on 05/09 continues to 81, and the
    // first sale after midnight on 05/10 gets 1.
    run(QStringLiteral("update Settings set timeWork=0, fishNo=80, fishDate='1403/05/10'"));
    WriteTransaction tx;
    EXPECT_EQ(TakeNextFishNo(tx.db(), {QStringLiteral("1403/05/09"), QStringLiteral("23:59:00")}), 81);
    EXPECT_EQ(TakeNextFishNo(tx.db(), {QStringLiteral("1403/05/10"), QStringLiteral("00:00:05")}), 1);
    EXPECT_EQ(TakeNextFishNo(tx.db(), {QStringLiteral("1403/05/10"), QStringLiteral("00:10:00")}), 2);
    tx.commit();
}

TEST_F(SalesTest, NewDeskFactorWithLinesStockAndNumbers) {
    // Item 12: 3 × 1250 + 338 tax = 4088. Item 40: 30000 − 1000 + 2610 = 31610. Item 7: 2 boxes of
    // 6 = 12 × 5000 = 60000.
    addLine(12, 3, 1250, 0, 338);
    addLine(40, 1, 30000, 1000, 2610);
    addLine(7, 0, 5000, 0, 0, 2, 6);  // 2 boxes of 6
    DeskSaleInput in = sale(4088 + 31610 + 60000);
    // Stored as TaxVal only on lines with a tax amount: 9 for items 12 and 40, and 0 for item 7.
    in.tax = 9;
    SavedFactor saved;
    const qint64 shown = saveFactorDB(in, identity, {QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")}, &saved);
    EXPECT_EQ(shown, 1);  // first receipt of the day
    EXPECT_EQ(saved.factorNo, 1);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select FC_FactorNo from Factor")).toInt(), 1);
    // IDs in the order the lines were added, with a comma on both ends.
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select FC_StuffList from Factor")).toString(), QStringLiteral(",12,40,7,"));
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select updStatus from Factor")).toInt(), 1);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select GUID from Factor")).toString(), kGuid);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select FC_IsLiq from Factor")).toInt(), 1);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from StuffList where FactorID=%1").arg(saved.id)).toInt(), 3);
    // Item 7 goes from 10 to −2, so stock may go negative; item 12 goes from 100 to 97.
    EXPECT_DOUBLE_EQ(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff where ID=7")).toDouble(), -2);
    EXPECT_DOUBLE_EQ(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff where ID=12")).toDouble(), 97);
    // Line amounts: sums truncated, the tax percent only on taxed lines.
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select SumPriceAfterTax from StuffList where StuffID=40")).toLongLong(), 31610);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select FinalCount from StuffList where StuffID=7")).toDouble(), 12);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select TaxVal from StuffList where StuffID=7")).toDouble(), 0);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select TaxVal from StuffList where StuffID=12")).toDouble(), 9);
}

TEST_F(SalesTest, TerminalWithoutReceiptsReportsTheFactorNumber) {
    // With veskTyp 1 the number is the largest type-1 factor number plus one (41 + 1 = 42). The
    // type-2 row with 900 is ignored, and no receipt number is taken.
    identity.veskTyp = 1;
    run(QStringLiteral("insert into Factor(FC_FactorType, FC_FactorNo) values (1, 41), (2, 900)"));
    addLine(12, 1, 1250);
    SavedFactor saved;
    EXPECT_EQ(saveFactorDB(sale(), identity, SaleClock::Now(), &saved), 42);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select FC_FishNo from Factor where ID=%1").arg(saved.id)).toInt(), 0);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select fishNo from Settings")).toInt(), 0);
}

TEST_F(SalesTest, EditingKeepsNumbersAndMovesStockBackAndForth) {
    addLine(12, 3, 1250);
    SavedFactor first;
    ASSERT_GT(saveFactorDB(sale(), identity, SaleClock::Now(), &first), 0);
    // The working lines are swapped for two of item 40 before the same factor id is saved again.
    run(QStringLiteral("delete from StuffListTemp"));
    addLine(40, 2, 30000);
    DeskSaleInput in = sale(60000);
    in.factorId = first.id;
    SavedFactor edited;
    EXPECT_EQ(saveFactorDB(in, identity, SaleClock::Now(), &edited), first.fishNo);
    EXPECT_EQ(edited.id, first.id);
    EXPECT_EQ(edited.factorNo, first.factorNo);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select updStatus from Factor")).toInt(), 2);
    EXPECT_TRUE(OneValue(Db(), QStringLiteral("select FC_RemainFactor from Factor")).isNull());
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select group_concat(StuffID) from StuffList")).toString(), QStringLiteral("40"));
    // The edit returns item 12's 3 units (back to 100) and takes 2 of item 40 (50 to 48).
    EXPECT_DOUBLE_EQ(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff where ID=12")).toDouble(), 100);
    EXPECT_DOUBLE_EQ(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff where ID=40")).toDouble(), 48);
}

TEST_F(SalesTest, CardReaderDailyCeiling) {
    run(QStringLiteral("insert into PosBank(ID, PBnk_DispName, PBnk_DailyPrice) values (5, 'ملت', 5000000)"));
    run(QStringLiteral("insert into Factor(FC_FactorType, FC_FactorNo, FC_DateCreated, posId, FC_PosSum) "
                       "values (1, 1, '1403/05/10', 5, 4800000), (1, 2, '1403/05/09', 5, 900000)"));
    const QString today = QStringLiteral("1403/05/10");
    EXPECT_FALSE(CardLimitRefusal(Db(), 5, 200000, today).has_value());
    const auto refused = CardLimitRefusal(Db(), 5, 200001, today);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(*refused, QStringLiteral("سقف تراکنش روزانه دستگاه کارتخوان ملت به اتمام رسیده است"));
    // A posId of 0 is never refused, whatever the amount.
    EXPECT_FALSE(CardLimitRefusal(Db(), 0, 99999999, today).has_value());

    addLine(12, 1, 1250);
    DeskSaleInput in = sale(200001);
    in.posId = 5;
    in.posPrice = 200001;
    in.cashPrice = 0;
    // -1, and only the two seeded factors remain.
    EXPECT_EQ(saveFactorDB(in, identity, {today, QStringLiteral("10:00:00")}), -1);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 2);
}

// Saved lines carry the amounts the working lines showed: exact decimals, the gross rounded once.
TEST_F(SalesTest, SavedLineAmountsAreExactForFractionalCounts) {
    struct Case { double count; qint64 price; int boxes, inBox; qint64 dis; qint64 gross; };
    // Gross is count × price, with box parts added to the count: 1.5 × 333 = 499.5 → 500, and (0.1
    // + 2 × 12) × 30 = 24.1 × 30 = 723.
    const Case cases[] = {
        {0.3, 1000, 0, 0, 0, 300},    // a double product truncated gave 299
        {0.7, 1000, 0, 0, 10, 700},
        {1.5, 333, 0, 0, 0, 500},     // 499.5: halves away from zero, as the working line
        {0.1, 30, 2, 12, 0, 723},     // 24.1 parts
    };
    for (const Case& c : cases) {
        run(QStringLiteral("delete from StuffListTemp"));
        addLine(12, c.count, c.price, c.dis, 0, c.boxes, c.inBox);
        SavedFactor saved;
        // Payable is the gross less the line's discount, e.g. 700 − 10 = 690.
        ASSERT_GT(saveFactorDB(sale(c.gross - c.dis), identity, SaleClock::Now(), &saved), 0);
        QSqlQuery q = Exec(Db(), QStringLiteral("select SumPriceBeforeDis,SumPrice,SumPriceAfterTax,FinalCount "
                                                "from StuffList where FactorID=:id"),
                           {{"id", saved.id}});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toLongLong(), c.gross) << c.count << " × " << c.price;
        EXPECT_EQ(q.value(1).toLongLong(), c.gross - c.dis) << c.count << " × " << c.price;
        EXPECT_EQ(q.value(2).toLongLong(), c.gross - c.dis) << c.count << " × " << c.price;
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), c.count + c.boxes * c.inBox);
    }
}

// An edit of a factor paid by card today counts only the change against the reader's ceiling.
TEST_F(SalesTest, EditingACardFactorCountsOnlyWhatIsPaidNow) {
    run(QStringLiteral("insert into PosBank(ID, PBnk_DispName, PBnk_DailyPrice) values (5, 'ملت', 5000000)"));
    const SaleClock clock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};
    addLine(12, 1, 3000000);
    DeskSaleInput in = sale(3000000);
    in.posId = 5;
    in.posPrice = 3000000;
    in.cashPrice = 0;
    // The two 1s pass the line-list and customer checks that DeskSaveChecksAndMessages triggers
    // with 0.
    const DeskSaveOutcome first = SaveFactor(in, identity, 1, 1, in.customerText, clock);
    ASSERT_EQ(first.kind, DeskSaveOutcome::Saved) << first.message.toStdString();

    in.factorId = first.saved.id;
    // Against the first save's 3,000,000, only the extra 500,000 counts, so the day stays within
    // 5,000,000.
    in.posPrice = 3500000;  // 500,000 more today: 3,500,000 of 5,000,000
    const DeskSaveOutcome edited = SaveFactor(in, identity, 1, 1, in.customerText, clock);
    EXPECT_EQ(edited.kind, DeskSaveOutcome::Saved) << edited.message.toStdString();
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select FC_PosSum from Factor")).toLongLong(), 3500000);

    in.posPrice = 5000001;  // the whole day past the ceiling is still refused
    const DeskSaveOutcome over = SaveFactor(in, identity, 1, 1, in.customerText, clock);
    EXPECT_EQ(over.kind, DeskSaveOutcome::Refused);
    EXPECT_EQ(over.message, QStringLiteral("سقف تراکنش روزانه دستگاه کارتخوان ملت به اتمام رسیده است"));
    // The writer's own check inside the transaction agrees.
    EXPECT_EQ(saveFactorDB(in, identity, clock), -1);
    // Exactly the ceiling is accepted.
    in.posPrice = 5000000;
    EXPECT_GT(saveFactorDB(in, identity, clock), 0);
}

// A failure half-way leaves nothing: no factor, no lines, no stock move, no receipt number.
TEST_F(SalesTest, AFailedSaveLeavesNoTrace) {
    run(QStringLiteral("update Settings set fishNo=9, fishDate='1403/05/10', timeWork=12"));
    // Every insert into StuffList aborts, so the save fails partway through.
    run(QStringLiteral("create trigger fail_lines before insert on StuffList begin select raise(abort, 'disk is full'); end"));
    addLine(12, 3, 1250);
    // 05:00 is before the 06:00 mark, so a successful save would have taken receipt 10.
    EXPECT_EQ(saveFactorDB(sale(), identity, {QStringLiteral("1403/05/10"), QStringLiteral("05:00:00")}), -1);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 0);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select fishNo from Settings")).toInt(), 9);
    EXPECT_DOUBLE_EQ(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff where ID=12")).toDouble(), 100);
    // The working line stays, so the sale can be saved again.
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from StuffListTemp")).toInt(), 1);
    // The failure is expected in the application log under the saveFactorDB tag.
    QFile log(AppDir() + QStringLiteral("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("MainFrm saveFactorDB> "));
}

TEST_F(SalesTest, ProposedReceiptNumber) {
    // On an empty table, 0 as the second argument proposes "1" and 1 proposes "0".
    EXPECT_EQ(ProposeFishNo(Db(), 0), QStringLiteral("1"));
    EXPECT_EQ(ProposeFishNo(Db(), 1), QStringLiteral("0"));
    // The newest factor, 14 with end mark 0, continues to 15; the next factor, 15 with end mark 1,
    // ends the working day and the proposal restarts at 1.
    run(QStringLiteral("insert into Factor(FC_FactorType, FC_FishNo, FC_EndFishNo) values (1, 14, 0)"));
    EXPECT_EQ(ProposeFishNo(Db(), 0), QStringLiteral("15"));
    run(QStringLiteral("insert into Factor(FC_FactorType, FC_FishNo, FC_EndFishNo) values (1, 15, 1)"));
    EXPECT_EQ(ProposeFishNo(Db(), 0), QStringLiteral("1"));
    // Asked after every sale: the newest factor is read from the end, not every factor of the
    // shop's history by its type and then sorted.
    const QStringList plans = test::PlansOf([] { ProposeFishNo(Db(), 0); });
    ASSERT_FALSE(plans.isEmpty());
    for (const QString& plan : plans) {
        EXPECT_FALSE(plan.contains(QStringLiteral("ix_Factor_TypeNo"))) << plan.toStdString();
        EXPECT_FALSE(plan.contains(QStringLiteral("TEMP B-TREE"))) << plan.toStdString();
    }
}

// The earlier terminal left FC_EndFishNo empty: such a factor ends no working day, and the
// next receipt number follows it.
TEST_F(SalesTest, ProposedReceiptNumberAfterAFactorWithoutAnEndMark) {
    const struct {
        const char* end;
        const char* proposed;
    } cases[] = {{"NULL", "15"}, {"0", "15"}, {"1", "1"}, {"'x'", "1"}};
    for (const auto& c : cases) {
        run(QStringLiteral("insert into Factor(FC_FactorType, FC_FishNo, FC_EndFishNo) values (1, 14, %1)")
                .arg(QLatin1String(c.end)));
        EXPECT_EQ(ProposeFishNo(Db(), 0), QString::fromLatin1(c.proposed)) << c.end;
    }
}

// A factor without a receipt number (0) is edited like any other: the edit is reported done,
// by its factor number.
TEST_F(SalesTest, EditingAFactorWithoutAReceiptNumberIsDone) {
    const SaleClock clock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};
    addLine(12, 1, 1250);
    const auto saved = SaveFactor(sale(), identity, 1, 1, QStringLiteral("x"), clock);
    ASSERT_EQ(saved.kind, DeskSaveOutcome::Saved);
    // After the receipt number is zeroed, the edit's message must use the factor number instead.
    run(QStringLiteral("update Factor set FC_FishNo = 0"));
    DeskSaleInput edit = sale();
    edit.factorId = saved.saved.id;
    const auto edited = SaveFactor(edit, identity, 1, 1, QStringLiteral("x"), clock);
    EXPECT_EQ(edited.kind, DeskSaveOutcome::Saved);
    // The double spaces around the number are part of the expected text.
    EXPECT_EQ(edited.message, QStringLiteral("عملیات ویرایش فاکتور با شماره ی  %1  انجام شد").arg(saved.saved.factorNo));
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 1);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select updStatus from Factor")).toInt(), 2);
}

// Several channels saving at once: every factor number and every receipt number exactly once.
TEST_F(SalesTest, ConcurrentSavesNeverShareANumber) {
    // 4 × 25 = 100 saves of one unit of item 12, so stock should fall from 100 to 0.
    constexpr int kThreads = 4;
    constexpr int kEach = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                FactorSave s;
                // Each thread uses its own device GUID.
                s.deviceGuid = QStringLiteral("thread-%1").arg(t);
                s.moveStock = true;
                s.stock = {{12, 1}};
                s.lines = {{{QStringLiteral("StuffID"), 12}, {QStringLiteral("FinalCount"), 1.0}}};
                try {
                    WriteFactor(s, {QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")}, Db());
                } catch (...) {
                    ++failures;
                }
            }
            // Each worker closes its own database connection before it exits.
            CloseThreadConnection();
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    constexpr int total = kThreads * kEach;
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(distinct FC_FactorNo) from Factor")).toInt(), total);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(distinct FC_FishNo) from Factor")).toInt(), total);
    // With 100 distinct positive receipt numbers, a maximum of 100 means each of 1 to 100 was used
    // once.
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select max(FC_FishNo) from Factor")).toInt(), total);
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from StuffList")).toInt(), total);
    EXPECT_DOUBLE_EQ(OneValue(Db(), QStringLiteral("select STF_Remain from Stuff where ID=12")).toDouble(), 100 - total);
}

TEST_F(SalesTest, DeskSaveChecksAndMessages) {
    const SaleClock clock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};
    // An empty line list is refused before the customer is checked.
    auto empty = SaveFactor(sale(), identity, 0, 1, QStringLiteral("x"), clock);
    EXPECT_EQ(empty.kind, DeskSaveOutcome::Refused);
    EXPECT_EQ(empty.message, QStringLiteral("لیست کالا خالی می باشد"));
    addLine(12, 1, 1250);
    auto noCustomer = SaveFactor(sale(), identity, 1, 0, QStringLiteral("x"), clock);
    EXPECT_EQ(noCustomer.message, QStringLiteral("لطفا مشتری را انتخاب نمایید"));
    EXPECT_EQ(noCustomer.focus, QStringLiteral("customer"));

    auto saved = SaveFactor(sale(), identity, 1, 1, QStringLiteral("x"), clock);
    EXPECT_EQ(saved.kind, DeskSaveOutcome::Saved);
    // A new save's message gives the receipt number, here 1 for the day's first receipt.
    EXPECT_EQ(saved.message, QStringLiteral("عملیات ثبت فاکتور با شماره فیش  1  انجام شد"));

    DeskSaleInput edit = sale();
    edit.factorId = saved.saved.id;
    identity.veskTyp = 1;
    auto edited = SaveFactor(edit, identity, 1, 1, QStringLiteral("x"), clock);
    // With veskTyp 1 the edit message gives the factor number.
    EXPECT_EQ(edited.message, QStringLiteral("عملیات ویرایش فاکتور با شماره ی  1  انجام شد"));

    // Dropping the lines table makes the write fail, which must come back as Failed rather than
    // Refused.
    run(QStringLiteral("drop table StuffList"));
    identity.veskTyp = 0;
    auto failed = SaveFactor(sale(), identity, 1, 1, QStringLiteral("x"), clock);
    EXPECT_EQ(failed.kind, DeskSaveOutcome::Failed);
    EXPECT_EQ(failed.message, QStringLiteral("عملیات با خطا مواجه شد"));
}
