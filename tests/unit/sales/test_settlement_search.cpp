/*
 * Tests the sales desk's settlement rules and its factor search against a temporary database. The
 * settlement tests call SettlementOpeningRefusal, OpeningSplit, ConfirmSettlement and
 * PreferredReader directly and check the toast each returns and how ConfirmSettlement rewrites a
 * SettlementState. The FactorSearchTest fixture seeds one customer, two card readers and five
 * factors, then each test builds a FactorFilter. Its numbers helper runs the list query two ways
 * and requires them to agree cell by cell. Other tests check totals, the row cap, SQLite query
 * plans, the per-reader report, lookup by receipt number and reopening a factor into working
 * lines.
 */
#include "common/TextFold.h"
#include "dialogs/FactorListModel.h"
#include "dialogs/FactorSearch.h"
#include "sales/FactorLookup.h"
#include "sales/ReopenFactor.h"
#include "sales/Settlement.h"
#include "store/Database.h"
#include "store/SqlValues.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::sales;

namespace {
// Each seed statement runs in its own write transaction and is committed before the next one runs.
void run(const QString& sql) {
    WriteTransaction tx;
    Exec(tx.db(), sql);
    tx.commit();
}
}  // namespace

TEST(Settlement, OpeningChecksInOrder) {
    // The first column is the invoice's total; the desk shows it less the discount as payable.
    struct Case { qint64 total, discount; int readers, lines; const char* customer; const char* toast; };
    // Each refused row breaks one condition and leaves the others valid, so its toast shows which
    // check fired. A discount equal to the total is accepted, and one rial more is refused.
    const Case cases[] = {
        {100000, 60000, 2, 1, "x", nullptr},  // payable 40,000 shown: a discount above half is valid
        {100000, 100000, 2, 1, "x", nullptr},
        {100000, 100001, 2, 1, "x", "مبلغ تخفیف فاکتور صحیح نمی باشد"},
        {50000, 0, 0, 1, "x", "لطفا حساب کارتخوان را در حسابداری تعیین نمایید"},
        {50000, 0, 2, 0, "x", "لیست کالا خالی می باشد"},
        {50000, 0, 2, 1, "", "لطفا مشتری را انتخاب نمایید"},
    };
    for (const Case& c : cases) {
        // An empty customer string counts as no customer chosen.
        const auto r = SettlementOpeningRefusal(c.total, c.discount, c.readers, c.lines, QString::fromUtf8(c.customer));
        if (c.toast) {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->text, QString::fromUtf8(c.toast));
        } else {
            EXPECT_FALSE(r.has_value());
        }
    }
}

TEST(Settlement, SplitsAndConfirmation) {
    SettlementState desk;
    // With a fresh desk state, the whole 250,000 opens on the card box, with no cash and nothing
    // remaining.
    SplitBoxes fresh = OpeningSplit(250000, desk);
    EXPECT_EQ(fresh.card, 250000);
    EXPECT_EQ(fresh.cash, 0);
    EXPECT_EQ(fresh.remain(), 0);

    // A card amount needs a reader chosen in the dialog.
    auto refused = ConfirmSettlement(fresh, false, 0, false, &desk);
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text, QStringLiteral("لطفا بانک را انتخاب نمایید"));

    // Part cash, part card, the rest left unpaid; the next attempt opens with this split.
    SplitBoxes split{250000, 100000, 100000};
    EXPECT_FALSE(ConfirmSettlement(split, true, 5, true, &desk).has_value());
    // The third argument becomes the desk's reader.
    EXPECT_EQ(desk.PosID, 5);
    EXPECT_EQ(desk.PosAni, -1);
    EXPECT_EQ(desk.RemainPriceInt, 50000);
    const SplitBoxes again = OpeningSplit(250000, desk);
    EXPECT_EQ(again.cash, 100000);
    EXPECT_EQ(again.card, 100000);
    // The desk's reader wins over the fallback 9 while PosID is set. After an all-cash confirm
    // clears it, the fallback is returned.
    EXPECT_EQ(PreferredReader(desk, 9), 5);

    // All cash clears the reader.
    SplitBoxes cash{250000, 250000, 0};
    EXPECT_FALSE(ConfirmSettlement(cash, true, 5, false, &desk).has_value());
    EXPECT_EQ(desk.PosID, 0);
    EXPECT_EQ(desk.PosPrice, 0);
    EXPECT_EQ(desk.PosNaghdPrice, 250000);
    EXPECT_EQ(PreferredReader(desk, 9), 9);
    // A fresh dialog after an all-cash attempt keeps all cash.
    EXPECT_EQ(OpeningSplit(250000, desk).card, 0);

    // A zero amount is refused before the disabled-sending answer, which any positive amount gets.
    EXPECT_EQ(SendToReaderAnswer(0).text, QStringLiteral("مبلغ کارتخوان صحیح نمی باشد"));
    EXPECT_EQ(SendToReaderAnswer(10).text, QStringLiteral("ارسال مبلغ به دستگاه غیرفعال است"));
}

class FactorSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only customer code C1 exists, so factor 5 with code NONE belongs to no known customer.
        run(QStringLiteral("insert into Customers(ID, DTD_Name, DTD_FullCode) values (1, 'نقدی', 'C1')"));
        // Factor 4 has updStatus 3, the deleted case. Factors 2 and 3 straddle 09:30:00 by one
        // second to test the time bound's edge.
        run(QStringLiteral("insert into PosBank(ID, PBnk_DispName) values (5, 'ملت'), (6, 'ملی')"));
        // date, time, fish, save channel, pos, card, cash, payable, status
        run(QStringLiteral(
            "insert into Factor(FC_FactorType, FC_FactorNo, FC_FishNo, FC_AccCode, FC_DateStr, FC_DateCreated, "
            "FC_TimeCreated, factorSaveTyp, posId, FC_PosSum, FC_NaghdSum, FC_SumPrice, FC_SumPriceDis, updStatus) values "
            "(1, 1, 1, 'C1', '1403/05/09', '1403/05/09', '09:00:00', 0, 5, 1000, 0, 1000, 0, 1),"
            "(1, 2, 1, 'C1', '1403/05/10', '1403/05/10', '09:29:59', 0, 5, 2000, 0, 2000, 100, 1),"
            "(1, 3, 2, 'C1', '1403/05/10', '1403/05/10', '09:30:00', 2, 6, 0, 3000, 4000, 0, 1),"
            "(1, 4, 3, 'C1', '1403/05/10', '1403/05/10', '10:00:00', 0, 5, 500, 0, 500, 0, 3),"
            "(1, 5, 4, 'NONE', '1403/05/10', '1403/05/10', '11:00:00', 0, 0, 0, 0, 700, 0, 1)"));
    }
    // The factor numbers listed; the dialog's model, read straight from SQLite, must hold the
    // same rows with the same values in every column.
    QList<qint64> numbers(const FactorFilter& f) {
        // RunFactorList and FactorListModel are given the same SQL and binds, through
        // FactorListSql. Any column, header, null or value that differs fails the row.
        QSqlQuery q = RunFactorList(Db(), f);
        FactorListModel model;
        const FactorListQuery list = FactorListSql(f);
        model.load(Db(), list.sql, list.binds);
        QList<qint64> out;
        int row = 0;
        while (q.next()) {
            out << q.value(QStringLiteral("FC_FactorNo")).toLongLong();
            EXPECT_LT(row, model.rowCount());
            EXPECT_EQ(model.columnCount(), q.record().count());
            for (int c = 0; c < q.record().count() && row < model.rowCount(); ++c) {
                const QVariant a = q.value(c), b = model.data(model.index(row, c));
                EXPECT_EQ(model.headerData(c, Qt::Horizontal).toString(), q.record().fieldName(c));
                EXPECT_EQ(a.isNull(), b.isNull()) << q.record().fieldName(c).toStdString();
                EXPECT_EQ(a.toString(), b.toString()) << q.record().fieldName(c).toStdString();
            }
            EXPECT_EQ(model.value(row, QStringLiteral("ID")), q.value(QStringLiteral("ID")));
            ++row;
        }
        EXPECT_EQ(model.rowCount(), row);
        return out;
    }
    test::TempDb db;
};

