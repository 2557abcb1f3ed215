#include "common/Amounts.h"

#include <gtest/gtest.h>

namespace tolka {
namespace {

TEST(Amounts, RoundsHalvesAwayFromZero) {
    struct Case { long double v; qint64 rounded; };
    const Case cases[] = {
        {2610.4L, 2610},
        {2610.5L, 2611},
        {-2610.5L, -2611},
        {-2610.4L, -2610},
        {0.5L, 1},
        {-0.5L, -1},
        {0.0L, 0},
        // floor(v + 0.5) gets this one wrong in double arithmetic
        {static_cast<long double>(0.49999999999999994), 0},
        {1234567890123.5L, 1234567890124},
    };
    for (const Case& c : cases) EXPECT_EQ(RoundAmount(c.v), c.rounded) << static_cast<double>(c.v);
}

TEST(Amounts, GroupsThousands) {
    struct Case { const char* digits; const char* grouped; };
    const Case cases[] = {
        {"1234567", "1,234,567"}, {"1000", "1,000"}, {"999", "999"}, {"123456", "123,456"},
        {"", ""}, {"7", "7"}, {"-123456", "-123,456"}, {"-1234", "-1,234"}, {"-12", "-12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupThousands(QString::fromLatin1(c.digits)), QString::fromLatin1(c.grouped)) << c.digits;
}

}  // namespace
}  // namespace tolka
