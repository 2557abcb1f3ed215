// The web shell's message bridge without a browser: what each message does, what is posted back
// and how, and the origin rule.
#include "webshell/WebMessages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace tolka::webshell;

namespace {

// Records each action the handler calls in log. saveDraft returns refusal (empty means accepted)
// and draftToFactor returns factorId, so a test controls both outcomes.
struct Calls {
    QStringList log;
    WebActions actions(const QString& refusal = QString(), qint64 factorId = 7) {
        WebActions a;
        a.saveDraft = [this, refusal](const QJsonObject& d) {
            log << QStringLiteral("save:") + QString::fromUtf8(QJsonDocument(d).toJson(QJsonDocument::Compact));
            return refusal;
        };
        a.draftToFactor = [this, factorId] {
            log << QStringLiteral("convert");
            return factorId;
        };
        a.offline = [this](const QString& reason) { log << QStringLiteral("offline:") + reason; };
        return a;
    }
};

// Text that is not JSON, or not an object, comes back as the status with no action. A known action
// adds "=>" and its name. Action names are case-sensitive, so "Offline" does nothing, and unknown
// actions do nothing either. saveInvoiceDraft needs an object "data", or it shows the error box
// and saves nothing. A missing action also shows the error box.
TEST(WebMessages, EachMessageDoesOnlyWhatItsActionSays) {
    struct Case {
        const char* text;
        const char* status;
        QStringList calls;
        bool errorBox;
        const char* reply;
    };
    // offline passes the action name itself as the reason, hence "offline:offline".
    const Case cases[] = {
        {"not json {", "not json {", {}, false, ""},
        {"[1,2]", "[1,2]", {}, false, ""},
        {"{\"action\":\"offline\"}", "پیام JSON دریافت شد => offline", {"offline:offline"}, false, ""},
        {"{\"action\":\"Offline\"}", "پیام JSON دریافت شد => Offline", {}, false, ""},
        {"{\"action\":\"saveInvoiceDraftToFactor\"}", "پیام JSON دریافت شد => saveInvoiceDraftToFactor", {"convert"}, false,
         "{\"action\":\"saveInvoiceDraftToFactor\",\"factorId\":\"7\",\"result\":\"1\"}"},
        {"{\"action\":\"saveInvoiceDraft\",\"data\":{\"a\":1}}", "پیام JSON دریافت شد => saveInvoiceDraft",
         {"save:{\"a\":1}"}, false, "{\"action\":\"saveInvoiceDraft\",\"result\":\"1\"}"},
        {"{\"action\":\"saveInvoiceDraft\",\"data\":\"x\"}", "پیام JSON دریافت شد => saveInvoiceDraft", {}, true, nullptr},
        {"{\"action\":\"saveInvoiceDraft\"}", "پیام JSON دریافت شد => saveInvoiceDraft", {}, true, nullptr},
        {"{\"data\":{}}", "پیام JSON دریافت شد => ", {}, true, ""},
        {"{\"action\":\"deleteAll\"}", "پیام JSON دریافت شد => deleteAll", {}, false, ""},
    };
    for (const Case& c : cases) {
        Calls calls;
        const WebMessageOutcome out = HandleWebMessage(QString::fromUtf8(c.text), calls.actions());
        EXPECT_EQ(out.status, QString::fromUtf8(c.status)) << c.text;
        EXPECT_EQ(calls.log, c.calls) << c.text;
        EXPECT_EQ(!out.errorBox.isEmpty(), c.errorBox) << c.text;
        // A null reply in the table means the reply is not checked for that case.
        if (c.reply) EXPECT_EQ(out.reply, QString::fromUtf8(c.reply)) << c.text;
    }
}

// A non-empty refusal from saveDraft goes both to the error box and into the reply, as result "0"
// with the refusal as error.
TEST(WebMessages, ARefusedDraftReachesTheErrorBoxAndThePage) {
    Calls calls;
    const WebMessageOutcome out =
        HandleWebMessage(QStringLiteral("{\"action\":\"saveInvoiceDraft\",\"data\":{}}"), calls.actions(QStringLiteral("بد")));
    EXPECT_EQ(out.errorBox, QStringLiteral("بد"));
    const QJsonObject reply = QJsonDocument::fromJson(out.reply.toUtf8()).object();
    EXPECT_EQ(reply.value(QStringLiteral("result")).toString(), QStringLiteral("0"));
    EXPECT_EQ(reply.value(QStringLiteral("error")).toString(), QStringLiteral("بد"));
}

TEST(WebMessages, PostToPageEscapesEverythingOutsidePrintableAscii) {
    EXPECT_EQ(EscapedJsonLiteral(QStringLiteral("a\"b\\c\n\x7f") + QChar(0x0633) + QChar(0x1F)),
              QStringLiteral("\"a\\\"b\\\\c\\u000a\x7f\\u0633\\u001f\""));
    // The JSON text is embedded as a string literal and dispatched as a message event, so the page
    // receives it as text in data.
    EXPECT_EQ(PostToPageScript(QStringLiteral("{\"msg\":\"callback\"}")),
              QStringLiteral("window.dispatchEvent(new MessageEvent(\"message\", { data: \"{\\\"msg\\\":\\\"callback\\\"}\" }));"));
    // The literal is valid JSON that gives the text back.
    const QString text = QStringLiteral("سلام </script> \u2028 ok");
    const QJsonDocument back = QJsonDocument::fromJson(("[" + EscapedJsonLiteral(text) + "]").toUtf8());
    EXPECT_EQ(back.array().at(0).toString(), text);
}

TEST(WebMessages, SessionIdAndOrigin) {
    // The cookie name matches in any case and trailing space is trimmed; empty in gives empty out.
    EXPECT_EQ(SessionIdFrom(QStringLiteral("PHPSESSID=abc123 ")), QStringLiteral("abc123"));
    EXPECT_EQ(SessionIdFrom(QStringLiteral("phpsessid=abc")), QStringLiteral("abc"));
    EXPECT_EQ(SessionIdFrom(QString()), QString());
    const QUrl service(QStringLiteral("http://127.0.0.1:8090/"));
    // Scheme, host and port must all match. A host that only begins with the service's host fails,
    // as does an empty URL. Host case is ignored, and https with no port equals port 443.
    EXPECT_TRUE(SameOrigin(QUrl(QStringLiteral("http://127.0.0.1:8090/factors/new?x=1")), service));
    EXPECT_FALSE(SameOrigin(QUrl(QStringLiteral("http://127.0.0.1:8091/")), service));
    EXPECT_FALSE(SameOrigin(QUrl(QStringLiteral("https://127.0.0.1:8090/")), service));
    EXPECT_FALSE(SameOrigin(QUrl(QStringLiteral("http://127.0.0.1.evil.example:8090/")), service));
    EXPECT_FALSE(SameOrigin(QUrl(), service));
    EXPECT_TRUE(SameOrigin(QUrl(QStringLiteral("https://shop.example/")), QUrl(QStringLiteral("https://SHOP.example:443"))));
}

// The main frame stays on the service's origin; a followed link elsewhere goes to the system's
// browser; frames may show what the service's page puts in them.
TEST(WebMessages, NavigationsStayOnTheService) {
    const QUrl service(QStringLiteral("http://127.0.0.1:8090/"));
    struct Case {
        const char* url;
        bool mainFrame;
        bool linkClicked;
        bool accept;
        bool external;
    };
    // A main-frame navigation is accepted only on the service's origin. Off-origin, it opens in
    // the system's browser only when the user clicked a link to an http or https address; file:
    // and data: links are refused outright. Subframes are accepted from anywhere.
    const Case cases[] = {
        {"http://127.0.0.1:8090/factors/new", true, false, true, false},
        {"http://127.0.0.1:8090/other", true, true, true, false},
        {"http://127.0.0.1:8091/", true, false, false, false},   // a redirect, a script, the program
        {"http://127.0.0.1:8091/", true, true, false, true},     // a link the cashier follows
        {"https://bank.example/pay", false, false, true, false},  // a frame inside the service's page
        {"about:blank", true, false, false, false},
        {"file:///etc/passwd", true, true, false, false},
        {"data:text/html,x", true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const NavigationDecision d = DecideNavigation(QUrl(QString::fromLatin1(c.url)), c.mainFrame, c.linkClicked, service);
        EXPECT_EQ(d.accept, c.accept);
        EXPECT_EQ(d.openExternally, c.external);
    }
    // A message acts only when the document that sent it, and the page shown, are the service's.
    const QUrl shown(QStringLiteral("http://127.0.0.1:8090/factors/new"));
    EXPECT_TRUE(AcceptsMessage(QStringLiteral("http://127.0.0.1:8090"), shown, service));
    EXPECT_FALSE(AcceptsMessage(QStringLiteral("http://127.0.0.1:8091"), shown, service));
    EXPECT_FALSE(AcceptsMessage(QStringLiteral("null"), shown, service));
    EXPECT_FALSE(AcceptsMessage(QString(), shown, service));
    EXPECT_FALSE(AcceptsMessage(QStringLiteral("http://127.0.0.1:8090"), QUrl(QStringLiteral("http://127.0.0.1:8091/")), service));
}

// Known codes map to fixed texts, and any other code gives "WebErrorStatus=" followed by the
// number.
TEST(WebMessages, LoadFailuresUseTheProgramsVocabulary) {
    EXPECT_EQ(LoadErrorText(-102), QStringLiteral("Cannot connect"));
    EXPECT_EQ(LoadErrorText(-105), QStringLiteral("Host name not resolved"));
    EXPECT_EQ(LoadErrorText(-118), QStringLiteral("Operation timed out"));
    EXPECT_EQ(LoadErrorText(-201), QStringLiteral("Certificate expired"));
    EXPECT_EQ(LoadErrorText(-310), QStringLiteral("Too many redirects"));
    EXPECT_EQ(LoadErrorText(-9999), QStringLiteral("WebErrorStatus=-9999"));
}

}  // namespace
