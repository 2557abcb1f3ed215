// The working invoice in a real store: adding, merging, one-unit steps, deleting and totals.
#include "DeskFixture.h"
#include "desk/LineMath.h"
#include "desk/WorkingLines.h"

using namespace tolka;
using namespace tolka::desk;
using namespace tolka::desk::test;

namespace {

// Customer passed to the adds that should succeed; the refusal cases pass −1 instead.
constexpr qint64 kCustomer = 5;

// Goods 1 costs 1250; goods 2 costs 12345 with 10 % off; goods 3 costs 1000 in boxes of 12.
class WorkingLinesTest : public DeskFixture {
protected:
    TaxState taxOn{true, 0};
    TaxState taxOff{false, 0};

    void SetUp() override {
        DeskFixture::SetUp();
        addGoods({1, QStringLiteral("G1"), QStringLiteral("چای"), 1250, QStringLiteral("111")});
        addGoods({2, QStringLiteral("G2"), QStringLiteral("شیر"), 12345, QStringLiteral("222"), 10});
        addGoods({3, QStringLiteral("G3"), QStringLiteral("نوشابه"), 1000, QStringLiteral("333"), 0, 12});
    }

    // Returns the single line and fails the test when there is not exactly one; with no line it
    // returns a default line.
    WorkingLine only() {
        const auto lines = ReadLines(ctx);
        EXPECT_EQ(lines.size(), 1);
        return lines.value(0);
    }

    // A line is consistent when its stored sum equals the gross at its own price and final count,
    // less its discount, plus its tax.
    static void expectConsistent(const WorkingLine& l) {
        const qint64 gross = GrossAmount(l.StuffPrice, l.finalCountMilli());
        EXPECT_EQ(l.StuffPriceSum, gross - l.DisPrice + l.TaxPrice) << l.StuffName.toStdString();
    }
};

// 1250 × 3 = 3750. Its 9 % is 337.5, rounded to 338, so the sum is 4088. The creation stamps and
// the user come from the fixture's context.
TEST_F(WorkingLinesTest, NewLineCarriesTheArithmeticAndThePick) {
    EXPECT_EQ(AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 3)), AddOutcome::Inserted);
    const WorkingLine l = only();
    EXPECT_EQ(l.StuffPrice, 1250);
    EXPECT_EQ(l.TaxPrice, 338);
    EXPECT_EQ(l.StuffPriceSum, 4088);
    EXPECT_EQ(l.StuffPrice2Sum, 4088);
    EXPECT_EQ(l.DisPrice, 0);
    EXPECT_EQ(l.DateCreated, QStringLiteral("1403/01/15"));
    EXPECT_EQ(l.TimeCreated, QStringLiteral("10:20:30"));
    EXPECT_EQ(l.UserCreated, 7);
    EXPECT_EQ(l.StuffCode, QStringLiteral("G1"));
    EXPECT_DOUBLE_EQ(l.RemainStuffCount, 40.5);
}

// The discount is 10 % of the list price 12345, which is 1234.5 truncated to 1234, even though the
// line is sold at 10000.
TEST_F(WorkingLinesTest, GoodsPercentDiscountIsOfTheListPriceAndTruncated) {
    SelectedStuff s = pick(2);
    s.price = 10000;  // a typed price does not change what the goods' percent applies to
    AddSelectedStuff(ctx, taxOff, kCustomer, s);
    const WorkingLine l = only();
    EXPECT_EQ(l.DisPrice, 1234);
    EXPECT_EQ(l.StuffPriceSum, 10000 - 1234);
}

// A second pick of the same goods sets the count to 5 instead of adding it to the 2: the gross is
// 1250 × 5 = 6250, plus its tax.
TEST_F(WorkingLinesTest, MergeReplacesTheCountsOfTheLine) {
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 2));
    EXPECT_EQ(AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 5)), AddOutcome::Merged);
    const WorkingLine l = only();
    EXPECT_DOUBLE_EQ(l.StuffCount, 5);
    EXPECT_EQ(l.StuffPriceSum, 6250 + TaxOf(6250, 9));
    expectConsistent(l);
}

