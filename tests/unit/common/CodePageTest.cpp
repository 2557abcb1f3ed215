/*
 * Checks ToAnsi and FromAnsi, the one-byte code page used for text. Every byte round-trips through
 * a single character, and the mapping matches the system's Windows-1256 table. Persian characters
 * without a byte of their own go to the nearest one, and anything else becomes '?'.
 */
#include "common/CodePage.h"

#include <gtest/gtest.h>
#include <iconv.h>

namespace tolka {
namespace {

// One-byte array holding b, also for values above 127.
QByteArray Byte(int b) { return QByteArray(1, static_cast<char>(b)); }

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const QString text = FromAnsi(Byte(b));
        // Every byte, control bytes included, decodes to exactly one UTF-16 unit.
        ASSERT_EQ(text.size(), 1) << b;
        EXPECT_EQ(ToAnsi(text), Byte(b)) << "byte " << b << " U+" << std::hex << int(text.at(0).unicode());
    }
}

// glibc's own CP1256 converter is an independent copy of the published table.
TEST(CodePage, MatchesTheSystemsWindows1256Table) {
    iconv_t cd = iconv_open("UTF-16LE", "CP1256");
    // Skipped, not failed, where iconv lacks CP1256.
    if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP1256 converter installed";
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        unsigned char out[4] = {};
        char* inp = &in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof(out);
        ASSERT_NE(iconv(cd, &inp, &inLeft, &outp, &outLeft), static_cast<size_t>(-1)) << b;
        // Two of the four bytes left means iconv wrote exactly one UTF-16LE unit, assembled low
        // byte first next.
        ASSERT_EQ(outLeft, 2u) << b;
        const char16_t expected = static_cast<char16_t>(out[0] | out[1] << 8);
        EXPECT_EQ(int(FromAnsi(Byte(b)).at(0).unicode()), int(expected)) << "byte " << b;
    }
    iconv_close(cd);
}

TEST(CodePage, PersianTextUsesTheNearestBytes) {
    struct Case { QString text; QByteArray bytes; };
    const Case cases[] = {
        // Persian yeh has no byte of its own; it shares Arabic yeh's
        {QStringLiteral("ی"), QByteArray("\xED")},
        {QString(QChar(0x064A)), QByteArray("\xED")},
        {QStringLiteral("ک"), QByteArray("\x98")},
        {QString(QChar(0x0643)), QByteArray("\xDF")},
        {QStringLiteral("پچژگ"), QByteArray("\x81\x8D\x8E\x90")},
        {QStringLiteral("۰۱۲۳۴۵۶۷۸۹"), QByteArray("0123456789")},
        {QStringLiteral("٠١٢٣٤٥٦٧٨٩"), QByteArray("0123456789")},
        {QStringLiteral("سلام 12"), QByteArray("\xD3\xE1\xC7\xE3 12")},
        {QString::fromUtf8("\xE2\x80\x8C"), QByteArray("\x9D")},  // zero-width non-joiner
        // no byte: one '?' per character, also for characters outside the BMP
        {QStringLiteral("中a😀"), QByteArray("?a?")},
        {QString(QChar(0x0416)), QByteArray("?")},
        {QString(), QByteArray()},
    };
    for (const Case& c : cases) EXPECT_EQ(ToAnsi(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(FromAnsi(QByteArray("\xD3\xE1\xC7\xE3", 4)), QStringLiteral("سلام"));
    // An embedded NUL passes through as byte 0 instead of ending the text.
    EXPECT_EQ(ToAnsi(QStringLiteral("a") + QChar(0) + QStringLiteral("b")), QByteArray("a\0b", 3));
}

}  // namespace
}  // namespace tolka
