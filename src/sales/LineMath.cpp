/*
 * Integer arithmetic for one factor line. Counts and percents are scaled to integers once,
 * products are formed in 128-bit Wide, and RoundRatio or TruncRatio turn each exact ratio into a
 * whole amount, saturating at the qint64 range. ComputeLine combines these into gross, tax and the
 * line sums.
 */
#include "sales/LineMath.h"

#include <cmath>
#include <limits>

namespace tolka::sales {
namespace {

constexpr Wide kMilli = 1000;
constexpr Wide kMicro = 1000000;

qint64 saturate(Wide v) {
    constexpr Wide hi = std::numeric_limits<qint64>::max();
    constexpr Wide lo = std::numeric_limits<qint64>::min();
    if (v > hi) return std::numeric_limits<qint64>::max();
    if (v < lo) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(v);
}

// Non-finite input gives 0. llroundl rounds halves away from zero, so CountMilli(0.3), whose
// product lies just under 300, still gives 300.
qint64 scaled(long double v, long double scale) {
    if (!std::isfinite(v)) return 0;
    const long double s = v * scale;
    if (s >= static_cast<long double>(std::numeric_limits<qint64>::max()))
        return std::numeric_limits<qint64>::max();
    if (s <= static_cast<long double>(std::numeric_limits<qint64>::min()))
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::llroundl(s));
}

}  // namespace

qint64 RoundRatio(Wide num, Wide den) {
    if (den == 0) return 0;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const bool negative = num < 0;
    const Wide a = negative ? -num : num;
    Wide q = a / den;
    // Example: 7/2 gives q 3 with remainder 1, and 1 × 2 ≥ 2 makes it 4; -7/2 gives -4.
    if ((a % den) * 2 >= den) ++q;
    return saturate(negative ? -q : q);
}

qint64 TruncRatio(Wide num, Wide den) {
    if (den == 0) return 0;
    return saturate(num / den);  // C++ division truncates towards zero
}

qint64 CountMilli(double count) { return scaled(count, 1000.0L); }

qint64 FinalCountMilli(double stuffCount, qint64 boxes, qint64 countInBox) {
    return saturate(Wide(CountMilli(stuffCount)) + Wide(boxes) * countInBox * kMilli);
}

qint64 PercentMicro(long double percent) { return scaled(percent, 1000000.0L); }

qint64 GrossAmount(qint64 price, qint64 countMilli) { return RoundRatio(Wide(price) * countMilli, kMilli); }

qint64 PercentDiscount(qint64 salePrice, long double percent, qint64 countMilli) {
    // Example: price 1000, 10 % (10,000,000 micro), count 300 gives 3,000,000,000,000 /
    // 100,000,000,000 = 30.
    return TruncRatio(Wide(salePrice) * PercentMicro(percent) * countMilli, 100 * kMicro * kMilli);
}

qint64 TaxOf(qint64 base, long double taxPercent) {
    return RoundRatio(Wide(base) * PercentMicro(taxPercent), 100 * kMicro);
}

LineAmounts ComputeLine(const LineInput& in) {
    LineAmounts a;
    a.gross = GrossAmount(in.price, in.countMilli);
    a.discount = in.discount;
    if (in.taxApplies) {
        // Example: price 999, count 1500, discount 100. TruncatedNet taxes trunc(1398.5) = 1398;
        // RoundedGross taxes round(1498.5) − 100 = 1399.
        const qint64 base = in.base == TaxBase::TruncatedNet
                                ? TruncRatio(Wide(in.price) * in.countMilli - Wide(in.discount) * kMilli, kMilli)
                                : saturate(Wide(a.gross) - in.discount);
        a.tax = TaxOf(base, in.taxPercent);
    }
    a.sum = saturate(Wide(a.gross) - a.discount + a.tax);
    // The second price's sum reuses the first price's discount and tax.
    a.sum2 = in.secondPriceValid
                 ? saturate(Wide(GrossAmount(in.secondPrice, in.countMilli)) - a.discount + a.tax)
                 : 0;
    return a;
}

qint64 CarryDiscount(qint64 oldDiscount, qint64 oldCountMilli, qint64 newCountMilli) {
    if (oldCountMilli == 0) return 0;
    return TruncRatio(Wide(oldDiscount) * newCountMilli, oldCountMilli);
}

}  // namespace tolka::sales