// A code not yet on the list proposes 1. Once the line holds 2 it proposes 3, and adding 3 merges
// the line to exactly 3.
TEST_F(WorkingLinesTest, PickingGoodsAgainProposesTheOldCountPlusOne) {
    EXPECT_DOUBLE_EQ(ProposeCount(ctx, QStringLiteral("G1")), 1);
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 2));
    const double proposed = ProposeCount(ctx, QStringLiteral("G1"));
    EXPECT_DOUBLE_EQ(proposed, 3);
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, proposed));
    EXPECT_DOUBLE_EQ(only().StuffCount, 3);
}

// A rescan proposes the line's own boxes: 2 boxes of 12 stay 2 boxes (and one part more).
TEST_F(WorkingLinesTest, PickingBoxedGoodsAgainKeepsTheirBoxes) {
    // No line of goods 3 exists yet, so no boxes are proposed.
    EXPECT_EQ(ProposeCounts(ctx, QStringLiteral("G3")).boxes, 0);
    // pick takes goods, parts and boxes: here 0 parts and 2 boxes.
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(3, 0, 2));
    const ProposedCounts p = ProposeCounts(ctx, QStringLiteral("G3"));
    EXPECT_DOUBLE_EQ(p.count, 1);
    EXPECT_EQ(p.boxes, 2);
    EXPECT_EQ(ProposeCounts(ctx, QStringLiteral("G1")).boxes, 0);  // other goods start without boxes
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(3, p.count, p.boxes));
    // 1 part plus 2 boxes of 12 is 25 units.
    EXPECT_EQ(only().finalCountMilli(), 25000);
}

// Each refusal returns its own outcome and says exactly one message, shown as a toast. In the
// cancelling case −12 + 1 × 12 = 0 units. After all the refusals nothing has been written.
TEST_F(WorkingLinesTest, RefusedAddsWriteNothingAndSayWhy) {
    struct Refusal {
        const char* what;
        qint64 customer;
        std::function<void(SelectedStuff&)> spoil;
        AddOutcome outcome;
        QString toast;
    };
    const Refusal cases[] = {
        {"no customer", -1, [](SelectedStuff&) {}, AddOutcome::NoCustomer, QStringLiteral("لطفا مشتری را انتخاب نمایید")},
        {"no goods", kCustomer, [](SelectedStuff& s) { s.stuffId = 0; }, AddOutcome::NoGoods,
         QStringLiteral("لطفا کالا را انتخاب نمایید")},
        {"zero count", kCustomer, [](SelectedStuff& s) { s.count = 0; }, AddOutcome::NoCount,
         QStringLiteral("لطفا تعداد را وارد نمایید")},
        {"count and boxes cancel", kCustomer, [](SelectedStuff& s) { s.count = -12; s.boxes = 1; },
         AddOutcome::NoCount, QStringLiteral("لطفا تعداد را وارد نمایید")},
        {"zero price", kCustomer, [](SelectedStuff& s) { s.price = 0; }, AddOutcome::NoPrice,
         QStringLiteral("لطفا مبلغ را وارد نمایید")},
    };
    // Goods 3 is picked afresh each time, and spoil breaks one thing about the pick.
    for (const Refusal& r : cases) {
        SelectedStuff s = pick(3);
        r.spoil(s);
        const auto before = sink.messages().size();
        EXPECT_EQ(AddSelectedStuff(ctx, taxOn, r.customer, s), r.outcome) << r.what;
        const auto said = sink.messages().mid(before);
        ASSERT_EQ(said.size(), 1) << r.what;
        EXPECT_TRUE(said[0].toast) << r.what;
        EXPECT_EQ(said[0].text, r.toast) << r.what;
    }
    EXPECT_EQ(CalcList(ctx).lineCount, 0);
}

