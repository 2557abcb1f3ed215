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

// A number typed on a Persian or Arabic layout reads as the Latin one, character for character.
TEST(Amounts, TypedNumbersInAnyDigitSet) {
    struct Case { const char16_t* typed; const char* latin; };
    const Case cases[] = {
        {u"۰۱۲۳۴۵۶۷۸۹", "0123456789"}, {u"٠١٢٣٤٥٦٧٨٩", "0123456789"},
        {u"۱۲٫۵", "12.5"},          // Arabic decimal separator
        {u"۱٬۲۵۰", "1,250"},        // Arabic thousands separator
        {u"۱،۲۵۰", "1,250"},        // Persian comma
        {u"09۱2", "0912"}, {u"-۵", "-5"}, {u"", ""},
        {u"ab", "ab"},              // letters stay as they are
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf16(c.typed);
        EXPECT_EQ(LatinNumberText(typed), QString::fromLatin1(c.latin)) << typed.toStdString();
    }
}

}  // namespace
}  // namespace tolka
