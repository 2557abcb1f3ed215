#pragma once
// The arithmetic of one line of a factor (the desk's working lines and the saved lines alike):
// gross, discount, tax and line sums.
//
// Counts are kept to three decimals (milli-units) and percents to six, so every amount is an
// exact ratio of integers before it becomes a whole amount. Reals never reach a rounding step:
// 0.3 × 1000 × 10 % is 30, not the 29 that a truncated double product gives.
//
// One rule turns a ratio into a whole amount wherever the desk rounds: halves away from zero
// (RoundRatio, the same result as RoundAmount on the exact value). Truncation (TruncRatio,
// towards zero) is used only where it is meant: a line discount from the goods' percent and the
// tax base of a new line. Nothing depends on what the cashier did earlier in the run.
#include <QtGlobal>

namespace tolka::sales {

using Wide = __int128;

// Halves away from zero; den must not be 0 (0 is returned then). Saturates at the 64-bit range.
qint64 RoundRatio(Wide num, Wide den);
// Towards zero; den must not be 0 (0 is returned then).
qint64 TruncRatio(Wide num, Wide den);

// A count as milli-units (three decimals), halves away from zero.
qint64 CountMilli(double count);
// StuffCount + StuffBox × countInBox, in milli-units.
qint64 FinalCountMilli(double stuffCount, qint64 boxes, qint64 countInBox);
// A percent as millionths of a percent.
qint64 PercentMicro(long double percent);

// RoundAmount(price × count).
qint64 GrossAmount(qint64 price, qint64 countMilli);
// trunc(salePrice × percent / 100 × count): the goods' own discount for a whole line.
qint64 PercentDiscount(qint64 salePrice, long double percent, qint64 countMilli);
// RoundAmount(base × taxPercent / 100).
qint64 TaxOf(qint64 base, long double taxPercent);

// Which tax base a write uses: a new line taxes trunc(price × count − discount); a merge, a
// one-unit change and the line dialog tax the rounded gross less the discount.
enum class TaxBase { TruncatedNet, RoundedGross };

struct LineInput {
    qint64 price = 0;         // StuffPrice
    qint64 secondPrice = 0;   // StuffPrice2
    bool secondPriceValid = true;  // false: StuffPrice2Sum is written as 0
    qint64 countMilli = 0;    // final count
    qint64 discount = 0;      // DisPrice of the whole line
    bool taxApplies = false;
    long double taxPercent = 0;
    TaxBase base = TaxBase::RoundedGross;
};

struct LineAmounts {
    qint64 gross = 0;
    qint64 discount = 0;     // DisPrice
    qint64 tax = 0;          // TaxPrice
    qint64 sum = 0;          // StuffPriceSum = gross − DisPrice + TaxPrice
    qint64 sum2 = 0;         // StuffPrice2Sum
};

LineAmounts ComputeLine(const LineInput& in);

// The discount of a line whose final count changes by a one-unit step: the stored discount in
// proportion to the new count, truncated like every discount the desk derives. A typed
// discount thus keeps its share of the line; 0 when the old count was 0.
qint64 CarryDiscount(qint64 oldDiscount, qint64 oldCountMilli, qint64 newCountMilli);

}  // namespace tolka::sales
