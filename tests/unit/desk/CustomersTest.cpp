// The invoice's customer: mobile lookup, the default customer and address suggestions.
#include "DeskFixture.h"
#include "desk/Customers.h"
#include "store/ConfigIni.h"
#include "store/Paths.h"

using namespace tolka;
using namespace tolka::desk;
using namespace tolka::desk::test;

namespace {

// The fixture adds three customers on top of DeskFixture's store. Customer 1 has an address and
// customer 2 has none. Customer 3's name and mobile both hold an apostrophe, so lookups are
// checked against quoting.
class CustomersTest : public DeskFixture {
protected:
    void SetUp() override {
        // DeskFixture::SetUp must run first, because it sets ctx.db, which addCustomer writes
        // through.
        DeskFixture::SetUp();
        addCustomer(1, QStringLiteral("علی"), QStringLiteral("09121234567"), QStringLiteral("تهران، خیابان یک"));
        addCustomer(2, QStringLiteral("مریم"), QStringLiteral("09350000000"));
        addCustomer(3, QStringLiteral("O'Neil"), QStringLiteral("0912'345678"));
    }
    // Writes straight into RecentAddrUsers, the table RecentAddresses reads. Bound values keep
    // quotes, percent signs and underscores as plain text.
    void addAddress(qint64 customer, const QString& addr) {
        Exec(ctx.db, QStringLiteral("insert into RecentAddrUsers(RAU_ID,RAU_Addr) values(:c,:a)"),
             {{"c", customer}, {"a", addr}});
    }
};

// A toast is expected only when withMessages is true and the lookup fails, either because the
// number is not 11 digits or because no customer has it.
TEST_F(CustomersTest, MobileLookupSpeaksOnlyWhenAsked) {
    struct Case {
        const char* what;
        QString mobile;
        bool withMessages;
        std::optional<qint64> found;
        QString toast;  // empty: none
    };
    const QString wrongLength = QStringLiteral("تلفن همراه را بصورت 11 رقمی همراه با صفر وارد نمایید");
    const QString unknown = QStringLiteral("تلفن همراه وارد شده در سیستم یافت نشد");
    const Case cases[] = {
        {"known, silent", QStringLiteral("09121234567"), false, 1, {}},
        {"known, asked", QStringLiteral("09350000000"), true, 2, {}},
        {"ten digits, silent", QStringLiteral("0912123456"), false, std::nullopt, {}},
        {"ten digits, asked", QStringLiteral("0912123456"), true, std::nullopt, wrongLength},
        {"not on file, silent", QStringLiteral("09999999999"), false, std::nullopt, {}},
        {"not on file, asked", QStringLiteral("09999999999"), true, std::nullopt, unknown},
        {"a quote is only a character", QStringLiteral("0912'345678"), true, 3, {}},
    };
    for (const Case& c : cases) {
        // The sink's message count before the call marks where this call's messages start.
        const int before = static_cast<int>(sink.messages().size());
        EXPECT_EQ(MobileLookup(ctx.db, c.mobile, c.withMessages), c.found) << c.what;
        // mid(before) keeps only the messages produced by this lookup.
        const auto said = sink.messages().mid(before);
        if (c.toast.isEmpty()) {
            EXPECT_TRUE(said.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(said.size(), 1) << c.what;
            EXPECT_EQ(said[0].text, c.toast) << c.what;
        }
    }
    // Lookups only read: the store still holds just the three customers from SetUp.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Customers")), 3);
}

// A number typed on a Persian keyboard or sent from a phone, in Persian or Arabic-Indic digits
// or with blanks, is the stored number; an older record in Persian digits is found by Latin ones.
TEST_F(CustomersTest, MobileLookupTakesEveryDigitSet) {
    // Customer 4's mobile is stored in Persian digits, so digit folding is checked on the stored
    // side as well as on the typed side.
    addCustomer(4, QStringLiteral("رضا"), QString::fromUtf16(u"\u06F0\u06F9\u06F3\u06F0\u06F1\u06F1\u06F1\u06F2\u06F2\u06F3\u06F3"));
    const struct {
        const char* what;
        const char16_t* mobile;
        std::optional<qint64> found;
    } cases[] = {
        {"Persian digits", u"\u06F0\u06F9\u06F1\u06F2\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7", 1},
        {"Arabic-Indic digits", u"\u0660\u0669\u0661\u0662\u0661\u0662\u0663\u0664\u0665\u0666\u0667", 1},
        {"mixed sets", u"0912\u06F1\u06F2\u06F3\u0664\u0665\u0666\u0667", 1},
        {"blanks and ZWNJ between", u" 0912 123\u200C4567 ", 1},
        {"stored in Persian digits, typed in Latin", u"09301112233", 4},
        {"stored in Persian digits, typed in Arabic-Indic", u"\u0660\u0669\u0663\u0660\u0661\u0661\u0661\u0662\u0662\u0663\u0663", 4},
        {"ten Persian digits", u"\u06F0\u06F9\u06F1\u06F2\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6", std::nullopt},
    };
    // Every call passes false, so no message is involved. Ten digits still find nothing once
    // folded.
    for (const auto& c : cases) EXPECT_EQ(MobileLookup(ctx.db, QString::fromUtf16(c.mobile), false), c.found) << c.what;
    // Only the comparison folds.
    EXPECT_EQ(LoadCustomer(ctx.db, 4)->mobile,
              QString::fromUtf16(u"\u06F0\u06F9\u06F3\u06F0\u06F1\u06F1\u06F1\u06F2\u06F2\u06F3\u06F3"));
}

// Only Latin digits and backspace are accepted here. A Persian digit is refused by the box, even
// though MobileLookup folds it.
TEST_F(CustomersTest, MobileBoxTakesDigitsAndBackspaceOnly) {
    for (const QChar c : QStringLiteral("0123456789\b")) EXPECT_TRUE(MobileKeyAccepted(c)) << int(c.unicode());
    for (const QChar c : QStringLiteral("a+-۱ '")) EXPECT_FALSE(MobileKeyAccepted(c)) << int(c.unicode());
}

TEST_F(CustomersTest, ChoosingACustomerFillsMobileAndReplacesTheAddress) {
    // The address is optional. An empty string clears the address box, and no value leaves the box
    // as it was.
    CustomerBoxes b = CustomerChanged(ctx.db, 1, true, false);
    EXPECT_EQ(b.mobile, QStringLiteral("09121234567"));
    EXPECT_EQ(b.address, QStringLiteral("تهران، خیابان یک"));
    // A customer without an address clears what was typed before.
    b = CustomerChanged(ctx.db, 2, true, false);
    EXPECT_EQ(b.address, QString());
    // A held invoice keeps its own address.
    b = CustomerChanged(ctx.db, 1, true, true);
    EXPECT_EQ(b.mobile, QStringLiteral("09121234567"));
    EXPECT_FALSE(b.address.has_value());
    // No customer shown: both boxes empty.
    b = CustomerChanged(ctx.db, -1, false, false);
    EXPECT_TRUE(b.mobile.isEmpty());
    EXPECT_EQ(b.address, QString());
}

TEST_F(CustomersTest, DefaultCustomerIsStoredAndTold) {
    // TempDb starts without a Config.ini, so the default customer reads as -1.
    EXPECT_EQ(ReadDefaultCustomer(), -1);  // no Config.ini at all
    EXPECT_EQ(SetDefaultCustomer(2, QStringLiteral("مریم")), 2);
    // The choice is written as the UserDef key of Config.ini.
    EXPECT_EQ(ReadConfigValue(ConfigIniPath(), QStringLiteral("UserDef")), QStringLiteral("2"));
    EXPECT_EQ(ReadDefaultCustomer(), 2);
    EXPECT_EQ(SetDefaultCustomer(-1, QString()), -1);
    EXPECT_EQ(ReadDefaultCustomer(), -1);
    // A UserDef that is not a number also reads as -1.
    WriteConfigValue(ConfigIniPath(), QStringLiteral("UserDef"), QStringLiteral("x"));
    EXPECT_EQ(ReadDefaultCustomer(), -1);

    // Only the two SetDefaultCustomer calls speak. The reads and the direct config write add no
    // message.
    const auto said = sink.messages();
    ASSERT_EQ(said.size(), 2);
    EXPECT_EQ(said[0].text, QStringLiteral("مشتری پیش فرض به \"مریم\" تغییر پیدا کرد"));
    EXPECT_EQ(said[1].text, QStringLiteral("مشتری پیش فرض حذف شد"));
}

// Customer 1 gets three recent addresses and customer 2 gets one. The apostrophe, percent sign and
// underscore check that the filter is matched as plain contained text, not as a pattern.
TEST_F(CustomersTest, AddressSuggestionsFilterByContainedText) {
    addAddress(1, QStringLiteral("تهران، خیابان آزادی"));
    addAddress(1, QStringLiteral("کرج، میدان اصلی"));
    addAddress(1, QStringLiteral("O'Hare St. 50%_off"));
    addAddress(2, QStringLiteral("تهران، ونک"));
    struct Case {
        QString filter;
        QStringList found;
    };
    const Case cases[] = {
        {QString(), {QStringLiteral("تهران، خیابان آزادی"), QStringLiteral("کرج، میدان اصلی"), QStringLiteral("O'Hare St. 50%_off")}},
        {QStringLiteral("  تهران "), {QStringLiteral("تهران، خیابان آزادی")}},
        {QStringLiteral("O'Hare"), {QStringLiteral("O'Hare St. 50%_off")}},
        {QStringLiteral("50%_"), {QStringLiteral("O'Hare St. 50%_off")}},
        {QStringLiteral("%"), {QStringLiteral("O'Hare St. 50%_off")}},  // a typed % is a percent sign
        {QStringLiteral("ونک"), {}},  // another customer's address
    };
    // The lists are compared in order. An empty filter gives all of customer 1's addresses in the
    // order they were added. A filter is trimmed before matching, as the padded case shows. The
    // address stored on the Customers row is not among the suggestions.
    for (const Case& c : cases) EXPECT_EQ(RecentAddresses(ctx.db, 1, c.filter), c.found) << c.filter.toStdString();
}

}  // namespace
