// The line dialog's arithmetic, its checks and its quick texts.
#include "DeskFixture.h"
#include "desk/LineEdit.h"
#include "desk/WorkingLines.h"

using namespace tolka;
using namespace tolka::desk;
using namespace tolka::desk::test;

namespace {

// Each test starts from one working line: goods 1, priced 10000, picked three times with tax on
// for customer 5, so its gross is 30000. Goods 2 costs 12000 and comes in packs of six.
class LineEditTest : public DeskFixture {
protected:
    // The first field turns tax on or off; the second stays 0 here, because WorkingLinesTest shows
    // that a 1 there writes no tax even with tax on.
    TaxState taxOn{true, 0};
    TaxState taxOff{false, 0};

    void SetUp() override {
        DeskFixture::SetUp();
        addGoods({1, QStringLiteral("G1"), QStringLiteral("پیتزا"), 10000, QStringLiteral("1")});
        addGoods({2, QStringLiteral("G2"), QStringLiteral("نوشابه"), 12000, QStringLiteral("2"), 0, 6});
        AddSelectedStuff(ctx, taxOn, 5, pick(1, 3));
    }
    // Reads the i-th line of this terminal's list afresh from the store; an index past the end
    // yields a default WorkingLine rather than failing.
    WorkingLine line(int i = 0) { return ReadLines(ctx).value(i); }
};

TEST_F(LineEditTest, PercentBecomesADiscountOfAllUnits) {
    // The values run unit price, discount, parts, packs, pack size, note.
    LineEditValues v{12000, 0, 2, 1, 6, {}};
    // 2 parts plus 1 pack of 6 is 8 units, held in thousandths.
    EXPECT_EQ(LineEditUnitsMilli(v), 8000);
    // 10 % of the gross 12000 × 8 = 96000.
    EXPECT_EQ(LineDiscountFromPercent(v, 10), 9600);
    // Above 100 counts as 100: the whole gross, which confirming accepts.
    EXPECT_DOUBLE_EQ(CapLinePercent(150), 100);
    // Capped at 100 %, the discount is the whole gross of 96000.
    EXPECT_EQ(LineDiscountFromPercent(v, 150), 96000);
    // Without packs the pack box is ignored whatever it shows.
    v.countInBox = 0;
    v.boxes = 4;
    // With a pack size of 0 only the 2 parts count, so the 4 packs add nothing.
    EXPECT_EQ(LineEditUnitsMilli(v), 2000);
    // 12000 × 2 × 10 % = 2400.
    EXPECT_EQ(LineDiscountFromPercent(v, 10), 2400);
    EXPECT_EQ(LineDiscountFromPercent({333, 0, 1, 0, 0, {}}, 50), 167);  // 166.5, half away from zero
}

// A step moves the parts or the packs by one and never touches the price or the pack size. In
// these cases a step down that would leave no units is refused, so a lone part, a lone pack or a
// fraction of a part stays; with packs left the parts stop at 0 rather than going below. Packs do
// not step without a pack size, and a step up stops at 99999999 parts or 999999 packs.
TEST_F(LineEditTest, PlusAndMinusStepTheCountsAndKeepAUnit) {
    struct Case {
        const char* what;
        LineEditValues before;
        LineCountField field;
        bool up;
        double count;
        int boxes;
    };
    const Case cases[] = {
        {"one part more", {1000, 0, 2, 0, 0, {}}, LineCountField::Parts, true, 3, 0},
        {"one part less", {1000, 0, 2, 0, 0, {}}, LineCountField::Parts, false, 1, 0},
        {"a weight keeps its fraction", {1000, 0, 2.5, 0, 0, {}}, LineCountField::Parts, true, 3.5, 0},
        {"the last part stays", {1000, 0, 1, 0, 0, {}}, LineCountField::Parts, false, 1, 0},
        {"less than a part stays", {1000, 0, 0.5, 0, 0, {}}, LineCountField::Parts, false, 0.5, 0},
        {"parts go to none while packs remain", {1000, 0, 0.5, 2, 6, {}}, LineCountField::Parts, false, 0, 2},
        {"a pack more", {1000, 0, 0, 2, 6, {}}, LineCountField::Boxes, true, 0, 3},
        {"a pack less", {1000, 0, 1, 2, 6, {}}, LineCountField::Boxes, false, 1, 1},
        {"the last pack stays without parts", {1000, 0, 0, 1, 6, {}}, LineCountField::Boxes, false, 0, 1},
        {"no packs without a pack size", {1000, 0, 1, 0, 0, {}}, LineCountField::Boxes, true, 1, 0},
        {"a negative count comes up", {1000, 0, -2, 0, 0, {}}, LineCountField::Parts, true, -1, 0},
        {"the typing bound", {1000, 0, 99999999, 0, 0, {}}, LineCountField::Parts, true, 99999999, 0},
        {"the packs' typing bound", {1000, 0, 0, 999999, 6, {}}, LineCountField::Boxes, true, 0, 999999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LineEditValues after = StepLineCount(c.before, c.field, c.up);
        EXPECT_DOUBLE_EQ(after.count, c.count);
        EXPECT_EQ(after.boxes, c.boxes);
        EXPECT_EQ(after.unitPrice, c.before.unitPrice);
        EXPECT_EQ(after.countInBox, c.before.countInBox);
    }
}

// The fixture line's gross of 30000 less the typed 1000 gives a base of 29000. At 9 % that base
// carries 2610 of tax, so the sum is 31610. The note is stored without its outer spaces.
TEST_F(LineEditTest, ConfirmRewritesTheLineWithTaxOnTheDiscountedBase) {
    const LineEditValues v{10000, 1000, 3, 0, 0, QStringLiteral("  بدون پیاز  ")};
    EXPECT_EQ(ConfirmLineEdit(ctx, taxOn, line(), v), LineEditOutcome::Saved);
    WorkingLine l = line();
    EXPECT_EQ(l.DisPrice, 1000);
    EXPECT_EQ(l.TaxPrice, 2610);
    EXPECT_EQ(l.StuffPriceSum, 31610);
    EXPECT_EQ(l.StuffDes, QStringLiteral("بدون پیاز"));

    // Confirming again with tax off rewrites the same line: there is no tax, and both the sum and
    // the second sum are 30000 − 1000.
    EXPECT_EQ(ConfirmLineEdit(ctx, taxOff, line(), v), LineEditOutcome::Saved);
    l = line();
    EXPECT_EQ(l.TaxPrice, 0);
    EXPECT_EQ(l.StuffPriceSum, 29000);
    EXPECT_EQ(l.StuffPrice2Sum, 29000);
}

// Each refused confirm returns its own outcome and says exactly one message. After all four
// refusals the line's sum and count are unchanged.
TEST_F(LineEditTest, RefusalsKeepTheLineAsItWas) {
    const WorkingLine before = line();
    struct Case {
        const char* what;
        LineEditValues v;
        LineEditOutcome outcome;
        QString toast;
    };
    // 30001 is one more than the gross of 10000 × 3. Packs with a pack size of 0 add no units, so
    // that case is refused like a zero count.
    const Case cases[] = {
        {"discount above the amount", {10000, 30001, 3, 0, 0, {}}, LineEditOutcome::DiscountTooHigh,
         QStringLiteral("مبلغ تخفیف نمی تواند بیشتر از مبلغ کالا باشد")},
        {"negative discount", {10000, -5000, 3, 0, 0, {}}, LineEditOutcome::DiscountNegative,
         QStringLiteral("مبلغ تخفیف صحیح نمی باشد")},
        {"no units", {10000, 0, 0, 0, 0, {}}, LineEditOutcome::NoUnits, QStringLiteral("تعداد نمی تواند صفر باشد")},
        {"packs of goods without packs", {10000, 0, 0, 3, 0, {}}, LineEditOutcome::NoUnits,
         QStringLiteral("تعداد نمی تواند صفر باشد")},
    };
    for (const Case& c : cases) {
        // Only the messages said during this call are compared, counted from the size before it.
        const auto before = sink.messages().size();
        EXPECT_EQ(ConfirmLineEdit(ctx, taxOn, line(), c.v), c.outcome) << c.what;
        const auto said = sink.messages().mid(before);
        ASSERT_EQ(said.size(), 1) << c.what;
        EXPECT_EQ(said[0].text, c.toast) << c.what;
    }
    const WorkingLine after = line();
    EXPECT_EQ(after.StuffPriceSum, before.StuffPriceSum);
    EXPECT_DOUBLE_EQ(after.StuffCount, before.StuffCount);
    // A discount equal to the amount is accepted.
    EXPECT_EQ(ConfirmLineEdit(ctx, taxOn, line(), {10000, 30000, 3, 0, 0, {}}), LineEditOutcome::Saved);
    // The base is then 0, so the tax and the sum are 0 as well.
    EXPECT_EQ(line().StuffPriceSum, 0);
}

// Goods 2 costs 12000 in packs of six. Its line is confirmed at a unit price of 11000 with 2 parts
// plus 1 pack, which is 8 units. The sum is 11000 × 8 = 88000, while the second price stays 12000
// and its sum is 12000 × 8 = 96000.
TEST_F(LineEditTest, PacksCountInTheUnitsAndTheLineKeepsItsSecondPrice) {
    AddSelectedStuff(ctx, taxOff, 5, pick(2, 1));
    // The second line, after the fixture's line of goods 1.
    const WorkingLine drinks = line(1);
    // Whatever goods the panel shows now, the line's own second price stays.
    EXPECT_EQ(ConfirmLineEdit(ctx, taxOff, drinks, {11000, 0, 2, 1, 6, {}}), LineEditOutcome::Saved);
    const WorkingLine l = line(1);
    EXPECT_EQ(l.StuffBox, 1);
    EXPECT_EQ(l.finalCountMilli(), 8000);
    EXPECT_EQ(l.StuffPriceSum, 88000);
    EXPECT_EQ(l.StuffPrice2, 12000);
    EXPECT_EQ(l.StuffPrice2Sum, 96000);
}

// A second row of goods 1, with count 7, is written straight into the store. Confirming the first
// line sets the count of both rows to 2, so the rewrite reaches every row of those goods and not
// only the line passed.
TEST_F(LineEditTest, TheSameGoodsOnTwoLinesIsRewrittenOnBoth) {
    Exec(ctx.db, QStringLiteral("insert into StuffListTemp(StuffID,StuffCode,StuffCount,StuffPrice,tempId) "
                                "values(1,'G1',7,10000,:t)"),
         {{"t", ctx.tempId}});
    ConfirmLineEdit(ctx, taxOff, line(), {10000, 0, 2, 0, 0, {}});
    EXPECT_DOUBLE_EQ(line(0).StuffCount, 2);
    EXPECT_DOUBLE_EQ(line(1).StuffCount, 2);
}

TEST_F(LineEditTest, QuickTextsAreDefinedChangedAndFreed) {
    // Saving again under Button3 replaces its text, so only two buttons remain. The apostrophe is
    // stored as plain text.
    EXPECT_TRUE(SaveQuickText(ctx.db, QStringLiteral("Button3"), QStringLiteral("  بدون سس ")));
    EXPECT_TRUE(SaveQuickText(ctx.db, QStringLiteral("Button3"), QStringLiteral("سس اضافه")));
    EXPECT_TRUE(SaveQuickText(ctx.db, QStringLiteral("Button7"), QStringLiteral("it's hot")));
    auto texts = LoadQuickTexts(ctx.db);
    ASSERT_EQ(texts.size(), 2);
    EXPECT_EQ(texts[0].btnName, QStringLiteral("Button3"));
    EXPECT_EQ(texts[0].tempName, QStringLiteral("سس اضافه"));
    EXPECT_EQ(texts[1].tempName, QStringLiteral("it's hot"));

    // A text of only spaces counts as empty: saving it returns false and frees Button3. Deleting
    // Button7 then leaves the tempText table with no rows at all.
    EXPECT_FALSE(SaveQuickText(ctx.db, QStringLiteral("Button3"), QStringLiteral("   ")));  // empty frees it
    DeleteQuickText(ctx.db, QStringLiteral("Button7"));
    EXPECT_TRUE(LoadQuickTexts(ctx.db).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from tempText")), 0);
}

// Eighteen texts are saved but only sixteen load, and the last is Button16, the sixteenth saved. A
// sort of the names as text would have put Button10 right after Button1.
TEST_F(LineEditTest, AtMostSixteenQuickTextsAreLoaded) {
    for (int i = 1; i <= 18; ++i)
        SaveQuickText(ctx.db, QStringLiteral("Button%1").arg(i), QStringLiteral("متن %1").arg(i));
    const auto texts = LoadQuickTexts(ctx.db);
    ASSERT_EQ(texts.size(), 16);
    EXPECT_EQ(texts.last().btnName, QStringLiteral("Button16"));
}

// The quick text goes in with one space on each side, five characters here, and the caret lands
// after it. From "abcd", start 1 with length 2 replaces "bc", so the caret is at 1 + 5 = 6. A
// start of 9, past the end of "ab", inserts at the end, so the caret is at 2 + 5 = 7.
TEST_F(LineEditTest, QuickTextGoesAtTheCaretReplacingTheSelection) {
    struct Case {
        QString note;
        int start, length;
        QString text;
        int caret;
    };
    const Case cases[] = {
        {QString(), 0, 0, QStringLiteral(" تند "), 5},
        {QStringLiteral("ab"), 1, 0, QStringLiteral("a تند b"), 6},
        {QStringLiteral("abcd"), 1, 2, QStringLiteral("a تند d"), 6},
        {QStringLiteral("ab"), 9, 9, QStringLiteral("ab تند "), 7},
    };
    for (const Case& c : cases) {
        const NoteEdit e = InsertQuickText(c.note, c.start, c.length, QStringLiteral("تند"));
        EXPECT_EQ(e.text, c.text);
        EXPECT_EQ(e.caret, c.caret);
    }
}

}  // namespace
