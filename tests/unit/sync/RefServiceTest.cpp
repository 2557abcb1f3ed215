// The reference service itself, as later work relies on it: document uploads that never
// duplicate, record lists of the asked size, captcha and pictures, version information.
#include "SyncFixture.h"

#include "sync/HttpClient.h"

#include <QImage>
#include <thread>

using namespace tolka;
using refservice::Fault;
using refservice::FaultKind;

namespace {

// Runs the POST on its own thread and joins it at once. The call is therefore blocking for the
// test but made off the main thread, the way terminal workers make it.
AnswerPtr Post(const sync::ServiceContext& services, const QString& url, const QString& query, const QString& body) {
    AnswerPtr out;
    std::thread t([&] { out = SendPostToHost(services, true, url, query, body); });
    t.join();
    return out;
}

// Same as Post, with isPost false and an empty body.
AnswerPtr Get(const sync::ServiceContext& services, const QString& url, const QString& query) {
    AnswerPtr out;
    std::thread t([&] { out = SendPostToHost(services, false, url, query, QString()); });
    t.join();
    return out;
}

// The body shared by every upload in this file. It lets the stored document body be compared byte
// for byte with what was sent.
const QString kItems = QStringLiteral(R"([[{"StuffID":"4","CountNo":"2"}],[{"CashName":"1","Typ":"5","Price":"190000"}]])");

}  // namespace

class RefServiceBehaviour : public test::OnlineTest {};

// Uploads are keyed on GUID plus veskFactorId. Sending (DEV-1, 10) again returns the first
// document's factorId and factorNo. (DEV-1, 11), sent again after its answer was dropped, becomes
// one new document received twice. (DEV-2, 10) is a separate document because the GUID differs.
TEST_F(RefServiceBehaviour, SameTerminalFactorIsOneDocument) {
    svc.storeDemoAccount();
    service().setStrict(false);  // these requests carry only the pieces the merge reads
    const QString url = svc.services().onlineService() + QStringLiteral("/factors/new");
    const AnswerPtr first = Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-1&veskFactorId=10&FactorID=0"), kItems);
    ASSERT_EQ(first->text("result"), QStringLiteral("1"));

    // The answer of the second upload is lost after the service stored it; the terminal sends again.
    service().injectFault({FaultKind::DropAfterWork, 1, QStringLiteral("/factors/new"), {}, 0, {}, {}});
    EXPECT_EQ(Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-1&veskFactorId=11&FactorID=0"), kItems)->text("error"),
              QString::fromLatin1(kResponseFail));
    const AnswerPtr retry = Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-1&veskFactorId=11&FactorID=0"), kItems);
    const AnswerPtr again = Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-1&veskFactorId=10&FactorID=0"), kItems);
    const AnswerPtr otherDevice = Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-2&veskFactorId=10&FactorID=0"), kItems);

    EXPECT_EQ(again->text("factorId"), first->text("factorId"));
    EXPECT_EQ(again->text("factorNo"), first->text("factorNo"));
    EXPECT_NE(retry->text("factorId"), first->text("factorId"));
    EXPECT_NE(otherDevice->text("factorId"), first->text("factorId"));
    const auto docs = service().documents();
    ASSERT_EQ(docs.size(), 3);
    // Document 0 was received by the first upload and by the later repeat; document 1 by the
    // dropped upload and by its retry.
    EXPECT_EQ(docs[0].timesReceived, 2);
    EXPECT_EQ(docs[1].timesReceived, 2);
    EXPECT_EQ(docs[1].veskFactorId, 11);
    EXPECT_EQ(docs[2].guid, QStringLiteral("DEV-2"));
    EXPECT_EQ(docs[0].body, kItems.toUtf8());
}