// With no single parts, Ctrl+Del takes one part off by making the count −1: −1 + 2 × 12 = 23
// units, a gross of 23000.
TEST_F(WorkingLinesTest, CtrlDelTakesSinglePartsFromALineOfBoxes) {
    SelectedStuff s = pick(3, 0, 2);  // 2 boxes of 12, no single parts
    AddSelectedStuff(ctx, taxOn, kCustomer, s);
    const qint64 id = only().ID;
    EXPECT_EQ(OneUnitLess(ctx, taxOn, id), UnitChange::Changed);
    WorkingLine l = only();
    EXPECT_DOUBLE_EQ(l.StuffCount, -1);
    EXPECT_EQ(l.finalCountMilli(), 23000);
    EXPECT_EQ(l.StuffPriceSum, 23000 + TaxOf(23000, 9));
    // The grid shows the final count the list query computes.
    EXPECT_EQ(scalar(QStringLiteral("select ROUND(CAST(StuffCount + (StuffBox * countInBox) AS REAL), 3) "
                                    "from StuffListTemp")),
              23);
}

// Ctrl+Del subtracts a part, the count title subtracts one, and the name title adds one. In these
// steps Ctrl+Del deletes a line of exactly one unit with no boxes and otherwise goes below zero.
// The count title deletes at one or less. Both titles leave a line that has boxes as it is.
TEST_F(WorkingLinesTest, CtrlDelAndTitleClicksFollowTheirRules) {
    struct Step {
        const char* what;
        double count;
        int boxes;
        // Every operation takes the context, the tax state and the line id, so the table can hold
        // any of the three.
        UnitChange (*op)(const DeskContext&, const TaxState&, qint64);
        UnitChange outcome;
        double countAfter;  // when the line stays
    };
    const Step steps[] = {
        {"Ctrl+Del of 0.5 goes below zero", 0.5, 0, &OneUnitLess, UnitChange::Changed, -0.5},
        {"Ctrl+Del of exactly 1 deletes", 1, 0, &OneUnitLess, UnitChange::Deleted, 0},
        {"Ctrl+Del of 3", 3, 0, &OneUnitLess, UnitChange::Changed, 2},
        {"Ctrl+Del of 1 with boxes keeps the boxes", 1, 2, &OneUnitLess, UnitChange::Changed, 0},
        {"count title on 0.5 deletes", 0.5, 0, &CountTitleClick, UnitChange::Deleted, 0},
        {"count title on 1 deletes", 1, 0, &CountTitleClick, UnitChange::Deleted, 0},
        {"count title on 4", 4, 0, &CountTitleClick, UnitChange::Changed, 3},
        {"count title ignores boxes", 4, 1, &CountTitleClick, UnitChange::Ignored, 4},
        {"name title adds one", 4, 0, &NameTitleClick, UnitChange::Changed, 5},
        {"name title ignores boxes", 4, 1, &NameTitleClick, UnitChange::Ignored, 4},
    };
    for (const Step& st : steps) {
        // Each step starts from an empty list.
        ClearWorkingLines(ctx);
        AddSelectedStuff(ctx, taxOn, kCustomer, pick(3, st.count, st.boxes));
        const qint64 id = only().ID;
        EXPECT_EQ(st.op(ctx, taxOn, id), st.outcome) << st.what;
        const auto lines = ReadLines(ctx);
        if (st.outcome == UnitChange::Deleted) {
            EXPECT_TRUE(lines.isEmpty()) << st.what;
        } else {
            ASSERT_EQ(lines.size(), 1) << st.what;
            EXPECT_DOUBLE_EQ(lines[0].StuffCount, st.countAfter) << st.what;
            EXPECT_EQ(lines[0].StuffBox, st.boxes) << st.what;
            expectConsistent(lines[0]);
        }
    }
}

