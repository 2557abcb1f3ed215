// The arithmetic of one line: gross, discount, tax and sums, exact wherever it rounds.
#include "desk/LineMath.h"

#include <gtest/gtest.h>

using namespace tolka::desk;

namespace {

// One row of the table: the inputs of a line and the tax and sum it must come to.
struct LineCase {
    const char* what;
    qint64 price;
    double count;
    qint64 discount;
    bool taxed;
    long double taxPercent;
    TaxBase base;
    qint64 tax, sum;
};

class LineCases : public ::testing::TestWithParam<LineCase> {};

// Besides the expected figures, every case must keep sum = gross − discount + tax. With the second
// price equal to the price, the second sum must equal the sum.
TEST_P(LineCases, SumIsGrossLessDiscountPlusTax) {
    const LineCase& c = GetParam();
    LineInput in;
    in.price = c.price;
    in.secondPrice = c.price;
    // Counts travel as thousandths, so 1.5 becomes 1500.
    in.countMilli = CountMilli(c.count);
    in.discount = c.discount;
    in.taxApplies = c.taxed;
    in.taxPercent = c.taxPercent;
    in.base = c.base;
    const LineAmounts a = ComputeLine(in);
    EXPECT_EQ(a.tax, c.tax) << c.what;
    EXPECT_EQ(a.sum, c.sum) << c.what;
    EXPECT_EQ(a.sum, a.gross - a.discount + a.tax) << c.what;
    EXPECT_EQ(a.sum2, a.sum) << c.what;  // same second price, same sum
}

// In the last case 1250 × −0.5 = −625. Its 9 % is −56.25, rounded to −56, so the sum is −625 − 56
// = −681.
INSTANTIATE_TEST_SUITE_P(
    Examples, LineCases,
    ::testing::Values(
        // 3750 × 9 % = 337.5, rounded half away from zero.
        LineCase{"1250 x 3 at 9 %", 1250, 3, 0, true, 9, TaxBase::TruncatedNet, 338, 4088},
        LineCase{"tax switched off", 1250, 3, 0, false, 9, TaxBase::TruncatedNet, 0, 3750},
        // The dialog's example: base 30000 − 1000, 9 %.
        LineCase{"discounted, rounded gross", 10000, 3, 1000, true, 9, TaxBase::RoundedGross, 2610, 31610},
        // 3 × 1.5 = 4.5: a new line taxes trunc(4.5) = 4 (0.4 → 0), a merge the gross 5 (0.5 → 1).
        LineCase{"new line truncates its base", 3, 1.5, 0, true, 10, TaxBase::TruncatedNet, 0, 5},
        LineCase{"merge rounds the gross", 3, 1.5, 0, true, 10, TaxBase::RoundedGross, 1, 6},
        LineCase{"negative count after Ctrl+Del", 1250, -0.5, 0, true, 9, TaxBase::RoundedGross, -56, -681}));

// PercentDiscount takes a price, a percent and a count in thousandths, and drops any fraction of
// the result.
TEST(LineMath, GoodsPercentDiscountIsTruncated) {
    // 12345 × 10 % = 1234.5 → 1234, never 1235.
    EXPECT_EQ(PercentDiscount(12345, 10, CountMilli(1)), 1234);
    EXPECT_EQ(PercentDiscount(12345, 10, CountMilli(3)), 3703);  // 3703.5
    EXPECT_EQ(PercentDiscount(12345, 0, CountMilli(3)), 0);
}

TEST(LineMath, FractionalCountsAreExactBeforeTruncation) {
    // 1000 × 10 % × 0.3 is 30; in doubles 0.3 is 0.2999… and a truncated product gives 29.
    EXPECT_EQ(PercentDiscount(1000, 10, CountMilli(0.3)), 30);
    EXPECT_EQ(GrossAmount(1000, CountMilli(0.3)), 300);
    // trunc(p × f − d) of an exact 1.1 × 1000 = 1100.
    LineInput in;
    in.price = 1000;
    in.countMilli = CountMilli(1.1);
    in.taxApplies = true;
    in.taxPercent = 10;
    in.base = TaxBase::TruncatedNet;
    EXPECT_EQ(ComputeLine(in).tax, 110);
}

// Both functions take an integer numerator and denominator, and either may be negative. 2 / −4 =
// −0.5, which rounds away from zero to −1 and truncates toward zero to 0.
TEST(LineMath, RoundingIsHalfAwayFromZeroBothWays) {
    struct R {
        qint64 num, den, rounded, truncated;
    };
    const R cases[] = {{5, 2, 3, 2}, {-5, 2, -3, -2}, {7, 2, 4, 3}, {1, 3, 0, 0}, {-1, 3, 0, 0}, {2, -4, -1, 0}};
    for (const R& r : cases) {
        EXPECT_EQ(RoundRatio(r.num, r.den), r.rounded) << r.num << "/" << r.den;
        EXPECT_EQ(TruncRatio(r.num, r.den), r.truncated) << r.num << "/" << r.den;
    }
}

// With the second price marked invalid, the second sum is 0 whatever price it holds. Once valid,
// 120 × 2 gives 240.
TEST(LineMath, InvalidSecondPriceWritesNoSecondSum) {
    LineInput in;
    in.price = 100;
    in.countMilli = CountMilli(2);
    in.secondPriceValid = false;
    EXPECT_EQ(ComputeLine(in).sum2, 0);
    in.secondPriceValid = true;
    in.secondPrice = 120;
    EXPECT_EQ(ComputeLine(in).sum2, 240);
}

TEST(LineMath, AmountsBeyondThirtyTwoBitsStayExact) {
    // A rial line of 3 × 9,000,000,000 at 9 %: every figure is past 2^31.
    LineInput in;
    in.price = 9'000'000'000;
    in.countMilli = CountMilli(3);
    in.taxApplies = true;
    in.taxPercent = 9;
    const LineAmounts a = ComputeLine(in);
    EXPECT_EQ(a.gross, 27'000'000'000);
    EXPECT_EQ(a.tax, 2'430'000'000);
    EXPECT_EQ(a.sum, 29'430'000'000);
}

// CarryDiscount scales a discount from the old count to the new one: 1000 × 3 / 4 = 750, and 100 ×
// 2 / 3 = 66.67 drops to 66.
TEST(LineMath, CarriedDiscountFollowsTheCount) {
    EXPECT_EQ(CarryDiscount(1000, CountMilli(4), CountMilli(3)), 750);
    EXPECT_EQ(CarryDiscount(1234, CountMilli(1), CountMilli(2)), 2468);
    EXPECT_EQ(CarryDiscount(100, CountMilli(3), CountMilli(2)), 66);  // truncated like every derived discount
    EXPECT_EQ(CarryDiscount(100, CountMilli(1), CountMilli(-1)), -100);
    // An old count of 0 gives 0 instead of dividing by zero.
    EXPECT_EQ(CarryDiscount(100, 0, CountMilli(1)), 0);
}

}  // namespace
