// The invoice discount, its two shortcuts and the tax switch.
#include "desk/InvoiceDiscount.h"
#include "store/ConfigIni.h"
#include "store/Paths.h"
#include "support/TempDb.h"

#include <gtest/gtest.h>

using namespace tolka;
using namespace tolka::desk;

namespace {

// A fresh fixture for each test, whose sink records the messages shown.
class InvoiceDiscountTest : public ::testing::Test {
protected:
    tolka::test::TempDb tmp;  // gives Config.ini a folder of its own
    tolka::test::RecordingSink sink;
};

TEST_F(InvoiceDiscountTest, ThousandsTrimTakesTheLastThreeDigits) {
    EXPECT_EQ(ThousandsTrim(125750), 750);
    // The last three digits become the discount, and 125750 − 750 = 125000.
    EXPECT_EQ(Payable(125750, *ThousandsTrim(125750)), 125000);
    EXPECT_EQ(ThousandsTrim(1000), 0);
    EXPECT_EQ(ThousandsTrim(1005), 5);
    // Totals under 1000, zero and negative totals give no trim.
    EXPECT_FALSE(ThousandsTrim(980).has_value());
    EXPECT_FALSE(ThousandsTrim(0).has_value());
    EXPECT_FALSE(ThousandsTrim(-1500).has_value());
}

TEST_F(InvoiceDiscountTest, PercentConversionGivesAWholeDiscountOfTheTotal) {
    struct Case {
        QString answer;
        qint64 total;
        std::optional<qint64> discount;
    };
    const Case cases[] = {
        {QStringLiteral("10"), 12345, 1235},  // 1234.5: the discount shown is the one used
        {QStringLiteral("10/5"), 10000, 1050},  // "/" is the decimal point of a Persian keyboard
        {QStringLiteral("۵"), 10000, 500},      // Persian digits, as the screen shows them
        {QStringLiteral("٥"), 10000, 500},      // Arabic-Indic digits
        {QStringLiteral("۱۰٫۵"), 10000, 1050},  // the Arabic decimal separator
        {QStringLiteral("0"), 12345, 0},
        {QStringLiteral("100"), 12345, 12345},
        {QStringLiteral("abc"), 12345, std::nullopt},
        {QStringLiteral("-1"), 12345, std::nullopt},
        {QStringLiteral("100.5"), 12345, std::nullopt},
        {QString(), 12345, std::nullopt},
    };
    // Each refused answer must show exactly one message, so the refusals are counted against the
    // sink.
    int refusals = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(DiscountFromPercent(c.answer, c.total), c.discount) << c.answer.toStdString();
        if (!c.discount) ++refusals;
    }
    const auto said = sink.messages();
    ASSERT_EQ(said.size(), refusals);
    for (const auto& m : said) EXPECT_EQ(m.text, QStringLiteral("درصد وارد شده صحیح نمی باشد"));
    // Offered for 1, not for 0.
    EXPECT_TRUE(PercentConversionOffered(1));
    EXPECT_FALSE(PercentConversionOffered(0));
}

TEST_F(InvoiceDiscountTest, DiscountAboveTheTotalLeavesThePayable) {
    EXPECT_EQ(PayableAfterDiscountChange(1000, 900), 100);
    EXPECT_EQ(PayableAfterDiscountChange(1000, 1000), 0);
    // A discount above the total gives no new payable.
    EXPECT_FALSE(PayableAfterDiscountChange(1000, 1001).has_value());
    // Typed digit by digit, 9 → 95 → 950 ends at 50: each step is measured against the total.
    qint64 payable = 1000;
    // 9 → 991, 95 → 905, 950 → 50; had a step been refused, the payable before it would have been
    // kept.
    for (const qint64 v : {9, 95, 950})
        if (auto p = PayableAfterDiscountChange(1000, v)) payable = *p;
    EXPECT_EQ(payable, 50);
}

TEST_F(InvoiceDiscountTest, TaxSwitchWhenTheDeskIsShown) {
    struct Case {
        const char* what;
        long double percent;
        QString checkTax;  // empty: not written
        bool on;
        quint8 withoutTax;
        QString label;
    };
    // The Config.ini value carries over between cases, so the first case relies on nothing having
    // been written yet.
    const Case cases[] = {
        {"no Config.ini value", 9, QString(), true, 0, QStringLiteral("ارزش افزوده (9%)")},
        {"switched on", 9, QStringLiteral("1"), true, 0, QStringLiteral("ارزش افزوده (9%)")},
        {"switched off", 9, QStringLiteral("0"), false, 1, QStringLiteral("ارزش افزوده (9%)")},
        {"unreadable counts as on", 9, QStringLiteral("yes"), true, 0, QStringLiteral("ارزش افزوده (9%)")},
        {"fraction", 9.5, QStringLiteral(" 1 "), true, 0, QStringLiteral("ارزش افزوده (9.5%)")},
        {"no tax percent", 0, QStringLiteral("1"), false, 1, QStringLiteral("ارزش افزوده (0%)")},
    };
    // The switch and the without-tax flag move together, and the label shows the percent as given,
    // 9.5 included.
    for (const Case& c : cases) {
        if (!c.checkTax.isEmpty()) WriteConfigValue(ConfigIniPath(), QStringLiteral("checkTax"), c.checkTax);
        const TaxSwitchView v = TaxSwitchOnShow(c.percent);
        EXPECT_EQ(v.state.taxSwitch, c.on) << c.what;
        EXPECT_EQ(v.state.withoutTax, c.withoutTax) << c.what;
        EXPECT_EQ(v.state.applies(), c.on) << c.what;
        EXPECT_EQ(v.struckOut, !c.on) << c.what;
        EXPECT_EQ(v.label, c.label) << c.what;
    }
}

TEST_F(InvoiceDiscountTest, ToggleStoresTheSwitchButAShownOffDeskStaysUntaxed) {
    TaxSwitchView v = TaxSwitchOnShow(9);
    // Toggling also writes the new setting to Config.ini.
    v = ToggleTaxSwitch(v);
    EXPECT_FALSE(v.state.taxSwitch);
    EXPECT_TRUE(v.struckOut);
    EXPECT_EQ(ReadConfigValue(ConfigIniPath(), QStringLiteral("checkTax")), QStringLiteral("0"));

    // Shown with the switch off, WithoutTax is 1: turning the switch on taxes nothing yet.
    v = TaxSwitchOnShow(9);
    v = ToggleTaxSwitch(v);
    EXPECT_TRUE(v.state.taxSwitch);
    EXPECT_FALSE(v.struckOut);
    // Switched on, but WithoutTax from the show is still 1, so tax does not apply yet.
    EXPECT_FALSE(v.state.applies());
    EXPECT_EQ(ReadConfigValue(ConfigIniPath(), QStringLiteral("checkTax")), QStringLiteral("1"));
    // The next time the desk is shown it reads the stored "1" and tax applies.
    EXPECT_TRUE(TaxSwitchOnShow(9).state.applies());
}

}  // namespace