TEST_F(WorkingLinesTest, OneUnitStepsKeepTheLineSumAndCarryTheDiscount) {
    // Goods with 10 % off a list price of 12345, four of them: discount 4938.
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(2, 4));
    const qint64 id = only().ID;
    EXPECT_EQ(only().DisPrice, 4938);
    NameTitleClick(ctx, taxOn, id);
    EXPECT_EQ(only().DisPrice, 6172);  // 12345 × 10 % × 5 = 6172.5, truncated
    expectConsistent(only());
    // The goods' percent of each new count, never a share of the share before.
    const qint64 carried[] = {4938, 3703, 2469};
    // The count goes 5 → 4 → 3 → 2. At 3 units 12345 × 10 % × 3 = 3703.5, which truncates to 3703;
    // at 2 units it is 2469.
    for (const qint64 d : carried) {
        OneUnitLess(ctx, taxOn, id);
        const WorkingLine l = only();
        EXPECT_EQ(l.DisPrice, d);
        expectConsistent(l);
        EXPECT_EQ(l.StuffPrice2Sum, l.StuffPriceSum);  // the second sum follows the count too
    }
}

// −1 then +1 gives the line back as it was, whatever its discount came from.
TEST_F(WorkingLinesTest, ADiscountSurvivesAStepDownAndBackUp) {
    struct Case { qint64 goods; double count; qint64 typedDiscount; };  // typed −1: the goods' percent
    // Goods 1 has no percent, so its discounts are typed straight into the store. Goods 1 × 3 with
    // 100 shows why the line must come back exact. Carried down to 2, the discount is 100 × 2 / 3
    // = 66; carried back up, 66 × 3 / 2 = 99, not 100.
    const Case cases[] = {{2, 3, -1}, {2, 7, -1}, {1, 3, 100}, {1, 4, 11}, {1, 7, 1000}};
    for (const Case& c : cases) {
        ClearWorkingLines(ctx);
        AddSelectedStuff(ctx, taxOn, kCustomer, pick(c.goods, c.count));
        if (c.typedDiscount >= 0)
            Exec(ctx.db, QStringLiteral("update StuffListTemp set DisPrice=:d"), {{"d", c.typedDiscount}});
        const qint64 id = only().ID;
        const qint64 before = only().DisPrice;
        // Three rounds of −1 then +1, so any loss would build up and show.
        for (int round = 0; round < 3; ++round) {
            OneUnitLess(ctx, taxOn, id);
            NameTitleClick(ctx, taxOn, id);
            EXPECT_EQ(only().DisPrice, before) << c.goods << " × " << c.count << " round " << round;
        }
        // Then +1 followed by −1, through the two titles.
        NameTitleClick(ctx, taxOn, id);
        CountTitleClick(ctx, taxOn, id);
        EXPECT_EQ(only().DisPrice, before) << c.goods << " × " << c.count << " +1 −1";
    }
}

// Below zero the discount carries the count's sign, so −0.5 units give −617.
TEST_F(WorkingLinesTest, ALineBelowZeroCarriesANegativeDiscount) {
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(2, 0.5));  // 12345 × 10 % × 0.5 = 617.25 → 617
    EXPECT_EQ(only().DisPrice, 617);
    OneUnitLess(ctx, taxOn, only().ID);
    const WorkingLine l = only();
    EXPECT_DOUBLE_EQ(l.StuffCount, -0.5);
    EXPECT_EQ(l.DisPrice, -617);
    expectConsistent(l);
}

