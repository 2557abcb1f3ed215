// The stored password and the conversion of a login answer: pure, no network.
#include "account/LoginAnswer.h"
#include "account/StoredPassword.h"
#include "common/Cipher.h"

#include <gtest/gtest.h>

using namespace tolka;

// Each case enciphers user plus password with MakeStoredPassword, then reads it back against the
// trimmed user name. readBack pins which blanks are dropped and which user-name text inside the
// password must survive.
TEST(StoredPassword, ReadsBackWhatWasStored) {
    struct Case {
        const char* user;
        const char* password;
        const char* readBack;
    };
    // The non-Latin user names matter because deciphering turns Persian yeh into the Arabic one
    // and Persian digits into Latin ones (see the cipher tests), so the deciphered user part can
    // differ from the typed name.
    const Case cases[] = {
        {"demo", "demo1234", "demo1234"},
        {"ali", "xaliali", "xaliali"},      // the user name inside the password stays
        {"ali", "ali2024", "ali2024"},      // even at its start
        {"Ali", "ALIpass", "ALIpass"},
        {" user ", " pass word ", "pass word"},  // both trimmed when stored
        {"کاربر", "رمز پنهان", "رمز پنهان"},
        {"علی", "pass12", "pass12"},            // Persian yeh in the user name
        {"مدیر۲", "secret", "secret"},          // Persian digits in the user name
        {"يوسف", "abc", "abc"},                 // Arabic yeh as typed
    };
    for (const Case& c : cases) {
        const QString user = QString::fromUtf8(c.user);
        const QString stored = MakeStoredPassword(user, QString::fromUtf8(c.password));
        // The stored text must not hold the trimmed password in the clear.
        EXPECT_FALSE(stored.contains(QString::fromUtf8(c.password).trimmed())) << c.password;
        // The Settings row keeps the user trimmed, and that is what reading compares with.
        EXPECT_EQ(ReadStoredPassword(stored, user.trimmed()), QString::fromUtf8(c.readBack)) << c.user << "/" << c.password;
    }
    // An empty stored value reads back as empty, whatever the user.
    EXPECT_EQ(ReadStoredPassword(QString(), QStringLiteral("demo")), QString());
}

// Pins the stored format: user name and password run together, enciphered with the account key, so
// changing either would no longer read values stored before.
TEST(StoredPassword, UsesTheAccountKey) {
    const QString stored = MakeStoredPassword(QStringLiteral("demo"), QStringLiteral("pw"));
    EXPECT_EQ(DecipherText(stored, QStringLiteral("kmtrb")), QStringLiteral("demopw"));
}

namespace {
// Builds a one-element JSON array answer with finId and tax put into the placeholders; the names
// are percent-encoded with '+' for blanks.
AnswerPtr LoginAnswer(const QString& tax, const QString& finId = QStringLiteral("2")) {
    QString text = QStringLiteral(R"([{"result":"1","msg":"s1d","finId":"@FIN@","fundId":"3","storeId":"4","veskTyp":"1","userId":"9",
        "userNameFamily":"%D9%85%D8%AF%DB%8C%D8%B1+%DA%A9%D8%A7%D9%81%D9%87","shopName":"%DA%A9%D8%A7%D9%81%D9%87+a%2Bb",
        "tax":"@TAX@","currencyId":"1"}])");
    return ParseAnswer(text.replace(QStringLiteral("@FIN@"), finId).replace(QStringLiteral("@TAX@"), tax));
}
}  // namespace

TEST(LoginAnswerConversion, TaxTexts) {
    struct Case {
        const char* tax;
        double expected;
    };
    // The tax may use '/', ',' or '.' as the decimal mark and may itself be percent-encoded, so
    // '9%2F5' gives 9.5; empty or unreadable text gives 0 rather than an error.
    const Case cases[] = {{"9/5", 9.5}, {"9,5", 9.5}, {"9.5", 9.5}, {"9%2F5", 9.5}, {"10", 10}, {"", 0}, {"abc", 0}};
    for (const Case& c : cases) {
        const LoginValues v = ConvertLoginAnswer(*LoginAnswer(QString::fromUtf8(c.tax)), true);
        EXPECT_DOUBLE_EQ(static_cast<double>(v.tax), c.expected) << c.tax;
    }
}

TEST(LoginAnswerConversion, NamesIdsAndSession) {
    const LoginValues v = ConvertLoginAnswer(*LoginAnswer(QStringLiteral("9")), true);
    // The session cookie is the answer's msg behind the PHPSESSID name.
    EXPECT_EQ(v.SessionCookie, QStringLiteral("PHPSESSID=s1d"));
    EXPECT_EQ(v.UserNameFamily, QStringLiteral("مدیر کافه"));
    EXPECT_EQ(v.ShopName, QStringLiteral("کافه a+b"));
    EXPECT_EQ(v.finId, 2);
    EXPECT_EQ(v.fundId, 3);
    EXPECT_EQ(v.storeId, 4);
    EXPECT_EQ(v.storeIdText, QStringLiteral("4"));
    EXPECT_EQ(v.userId, 9);
    EXPECT_EQ(v.VeskTyp, 1);
    EXPECT_EQ(v.CurrencyId, 1);
    EXPECT_EQ(v.CurrencyName, QStringLiteral("تومان"));

    // A bare object is accepted as well as an array; a non-numeric veskTyp and an empty currencyId
    // both become 0, and currency 0 takes the other name.
    const AnswerPtr plain = ParseAnswer(QStringLiteral(R"({"result":"1","msg":"x","finId":"1","fundId":"1","storeId":"1","userId":"1","veskTyp":"?","currencyId":""})"));
    const LoginValues p = ConvertLoginAnswer(*plain, true);
    EXPECT_EQ(p.VeskTyp, 0);
    EXPECT_EQ(p.CurrencyId, 0);
    EXPECT_EQ(p.CurrencyName, QStringLiteral("ریال"));
}

TEST(LoginAnswerConversion, IdsThatAreNotWholeNumbersStopTheLogin) {
    for (const char* member : {"finId", "fundId", "storeId", "userId"}) {
        QString text = QStringLiteral(R"({"result":"1","msg":"x","finId":"1","fundId":"1","storeId":"1","userId":"1"})");
        // Swaps only this member's value for 1.5, since each member name appears once in the text.
        text.replace(QStringLiteral("\"%1\":\"1\"").arg(QLatin1String(member)), QStringLiteral("\"%1\":\"1.5\"").arg(QLatin1String(member)));
        const AnswerPtr a = ParseAnswer(text);
        try {
            ConvertLoginAnswer(*a, true);
            ADD_FAILURE() << member << " accepted";
        } catch (const LoginConversionError& e) {
            EXPECT_EQ(e.text(), QStringLiteral("'1.5' is not a valid integer value")) << member;
        }
    }
    // The silent login does not use the user id.
    const AnswerPtr noUser = ParseAnswer(QStringLiteral(R"({"result":"1","msg":"x","finId":"1","fundId":"1","storeId":"1","userId":"?"})"));
    // With the second argument false the user id is not converted, so an unreadable one does not
    // throw.
    EXPECT_NO_THROW(ConvertLoginAnswer(*noUser, false));
}
