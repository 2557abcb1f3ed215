// URL rules, answer shapes and text decoding of the request layer: no network here.
#include "common/CodePage.h"
#include "sync/Answers.h"
#include "sync/Requests.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

using namespace tolka;

// Each case pairs a base URL and a query with the URL expected back. A query joins with '?', or
// with '&' when the URL already has one, and then gets "&winApp=1" appended. An empty or blank
// query leaves the URL as it is, without the marker.
TEST(RequestUrl, QueryRules) {
    struct Case {
        const char* url;
        const char* query;
        const char* expected;
    };
    const Case cases[] = {
        {"https://acc.example/api", "cmd=checkIsLogined", "https://acc.example/api?cmd=checkIsLogined&winApp=1"},
        {"https://acc.example/x?a=1", "cmd=b", "https://acc.example/x?a=1&cmd=b&winApp=1"},
        {"https://acc.example/api", "", "https://acc.example/api"},
        {"https://acc.example/api", "   ", "https://acc.example/api"},
        // The query itself goes out untrimmed; only the test for blankness trims.
        {"https://acc.example/api", " cmd=x", "https://acc.example/api? cmd=x&winApp=1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildRequestUrl(QString::fromUtf8(c.url), QString::fromUtf8(c.query)), QString::fromUtf8(c.expected))
            << c.url << " + '" << c.query << "'";
}

// Expects each Set-Cookie value cut at its first ';' and the pieces joined with "; ". For example,
// "PHPSESSID=abc; path=/; HttpOnly" contributes "PHPSESSID=abc" and "x=1;" contributes "x=1". An
// empty list gives an empty string.
TEST(RequestUrl, SetCookiesAreCutAndJoined) {
    EXPECT_EQ(JoinSetCookies(QList<QByteArray>{"PHPSESSID=abc; path=/; HttpOnly", "lang=fa", "x=1;"}),
              QStringLiteral("PHPSESSID=abc; lang=fa; x=1"));
    EXPECT_EQ(JoinSetCookies(QList<QByteArray>{}), QString());
}

// A one-element array holding an object counts as an object, and so does a top-level object.
// Longer arrays, arrays of non-objects and the empty array stay arrays. Blank text, non-JSON text
// and an unterminated array give nullptr.
TEST(ParseAnswer, Shapes) {
    struct Case {
        const char* text;
        bool parsed;
        bool object;
        int arraySize;  // when not an object
    };
    const Case cases[] = {
        {"[{\"result\":\"1\",\"msg\":\"ok\"}]", true, true, 0},
        {"[{\"ID\":\"1\"},{\"ID\":\"2\"}]", true, false, 2},
        {"{\"result\":\"0\",\"error\":\"x\"}", true, true, 0},
        {"[5]", true, false, 1},
        {"[]", true, false, 0},
        {"  \r\n[{\"a\":1}]\n", true, true, 0},
        {"\xEF\xBB\xBF[{\"a\":1}]", true, true, 0},
        {"  ", false, false, 0},
        {"", false, false, 0},
        {"<html>down</html>", false, false, 0},
        {"[{\"a\":1}", false, false, 0},
    };
    for (const Case& c : cases) {
        const AnswerPtr a = ParseAnswer(QString::fromUtf8(c.text));
        ASSERT_EQ(a != nullptr, c.parsed) << c.text;
        // A case expected not to parse has nothing more to check once the null result is
        // confirmed.
        if (!a) continue;
        EXPECT_EQ(a->isObject(), c.object) << c.text;
        // Array size is compared only for answers that stayed arrays, because an object unwrapped
        // from its one-element array has no size to compare.
        if (!c.object) {
            ASSERT_TRUE(a->isArray()) << c.text;
            EXPECT_EQ(static_cast<int>(a->root().Size()), c.arraySize) << c.text;
        }
    }
    EXPECT_EQ(ParseAnswer(QStringLiteral("[{\"result\":\"1\",\"msg\":\"ok\"}]"))->text("msg"), QStringLiteral("ok"));
}

// A top-level object, or an array whose first element is an object, yields that object. An array
// that starts with a non-object gives nullptr even when a later element is an object, and so do an
// empty array, a bare string and non-JSON text.
TEST(ParseAnswerObject, TakesTheFirstObject) {
    struct Case {
        const char* text;
        const char* member;  // nullptr: no object expected
    };
    const Case cases[] = {
        {"{\"a\":\"obj\"}", "obj"},
        {"[{\"a\":\"first\"},{\"a\":\"second\"}]", "first"},
        {"[5,{\"a\":\"x\"}]", nullptr},
        {"[]", nullptr},
        {"\"text\"", nullptr},
        {" ", nullptr},
        {"nonsense", nullptr},
    };
    for (const Case& c : cases) {
        const AnswerPtr a = ParseAnswerObject(QString::fromUtf8(c.text));
        if (!c.member) {
            EXPECT_EQ(a, nullptr) << c.text;
            continue;
        }
        ASSERT_NE(a, nullptr) << c.text;
        EXPECT_EQ(a->text("a"), QString::fromUtf8(c.member)) << c.text;
    }
}

// text() renders every member as a string. Numbers keep their written digits, and 9007199254740993
// is one past 2^53, so the check would fail if the value were read through a double. Null and
// missing members give an empty string, dotted names walk into nested objects, and an array comes
// back as compact JSON.
TEST(ParseAnswer, MembersReadAsText) {
    const AnswerPtr a = ParseAnswer(QStringLiteral(
        R"({"s":"متن","i":42,"big":9007199254740993,"neg":-7,"d":9.5,"t":true,"n":null,"o":{"x":{"y":"deep"}},"arr":[1,"a"]})"));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text("s"), QStringLiteral("متن"));
    EXPECT_EQ(a->text("i"), QStringLiteral("42"));
    EXPECT_EQ(a->text("big"), QStringLiteral("9007199254740993"));
    EXPECT_EQ(a->text("neg"), QStringLiteral("-7"));
    EXPECT_EQ(a->text("d"), QStringLiteral("9.5"));
    EXPECT_EQ(a->text("t"), QStringLiteral("true"));
    EXPECT_EQ(a->text("n"), QString());
    EXPECT_EQ(a->text("missing"), QString());
    EXPECT_EQ(a->text("o.x.y"), QStringLiteral("deep"));
    EXPECT_EQ(a->text("o.missing.y"), QString());
    EXPECT_EQ(a->text("arr"), QStringLiteral("[1,\"a\"]"));
}

// The made-up answers for transport failures have the same shape as a refusal sent by the service:
// result "0", with the error constant as the error text.
TEST(ParseAnswer, SyntheticAnswersAreObjects) {
    for (const char* error : {kResponseFail, kInvalidJson}) {
        const AnswerPtr a = SyntheticAnswer(error);
        ASSERT_TRUE(a->isObject());
        EXPECT_EQ(a->text("result"), QStringLiteral("0"));
        EXPECT_EQ(a->text("error"), QString::fromLatin1(error));
    }
}

// DecodeAnswerText keeps valid UTF-8 as UTF-8 and decodes anything else in the ANSI code page, so
// both encodings of the same text decode to equal strings.
TEST(AnswerText, Utf8OrTheAnsiCodePage) {
    const QString persian = QStringLiteral("کافه سلام");
    EXPECT_EQ(DecodeAnswerText(persian.toUtf8()), persian);
    // Windows-1256 bytes are not UTF-8: they are read in the ANSI code page.
    const QByteArray ansi = ToAnsi(persian);
    EXPECT_FALSE(IsValidUtf8(ansi));
    EXPECT_EQ(DecodeAnswerText(ansi), persian);
    // Overlong forms and lone surrogates are not UTF-8 either.
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xC0\xAF")));
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xED\xA0\x80")));
    EXPECT_FALSE(IsValidUtf8(QByteArray("\xE2\x82")));
    EXPECT_TRUE(IsValidUtf8(QByteArray("plain \xF0\x9F\x98\x80")));
}

// With true, '+' turns into a space; with false it stays a '+'. In both modes "%2B" becomes a
// literal '+', and %XX sequences are read as UTF-8 bytes.
TEST(AnswerText, PercentDecoding) {
    EXPECT_EQ(PercentDecode(QStringLiteral("%DA%A9%D8%A7%D9%81%D9%87+%D9%86%D9%85%D9%88%D9%86%D9%87"), true),
              QStringLiteral("کافه نمونه"));
    EXPECT_EQ(PercentDecode(QStringLiteral("a+b%2Bc"), false), QStringLiteral("a+b+c"));
    EXPECT_EQ(PercentDecode(QStringLiteral("a+b%2Bc"), true), QStringLiteral("a b+c"));
    // Space, '&', '=', '/' and the UTF-8 bytes of non-ASCII characters are all escaped with
    // uppercase hex. A space becomes %20, never '+'.
    EXPECT_EQ(EncodeQueryValue(QStringLiteral("a b&c=d/ی")), QStringLiteral("a%20b%26c%3Dd%2F%DB%8C"));
}