TEST_F(FactorSearchTest, FiltersAsBoundValues) {
    FactorFilter today;
    // Same day on both ends: factors 2 and 3 only. Factor 4 is deleted and factor 5 has no known
    // customer.
    today.dateFrom = today.dateTo = QStringLiteral("1403/05/10");
    // Newest first; deleted factors and factors of unknown customers never listed.
    EXPECT_EQ(numbers(today), (QList<qint64>{3, 2}));

    FactorFilter fromTime = today;
    // The from-time bound is inclusive: 09:30:00 passes and 09:29:59 does not.
    fromTime.fromTimeIndex = 20;  // mark 19 = 09:30
    EXPECT_EQ(numbers(fromTime), (QList<qint64>{3}));

    FactorFilter waiter;
    // The empty date mask counts as no date.
    waiter.dateFrom = QStringLiteral("    /  /  ");
    waiter.saveTypIndex = 3;  // "گارسون"
    // Combo index 3 maps to channel name index 2, which matches factorSaveTyp 2 on factor 3.
    EXPECT_EQ(ChannelNames().at(2), QStringLiteral("گارسون"));
    EXPECT_EQ(numbers(waiter), (QList<qint64>{3}));

    FactorFilter byFish;
    // Without a date, receipt number 1 matches factors 1 and 2, newest first.
    byFish.fishNo = 1;
    EXPECT_EQ(numbers(byFish), (QList<qint64>{2, 1}));
    // With veskTyp 1 the receipt filter is ignored, so all three listable factors, 1 to 3, come
    // back.
    byFish.veskTyp = 1;  // the receipt number does not count there
    EXPECT_EQ(numbers(byFish).size(), 3);

    // A typed quote is a value, never SQL.
    FactorFilter hostile;
    // The quote is bound as a date value. It matches nothing, and the table keeps its five rows.
    hostile.dateFrom = QStringLiteral("1403/05/10' or '1'='1");
    EXPECT_TRUE(numbers(hostile).isEmpty());
    EXPECT_EQ(OneValue(Db(), QStringLiteral("select count(*) from Factor")).toInt(), 5);
}

// Date and number boxes typed on a Persian keyboard carry Persian (or Arabic-Indic) digits; the
// store's dates and numbers have Latin ones. They must find the same factors, not all of them.
TEST_F(FactorSearchTest, DatesAndNumbersInAnyDigitSet) {
    const struct {
        const char* what;
        const char16_t* date;
        const char16_t* fish;
        QList<qint64> numbers;
    } cases[] = {
        {"Latin", u"1403/05/10", u"1", {2}},
        {"Persian digits", u"\u06F1\u06F4\u06F0\u06F3/\u06F0\u06F5/\u06F1\u06F0", u"\u06F1", {2}},
        {"Arabic-Indic digits", u"\u0661\u0664\u0660\u0663/\u0660\u0665/\u0661\u0660", u"\u0662", {3}},
        {"another Persian day", u"\u06F1\u06F4\u06F0\u06F3/\u06F0\u06F5/\u06F0\u06F9", u"", {1}},
    };
    for (const auto& c : cases) {
        FactorFilter f;
        f.dateFrom = f.dateTo = QString::fromUtf16(c.date);
        // An empty box applies no receipt filter: the last case lists factor 1 for its day alone.
        f.fishNo = TypedWholeNumber(QString::fromUtf16(c.fish));
        EXPECT_EQ(numbers(f), c.numbers) << c.what;
        // A dated filter has no row cap.
        EXPECT_EQ(FactorRowLimit(f), 2147483647) << c.what;
        // Totals count the same factors the list shows.
        EXPECT_EQ(RunFactorTotals(Db(), f).count, c.numbers.size()) << c.what;
    }
}

