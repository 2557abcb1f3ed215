/*
 * Checks the text cipher: EncipherText turns each character into one byte through the code page,
 * enciphers the bytes with a key and returns padded base64, and DecipherText reverses this and
 * trims blanks from the result. The tests pin that the output is deterministic, depends on the
 * key, has the expected length, round-trips, and that a change shows only from its own byte on.
 * The account and waiter keys are process-wide, with built-in defaults that SetCipherKeys can
 * override. The tests that set the keys end by passing empty values, so later tests see the
 * built-in keys again.
 */
#include "common/Cipher.h"

#include "common/CodePage.h"

#include <QThread>
#include <gtest/gtest.h>

namespace tolka {
namespace {

// Same text as the waiter key's built-in default.
const QString kKey = QStringLiteral("KmTrB507");

TEST(Cipher, IsDeterministicAndDependsOnTheKey) {
    const QString plain = QStringLiteral("09121234567");
    const QString enc = EncipherText(plain, kKey);
    EXPECT_EQ(EncipherText(plain, kKey), enc);
    EXPECT_NE(enc, plain);
    EXPECT_NE(EncipherText(plain, QStringLiteral("kmtrb")), enc);
    EXPECT_NE(EncipherText(plain, QStringLiteral("KmTrB508")), enc);
    // Deciphering with another key must not give the plain text back.
    EXPECT_NE(DecipherText(enc, QStringLiteral("kmtrb")), plain);
}

TEST(Cipher, EmptyStaysEmpty) {
    EXPECT_EQ(EncipherText(QString(), kKey), QString());
    EXPECT_EQ(DecipherText(QString(), kKey), QString());
    EXPECT_EQ(DecipherText(QStringLiteral(" \r\n"), kKey), QString());
}

TEST(Cipher, OutputIsPaddedBase64OfOneBytePerCharacter) {
    // Plain and enciphered lengths: base64 gives 4 characters per 3 bytes, rounded up with
    // padding, so 7 bytes give 12.
    const std::pair<int, int> lengths[] = {{1, 4}, {5, 8}, {6, 8}, {7, 12}};
    for (const auto& [plainLength, encLength] : lengths) {
        const QString enc = EncipherText(QString(plainLength, QLatin1Char('x')), kKey);
        EXPECT_EQ(enc.size(), encLength) << plainLength;
        // Strict decoding yields nothing for malformed base64, so this checks validity too.
        EXPECT_EQ(QByteArray::fromBase64(enc.toLatin1(), QByteArray::AbortOnBase64DecodingErrors).size(), plainLength);
    }
    // Persian letters take one byte each, like ASCII
    EXPECT_EQ(EncipherText(QStringLiteral("سلام"), kKey).size(), 8);
}

TEST(Cipher, RoundTripLosesOnlyEdgeBlanks) {
    struct Case { QString plain; QString back; };
    const Case cases[] = {
        {QStringLiteral("secret"), QStringLiteral("secret")},
        {QStringLiteral("  pass word\t\r\n"), QStringLiteral("pass word")},
        {QStringLiteral("کارت پرداخت ۱۲۳"), QStringLiteral("کارت پرداخت 123")},
        // the code page has one yeh: a Persian yeh comes back as the Arabic one
        {QStringLiteral("علی"), QStringLiteral("عل") + QChar(0x064A)},
        {QStringLiteral("p@ss:/\\;'\""), QStringLiteral("p@ss:/\\;'\"")},
    };
    for (const Case& c : cases) {
        const QString enc = EncipherText(c.plain, kKey);
        EXPECT_EQ(DecipherText(enc, kKey), c.back) << c.plain.toStdString();
        // stored values often pick up blanks and line ends around them
        EXPECT_EQ(DecipherText(QStringLiteral(" \t") + enc + QStringLiteral("\r\n"), kKey), c.back);
    }
}

// 8-bit feedback: a change reaches the cipher at its own byte and never before it.
TEST(Cipher, ChangeShowsFromItsOwnByteOn) {
    const QString plain = QStringLiteral("0123456789abcdefghijklmnop");
    const QByteArray base = QByteArray::fromBase64(EncipherText(plain, kKey).toLatin1());
    // Covers the first and last of the 26 bytes and the ones around 16.
    for (int at : {0, 1, 15, 16, 17, 25}) {
        QString changed = plain;
        changed[at] = QLatin1Char('#');
        const QByteArray other = QByteArray::fromBase64(EncipherText(changed, kKey).toLatin1());
        ASSERT_EQ(other.size(), base.size());
        // Equal earlier bytes and a different byte here mean each output byte depends on the plain
        // text up to it; some later byte must change too.
        EXPECT_EQ(other.left(at), base.left(at)) << at;
        EXPECT_NE(other.at(at), base.at(at)) << at;
        if (at + 1 < base.size()) {
            EXPECT_NE(other.mid(at + 1), base.mid(at + 1)) << at;
        }
    }
}

TEST(Cipher, KeysHaveBuiltInDefaultsAndOverrides) {
    EXPECT_EQ(AccountCipherKey(), QStringLiteral("kmtrb"));
    EXPECT_EQ(WaiterCipherKey(), QStringLiteral("KmTrB507"));

    SetCipherKeys(QStringLiteral("acc-1"), QStringLiteral("wai-1"));
    EXPECT_EQ(AccountCipherKey(), QStringLiteral("acc-1"));
    EXPECT_EQ(WaiterCipherKey(), QStringLiteral("wai-1"));

    // a missing settings entry must not mean an empty key
    SetCipherKeys(QString(), QStringLiteral("wai-2"));
    EXPECT_EQ(AccountCipherKey(), QStringLiteral("kmtrb"));
    EXPECT_EQ(WaiterCipherKey(), QStringLiteral("wai-2"));

    SetCipherKeys(QString(), QString());
    EXPECT_EQ(WaiterCipherKey(), QStringLiteral("KmTrB507"));
}

TEST(Cipher, KeysCanBeReadWhileBeingSet) {
    std::atomic<bool> torn{false};
    QThread* reader = QThread::create([&] {
        for (int i = 0; i < 20000; ++i) {
            const QString k = AccountCipherKey();
            // Any value but the two being set would be a torn read.
            if (k != QStringLiteral("kmtrb") && k != QStringLiteral("account-override")) torn = true;
        }
    });
    reader->start();
    for (int i = 0; i < 20000; ++i)
        SetCipherKeys(i % 2 ? QStringLiteral("account-override") : QString(), QString());
    reader->wait();
    delete reader;
    // Restores the built-in keys for later tests.
    SetCipherKeys(QString(), QString());
    EXPECT_FALSE(torn);
}

}  // namespace
}  // namespace tolka