TEST_F(RefServiceBehaviour, DocumentWithoutItemsOrSessionIsRefused) {
    const QString url = svc.services().onlineService() + QStringLiteral("/factors/new");
    // No stored account: the service asks for a login and the terminal cannot give one.
    EXPECT_EQ(Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=D&veskFactorId=1"), kItems)->text("error"), QStringLiteral("relogin"));
    svc.storeDemoAccount();
    const AnswerPtr a = Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=D&veskFactorId=1"), QStringLiteral("[[]]"));
    EXPECT_EQ(a->text("result"), QStringLiteral("0"));
    EXPECT_FALSE(a->text("error").isEmpty());
    EXPECT_TRUE(service().documents().isEmpty());
}

// Builds its own fixture with 500 goods and 30 customers instead of OnlineTest's defaults, so the
// settings are loaded by hand first, as OnlineTest's constructor does. Each list gives one element
// per record plus a trailing summary element: 500 goods give 501 elements, and 30 customers give
// 31.
TEST(RefServiceSize, ListsFollowTheDemoSizeAndEndWithASummary) {
    test::TempDb db;
    Settings().replace(LoadSettingsRow(Db()));
    refservice::RefService::Options o;
    o.goods = 500;
    o.customers = 30;
    test::RefServiceFixture svc(o);
    svc.storeDemoAccount();
    const AnswerPtr goods = Get(svc.services(), svc.services().onlineService() + QStringLiteral("/modals/searchstuff"),
                                QStringLiteral("api=getStuffs&resJson=1&topId=0"));
    ASSERT_TRUE(goods->isArray());
    ASSERT_EQ(goods->root().Size(), 501u);
    // Element 500 is the trailing summary and carries no ID member.
    EXPECT_FALSE(goods->root()[500].HasMember("ID"));
    EXPECT_EQ(MemberText(goods->root()[0], "STF_Name"), QStringLiteral("اسپرسو"));
    EXPECT_EQ(MemberText(goods->root()[0], "STF_Barcode").size(), 13);

    const AnswerPtr customers = Get(svc.services(), svc.services().onlineService() + QStringLiteral("/modals/searchcust"),
                                    QStringLiteral("api=getCustomers&onlyCust=1&resJson=1&topId=0"));
    ASSERT_TRUE(customers->isArray());
    EXPECT_EQ(customers->root().Size(), 31u);

    // An empty URL sends the command to the service's /api address, as the Transport tests also
    // show.
    const AnswerPtr groups = Get(svc.services(), QString(), QStringLiteral("cmd=getTblRecs&tblName=StuffDetails"));
    ASSERT_TRUE(groups->isArray());
    // Group names come back percent-encoded with '+' kept literal, so they are decoded with false.
    EXPECT_EQ(PercentDecode(MemberText(groups->root()[0], "STFD_Name"), false), QStringLiteral("قهوه‌های گرم"));
    const AnswerPtr users = Get(svc.services(), QString(), QStringLiteral("cmd=getTblRecs&tblName=UsersTbl&isConfig=1"));
    ASSERT_TRUE(users->isArray());
    EXPECT_GE(users->root().Size(), 2u);
}

// The captcha answer is an image sent with exactly one PHPSESSID cookie. The session id is the
// text after the 10 characters of "PHPSESSID=" and up to the first ';'. For "PHPSESSID=abc;
// path=/", indexOf(';') is 13, so mid(10, 3) gives "abc". The service keeps a 5-character code for
// that session.
TEST_F(RefServiceBehaviour, CaptchaIsAPictureTiedToItsSession) {
    HttpRequest req;
    req.url = svc.services().onlineService() + QStringLiteral("/lib/captcha");
    const HttpResponse res = PerformHttp(req);
    ASSERT_TRUE(res.success());
    const auto cookies = res.headerValues("Set-Cookie");
    ASSERT_EQ(cookies.size(), 1);
    EXPECT_TRUE(cookies[0].startsWith("PHPSESSID="));
    const QString sid = QString::fromLatin1(cookies[0].mid(10, cookies[0].indexOf(';') - 10));
    EXPECT_EQ(service().captchaCode(sid).size(), 5);
    EXPECT_FALSE(QImage::fromData(res.body).isNull());

    // Every captcha comes with its cookie, also when the request already carried one.
    req.headers.append({"Cookie", cookies[0].left(cookies[0].indexOf(';'))});
    // Sending the session back must return the same id, followed directly by ';'.
    const HttpResponse again = PerformHttp(req);
    ASSERT_EQ(again.headerValues("Set-Cookie").size(), 1);
    EXPECT_TRUE(again.headerValues("Set-Cookie")[0].startsWith("PHPSESSID=" + sid.toLatin1() + ";"));
}

TEST_F(RefServiceBehaviour, PicturesAndVersionInformation) {
    const qint64 id = service().account().tolkaId;
    struct Case {
        QString path;
        long status;
        bool picture;
    };
    // Pictures exist for stuff 3 under the account's own tolkaId and for that id's logo. An
    // unknown stuff and another id's logo give 404. The update archive and the root answer 200,
    // but their bodies are not checked as images.
    const Case cases[] = {
        {QStringLiteral("/stuffs/img/%1/3.jpg").arg(id), 200, true},
        {QStringLiteral("/stuffs/img/%1/99999.jpg").arg(id), 404, false},
        {QStringLiteral("/assets/img/logo/%1.png").arg(id), 200, true},
        {QStringLiteral("/assets/img/logo/%1.png").arg(id + 1), 404, false},
        {QStringLiteral("/img/splash/vesk.jpg"), 200, true},
        {QStringLiteral("/updateacc/TolkaVesk.zip"), 200, false},
        {QStringLiteral("/"), 200, false},
    };
    for (const Case& c : cases) {
        HttpRequest req;
        req.url = svc.baseUrl() + c.path;
        const HttpResponse res = PerformHttp(req);
        EXPECT_EQ(res.status, c.status) << c.path.toStdString();
        if (c.picture) EXPECT_FALSE(QImage::fromData(res.body).isNull()) << c.path.toStdString();
    }

    // The app settings set here are what the update-info address reports back for an older updNo.
    refservice::AppSettings app;
    app.latestUpdNo = 3;
    app.force = true;
    app.notes = {QStringLiteral("بهبود سرعت")};
    service().setAppSettings(app);
    QString text = SendCommand(svc.services().timeouts, svc.services().addresses.updateInfo + QStringLiteral("/api?cmd=getAppSett&appId=3&updNo=1&tolkaId=0"));
    // The terminal drops the first and the last character of this answer.
    const AnswerPtr a = ParseAnswerObject(text.mid(1, text.size() - 2));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text("result"), QStringLiteral("2"));
    EXPECT_EQ(a->text("msg"), QStringLiteral("2"));
    EXPECT_EQ(a->text("disableVeskOnline"), QStringLiteral("0"));
    // Update notes arrive percent-encoded, with '+' left literal.
    EXPECT_EQ(PercentDecode(MemberText(a->root()["updates"][0], "des"), false), QStringLiteral("بهبود سرعت"));
}