// A shop keeps years of factors: the day's list reads that day by its date index, and the
// newest without a date are read backwards until the limit, never every factor ever made.
TEST_F(FactorSearchTest, TheListReadsTheDayNotTheWholeHistory) {
    // Prefixes EXPLAIN QUERY PLAN, binds the same values and joins each step's detail column with
    // '|'.
    const auto plan = [](const QString& sql, const QList<QPair<QString, QVariant>>& binds) {
        QSqlQuery q(Db());
        EXPECT_TRUE(q.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql));
        for (const auto& b : binds) q.bindValue(b.first, b.second);
        EXPECT_TRUE(q.exec());
        QStringList steps;
        while (q.next()) steps << q.value(3).toString();
        return steps.join(QLatin1Char('|'));
    };
    struct Case {
        const char* from;
        const char* to;
        qint64 fishNo;
        bool byDate;  // the date index reads the factors; else the newest first, no sort
    };
    // Any date, typed in Persian digits with no end date or combined with a receipt number, must
    // use the date index. A blank mask or no date must scan without a sort.
    const Case cases[] = {{"1403/05/10", "1403/05/10", 0, true}, {"1403/05/01", "1403/05/10", 0, true},
                          {"۱۴۰۳/۰۵/۱۰", "", 0, true},           {"1403/05/10", "1403/05/10", 2, true},
                          {"    /  /  ", "", 0, false},          {"", "", 3, false}};
    for (const Case& c : cases) {
        FactorFilter f;
        f.dateFrom = QString::fromUtf8(c.from);
        f.dateTo = QString::fromUtf8(c.to);
        f.fishNo = c.fishNo;
        const FactorListQuery list = FactorListSql(f);
        const QString steps = plan(list.sql, list.binds);
        SCOPED_TRACE(steps.toStdString());
        EXPECT_FALSE(steps.contains(QStringLiteral("ix_Factor_TypeNo")));
        if (c.byDate) {
            // The search must go through an ix_Factor_ index on FC_DateStr.
            EXPECT_TRUE(steps.contains(QStringLiteral("SEARCH Factor USING INDEX ix_Factor_")));
            EXPECT_TRUE(steps.contains(QStringLiteral("FC_DateStr")));
        } else {
            EXPECT_TRUE(steps.contains(QStringLiteral("SCAN Factor")));
            EXPECT_FALSE(steps.contains(QStringLiteral("TEMP B-TREE")));
        }
    }
}

TEST_F(FactorSearchTest, RowLimitAndTotalsCoverTheSameFactors) {
    FactorFilter none;
    // A filter with no date is capped at 5,000 rows. Setting either date end lifts the cap.
    EXPECT_EQ(FactorRowLimit(none), 5000);
    none.dateTo = QStringLiteral("1403/05/10");
    EXPECT_EQ(FactorRowLimit(none), 2147483647);

    // Adds 5,100 factors numbered 101 to 5200, each priced 10 and paid 10 in cash.
    run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5100) "
                       "insert into Factor(FC_FactorType, FC_FactorNo, FC_AccCode, FC_DateStr, FC_SumPrice, FC_NaghdSum, "
                       "updStatus) select 1, 100 + i, 'C1', '1403/06/01', 10, 10, 1 from n"));
    FactorFilter blank;
    const FactorTotals t = RunFactorTotals(Db(), blank);
    // Totals respect the same 5,000 cap. The sum 5,000 × 10 = 50,000 shows every counted row comes
    // from the added batch, and the seeded factors fall outside it.
    EXPECT_EQ(t.count, 5000);
    EXPECT_EQ(t.sumPrice, 50000);
    EXPECT_EQ(t.cash, 50000);
    EXPECT_EQ(t.credit(), 0);

    FactorFilter today;
    today.dateFrom = today.dateTo = QStringLiteral("1403/05/10");
    // Factors 2 and 3: price 2,000 + 4,000 = 6,000. allPrice adds the 100 discount to make 6,100.
    // The remainder is 6,000 − 2,000 card − 3,000 cash = 1,000.
    const FactorTotals d = RunFactorTotals(Db(), today);
    EXPECT_EQ(d.count, 2);
    EXPECT_EQ(d.sumPrice, 6000);
    EXPECT_EQ(d.sumDis, 100);
    EXPECT_EQ(d.allPrice(), 6100);
    EXPECT_EQ(d.card, 2000);
    EXPECT_EQ(d.cash, 3000);
    EXPECT_EQ(d.remain, 1000);
}