TEST_F(WorkingLinesTest, OneUnitStepChangesOnlyTheChosenRowOfTheGoods) {
    // A held invoice can bring the same goods twice; a step works on the line it was asked for.
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 4));
    // A second row of goods 1, with count 9, written straight into the store.
    Exec(ctx.db, QStringLiteral("insert into StuffListTemp(StuffID,StuffCode,StuffCount,StuffPrice,StuffPriceSum,tempId) "
                                "values(1,'G1',9,1250,11250,:t)"),
         {{"t", ctx.tempId}});
    const auto before = ReadLines(ctx);
    OneUnitLess(ctx, taxOn, before[0].ID);
    const auto after = ReadLines(ctx);
    // Only the row named by its id went from 4 to 3.
    EXPECT_DOUBLE_EQ(after[0].StuffCount, 3);
    EXPECT_DOUBLE_EQ(after[1].StuffCount, 9);
}

// Tax is settled when a line is written, by the tax state of that call. The first line is taxed
// and the second is written with tax off. The third has tax on but a 1 in the second field, so it
// gets no tax either. The tax total is the first line's 338.
TEST_F(WorkingLinesTest, TaxSwitchGovernsOnlyLinesWrittenAfterIt) {
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 3));
    AddSelectedStuff(ctx, taxOff, kCustomer, pick(3, 1));
    AddSelectedStuff(ctx, TaxState{true, 1}, kCustomer, pick(2, 1));  // WithoutTax from a search pick
    const auto lines = ReadLines(ctx);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].TaxPrice, 338);
    EXPECT_EQ(lines[1].TaxPrice, 0);
    EXPECT_EQ(lines[2].TaxPrice, 0);
    EXPECT_EQ(CalcList(ctx).DeskTaxTotal, 338);
}

TEST_F(WorkingLinesTest, SameInputGivesSameAmountsWhateverCameBefore) {
    // A merge or a one-unit step earlier in the run must not change how later lines round.
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(3, 1));
    const WorkingLine fresh = only();
    ClearWorkingLines(ctx);

    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 2));
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 3));  // merge
    OneUnitLess(ctx, taxOn, ReadLines(ctx)[0].ID);
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(3, 1));
    // The goods 3 line is added last, so it is the last line read.
    const WorkingLine later = ReadLines(ctx).last();
    EXPECT_EQ(later.TaxPrice, fresh.TaxPrice);
    EXPECT_EQ(later.StuffPriceSum, fresh.StuffPriceSum);
}

// The totals cover only the lines of this terminal's temp id: 4088 with a tax of 338, plus goods 2
// at 12345 − 1234 = 11111 without tax. The other terminal's line is left out, and clearing this
// list leaves it in place.
TEST_F(WorkingLinesTest, TotalsAddUpEveryLineOfThisTerminalOnly) {
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1, 3));   // 4088, tax 338
    AddSelectedStuff(ctx, taxOff, kCustomer, pick(2, 1));  // 11111, discount 1234
    // A copy of the context that differs only in its temp id acts as a second terminal.
    DeskContext other = ctx;
    other.tempId = QStringLiteral("TERMINAL-B");
    AddSelectedStuff(other, taxOn, kCustomer, pick(3, 1));

    const DeskTotals t = CalcList(ctx);
    EXPECT_EQ(t.lineCount, 2);
    EXPECT_EQ(t.DeskTotal, 4088 + 11111);
    EXPECT_EQ(t.DeskTaxTotal, 338);
    EXPECT_EQ(t.lineDiscountTotal, 1234);

    ClearWorkingLines(ctx);
    EXPECT_EQ(CalcList(ctx).lineCount, 0);
    EXPECT_EQ(CalcList(other).lineCount, 1);
}

TEST_F(WorkingLinesTest, EmptyListTotalsAreZero) {
    const DeskTotals t = CalcList(ctx);
    EXPECT_EQ(t.lineCount, 0);
    EXPECT_EQ(t.DeskTotal, 0);
    EXPECT_EQ(t.DeskTaxTotal, 0);
    EXPECT_EQ(t.lineDiscountTotal, 0);
}