// Without merging, a document sent again after a lost answer is a second document unless the
// request names the service's document.
TEST_F(RefServiceBehaviour, WithoutMergingOnlyTheServiceIdNamesADocument) {
    // The repeat of (DEV-1, 10) with FactorID=0 makes a second document. The third upload names
    // the first document's factorId, so it counts for document 0, giving receive counts of 2 and
    // 1.
    svc.storeDemoAccount();
    service().setStrict(false);
    service().setMergeRepeatedDocuments(false);
    const QString url = svc.services().onlineService() + QStringLiteral("/factors/new");
    const AnswerPtr first = Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-1&veskFactorId=10&FactorID=0"), kItems);
    Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-1&veskFactorId=10&FactorID=0"), kItems);
    Post(svc.services(), url, QStringLiteral("api=saveDoc&GUID=DEV-1&veskFactorId=10&FactorID=") + first->text("factorId"), kItems);
    const auto docs = service().documents();
    ASSERT_EQ(docs.size(), 2);
    EXPECT_EQ(docs[0].timesReceived, 2);
    EXPECT_EQ(docs[1].timesReceived, 1);
}

// The service refuses what the real one would, says why, and takes what the terminal sends.
TEST_F(RefServiceBehaviour, StrictAboutQueries) {
    // The service expects parameters in a fixed order, each given once, with numeric ones numeric
    // and no unknown names. Values must be percent-encoded, with ',' and '+' refused and '%'
    // followed by two hex digits, and each pair needs an '='. A refusal still arrives as HTTP
    // success, with result "0" in the body and one message naming the reason.
    svc.storeDemoAccount();
    struct Case {
        const char* path;
        const char* query;
        const char* why;  // nullptr: accepted
    };
    const Case cases[] = {
        {"/modals/searchcust", "api=getCustomers&onlyCust=1&resJson=1&topId=0", nullptr},
        {"/modals/searchcust", "api=getCustomers&resJson=1&onlyCust=1&topId=0", "out of order"},
        {"/modals/searchcust", "api=getCustomers&onlyCust=1&topId=0", "resJson missing"},
        {"/modals/searchcust", "api=getCustomers&onlyCust=1&resJson=1&resJson=1&topId=0", "given twice"},
        {"/modals/searchcust", "api=getCustomers&onlyCust=x&resJson=1&topId=0", "not a number"},
        {"/modals/searchcust", "api=getCustomers&onlyCust=1&resJson=1&topId=0&more=1", "unknown parameter more"},
        {"/api", "cmd=getTblRecs&tblName=Pos%20Bank", nullptr},
        {"/api", "cmd=getTblRecs&tblName=Pos,Bank", "not percent-encoded"},
        {"/api", "cmd=getTblRecs&tblName=a+b", "not percent-encoded"},
        {"/api", "cmd=getTblRecs&tblName=%D9%85", nullptr},
        {"/api", "cmd=getTblRecs&tblName=%G1", "not percent-encoded"},
        {"/api", "cmd=getTblRecs&tblName", "without '='"},
    };
    for (const Case& c : cases) {
        service().clearRequests();
        HttpRequest req;
        // The URL is assembled by hand so that exactly the query under test reaches the service,
        // with winApp=1 appended as the terminal appends it.
        req.url = svc.baseUrl() + QLatin1String(c.path) + QLatin1Char('?') + QLatin1String(c.query) + QStringLiteral("&winApp=1");
        // The stored session cookie goes with the request, so a missing session is not what gets
        // refused.
        req.headers.append({"Cookie", Settings().snapshot().SessionCookie.toUtf8()});
        // Refusals are counted against their number before the request, so only the one this
        // request adds is checked.
        const int before = service().refusals().size();
        const HttpResponse res = PerformHttp(req);
        ASSERT_TRUE(res.success()) << c.query;
        const QStringList refusals = service().refusals();
        if (!c.why) {
            EXPECT_EQ(refusals.size(), before) << c.query;
            continue;
        }
        ASSERT_EQ(refusals.size(), before + 1) << c.query;
        EXPECT_TRUE(refusals.last().contains(QLatin1String(c.why))) << refusals.last().toStdString();
        EXPECT_TRUE(res.body.contains("\"result\":\"0\"")) << c.query;
    }
}