TEST_F(FactorSearchTest, CardReaderReportAndReceiptLookup) {
    FactorFilter all;
    // Only readers 5 and 6 appear. Reader 5 sums 1,000 + 2,000, and deleted factor 4's 500 is left
    // out.
    const QList<PosTotal> report = RunPosReport(Db(), all);
    ASSERT_EQ(report.size(), 2);
    qint64 melat = 0;
    for (const PosTotal& p : report)
        if (p.posId == 5) melat = p.sum;
    EXPECT_EQ(melat, 3000);  // the deleted factor is not counted

    // Receipt 2 on that day finds factor 3. An unknown receipt and receipt 0 both return 0.
    EXPECT_GT(sales::FindFactorByFishNo(Db(), 2, QStringLiteral("1403/05/10"), 0), 0);
    EXPECT_EQ(sales::FindFactorByFishNo(Db(), 9, QStringLiteral("1403/05/10"), 0), 0);
    EXPECT_EQ(sales::FindFactorByFishNo(Db(), 0, QStringLiteral("1403/05/10"), 0), 0);
}

TEST_F(FactorSearchTest, ReopeningCopiesLinesAsWorkingLines) {
    // The item's sale price 1300 differs from the line's unit price 1000, so the copy shows which
    // price it takes.
    run(QStringLiteral("insert into Stuff(ID, STF_Code, STF_Name, STF_SalePrice2) values (12, 'A12', 'چای', 1300)"));
    const qint64 id = OneValue(Db(), QStringLiteral("select ID from Factor where FC_FactorNo = 2")).toLongLong();
    run(QStringLiteral("insert into StuffList(FactorID, StuffID, CountNo, KolNo, countInBox, UnitPrice, DiscountPrice, "
                       "SumPriceAfterTax, TaxPrice, Des, StuffUnit) values (%1, 12, 2, 1, 12, 1000, 500, 13500, 0, 'کم شکر', 'عدد')")
            .arg(id));
    // The customer id 1 is found from the factor's account code C1.
    const auto f = ReadFactorForDesk(Db(), id);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->fishNo, 1);
    EXPECT_EQ(f->customerId, 1);
    EXPECT_EQ(ReopenedCaption(*f, 0), QStringLiteral("فاکتور فروش به شماره فیش  1  --  1403/05/10"));
    // Returns the number of lines copied, one here, into StuffListTemp under tempId G, stamped
    // with the given date and time.
    EXPECT_EQ(CopyFactorLinesToWorkingLines(Db(), id, QStringLiteral("G"), 3, {QStringLiteral("1403/05/11"), QStringLiteral("08:00:00")}), 1);
    QSqlQuery q = Exec(Db(), QStringLiteral("select StuffCode, StuffCount, StuffBox, countInBox, StuffPrice2, StuffPriceSum, "
                                            "DisPrice, StuffDes, DateCreated from StuffListTemp where tempId = 'G'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("A12"));
    EXPECT_EQ(q.value(1).toDouble(), 2);
    EXPECT_EQ(q.value(2).toInt(), 1);
    EXPECT_EQ(q.value(3).toInt(), 12);
    // The working line takes the item's current sale price 1300. The sum 13,500 and discount 500
    // are copied from the factor line.
    EXPECT_EQ(q.value(4).toLongLong(), 1300);
    EXPECT_EQ(q.value(5).toLongLong(), 13500);
    EXPECT_EQ(q.value(6).toLongLong(), 500);
    EXPECT_EQ(q.value(7).toString(), QStringLiteral("کم شکر"));
    // The creation date is the one passed in, not the factor's 1403/05/10.
    EXPECT_EQ(q.value(8).toString(), QStringLiteral("1403/05/11"));
}