// The gross is 3 × 9000000000 + 4000000000 = 31000000000. The tax at 9 % is 2430000000 +
// 360000000, well past 2147483647, the most a 32-bit integer holds.
TEST_F(WorkingLinesTest, TaxTotalOfALargeRialInvoicePassesThirtyTwoBits) {
    addGoods({9, QStringLiteral("CAR"), QStringLiteral("خودرو"), 9'000'000'000});
    addGoods({10, QStringLiteral("GOLD"), QStringLiteral("سکه"), 4'000'000'000});
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(9, 3));   // tax 2,430,000,000
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(10, 1));  // tax 360,000,000
    const DeskTotals t = CalcList(ctx);
    EXPECT_EQ(t.DeskTaxTotal, 2'790'000'000);
    EXPECT_EQ(t.DeskTotal, 31'000'000'000 + 2'790'000'000);
}

// sink.answer is the reply given to the question. No keeps the line and yes deletes it, with the
// same warning asked both times. Once the line is gone, the call returns false without asking.
TEST_F(WorkingLinesTest, DeleteAsksFirstAndNoKeepsTheLine) {
    AddSelectedStuff(ctx, taxOn, kCustomer, pick(1));
    const qint64 id = only().ID;
    sink.answer = false;
    EXPECT_FALSE(DeleteLineAsked(ctx, id));
    EXPECT_EQ(CalcList(ctx).lineCount, 1);
    sink.answer = true;
    EXPECT_TRUE(DeleteLineAsked(ctx, id));
    EXPECT_EQ(CalcList(ctx).lineCount, 0);
    const auto asked = sink.messages();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].text, QStringLiteral("مایل به حذف می باشید؟"));
    EXPECT_EQ(asked[0].caption, QStringLiteral("هشدار"));
    // Nothing to delete: no question at all.
    EXPECT_FALSE(DeleteLineAsked(ctx, id));
    EXPECT_EQ(sink.messages().size(), 2);
}

TEST_F(WorkingLinesTest, LineLoadedIntoThePanelKeepsTheGoodsPercentForTheNextAdd) {
    // Units 50 and 51 name the part and the box of goods 20, which costs 1000 with 10 % off and
    // comes in boxes of 6.
    addUnit(50, QStringLiteral("عدد"));
    addUnit(51, QStringLiteral("کارتن"));
    addGoods({20, QStringLiteral("G20"), QStringLiteral("آب"), 1000, QStringLiteral("20"), 10, 6, 0, 50, 51});
    AddSelectedStuff(ctx, taxOff, kCustomer, pick(20, 2));
    // EntryFromLine fills the entry panel from the line: the goods, the count, and labels built
    // from the unit names and the box size.
    SelectedStuff panel = EntryFromLine(ctx, only());
    EXPECT_EQ(panel.stuffId, 20);
    EXPECT_DOUBLE_EQ(panel.count, 2);
    EXPECT_EQ(panel.partLabel, QStringLiteral("تعداد جزء (عدد)"));
    EXPECT_EQ(panel.boxLabel, QStringLiteral("کل (6 عدد در کارتن)"));
    // Re-adding 5 merges into the line. The discount comes out at the goods' 10 % of 1000 × 5 =
    // 500, so the percent survived the trip through the panel.
    panel.count = 5;
    AddSelectedStuff(ctx, taxOff, kCustomer, panel);
    EXPECT_EQ(only().DisPrice, 500);
}

// Apostrophes in the code, name and barcode are stored and matched as plain text. The proposal
// finds the line of count 1 and offers 2.
TEST_F(WorkingLinesTest, QuotesInTextsAreJustText) {
    addGoods({30, QStringLiteral("G'30"), QStringLiteral("it's tea"), 500, QStringLiteral("4'4")});
    AddSelectedStuff(ctx, taxOff, kCustomer, pick(30, 1));
    EXPECT_EQ(only().StuffName, QStringLiteral("it's tea"));
    EXPECT_DOUBLE_EQ(ProposeCount(ctx, QStringLiteral("G'30")), 2);
}

}  // namespace
