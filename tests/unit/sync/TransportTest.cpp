// The request layer against the reference service on loopback: what goes out, what comes back,
// the made-up answers, and the silent re-login.
#include "SyncFixture.h"
#include "store/SqlValues.h"

#include "store/DataModule.h"
#include "sync/Background.h"
#include "sync/HttpClient.h"
#include "sync/Requests.h"

#include <QBuffer>
#include <QImage>

#include <QCoreApplication>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <thread>

using namespace tolka;
using refservice::Fault;
using refservice::FaultKind;

namespace {

// SendPostToHost as the terminal's workers call it: on a thread that is not the main one.
AnswerPtr PostFromWorker(const sync::ServiceContext& services, bool isPost, const QString& url, const QString& query, const QString& body = QString()) {
    // Joining straight away keeps the caller blocked until the answer is in, while the request
    // itself runs on the other thread.
    AnswerPtr out;
    std::thread t([&] { out = SendPostToHost(services, isPost, url, query, body); });
    t.join();
    return out;
}

// Reads the session cookie persisted in the Settings table, not the in-memory cache.
QString StoredSessionCookie() {
    return TextOf(OneValue(Db(), QStringLiteral("select pSid from Settings")));
}

}  // namespace

class Transport : public test::OnlineTest {};

// The cookie returned by storeDemoAccount goes out unchanged. The command travels as a GET to
// /api, with winApp=1 appended to its query.
TEST_F(Transport, CommandGoesOutWithMarkerAndSessionCookie) {
    const QString cookie = svc.storeDemoAccount();
    const AnswerPtr a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("result"), QStringLiteral("1"));
    const auto sent = service().requestsTo(QStringLiteral("/api"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, QStringLiteral("GET"));
    EXPECT_EQ(sent[0].rawQuery, QStringLiteral("cmd=checkIsLogined&winApp=1"));
    EXPECT_EQ(sent[0].cookie, cookie);
}

// Two contexts side by side (two shops' services in one process): each request goes to its own
// context's service with the session of its own settings cache, and a silent re-login renews
// only that cache; nothing leaks through program-wide state.
TEST_F(Transport, EachContextKeepsItsOwnServiceAndSession) {
    const QString cookieOne = svc.storeDemoAccount();
    test::RefServiceFixture other;
    SettingsCache otherCache;
    otherCache.replace(Settings().snapshot());
    // The second cache starts as a copy of the first and then takes a session opened on the other
    // service. Each context therefore holds a valid session for its own service only.
    otherCache.update([&](SettingsValues& v) { v.SessionCookie = QStringLiteral("PHPSESSID=") + other->openSession(); });
    sync::ServiceContext two = other.services();
    // From here on, two reads and renews its session through otherCache.
    two.settings = &otherCache;
    const QString cookieTwo = otherCache.snapshot().SessionCookie;

    EXPECT_EQ(PostFromWorker(two, false, QString(), QStringLiteral("cmd=checkIsLogined"))->text("result"), QStringLiteral("1"));
    EXPECT_EQ(PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"))->text("result"),
              QStringLiteral("1"));
    ASSERT_EQ(other->requestsTo(QStringLiteral("/api")).size(), 1);
    EXPECT_EQ(other->requestsTo(QStringLiteral("/api"))[0].cookie, cookieTwo);
    ASSERT_EQ(service().requestsTo(QStringLiteral("/api")).size(), 1);
    EXPECT_EQ(service().requestsTo(QStringLiteral("/api"))[0].cookie, cookieOne);

    // The other service ends its sessions: its context logs in again (the stored demo account is
    // the other service's too) and only its cache gets the new session.
    other->expireSessions();
    EXPECT_EQ(PostFromWorker(two, false, QString(), QStringLiteral("cmd=checkIsLogined"))->text("result"), QStringLiteral("1"));
    EXPECT_NE(otherCache.snapshot().SessionCookie, cookieTwo);
    EXPECT_EQ(Settings().snapshot().SessionCookie, cookieOne);
    // The counter of two is back at 0 once its repeated request is accepted. loginsSent counts the
    // first service's /api requests only, and none of them were logins.
    EXPECT_EQ(two.reloginsInARow->load(), 0);
    EXPECT_EQ(loginsSent(), 0);
}

// A two-record list stays an array. A one-element array holding one object comes back as that
// object, which text() can read directly.
TEST_F(Transport, RecordListsStayArraysAndOneObjectBecomesTheObject) {
    svc.storeDemoAccount();
    const AnswerPtr readers = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=getTblRecs&tblName=PosBank"));
    ASSERT_TRUE(readers->isArray());
    EXPECT_EQ(readers->root().Size(), 2u);

    // A Body fault replaces the next answer with the given text.
    service().injectFault({FaultKind::Body, 1, {}, {}, 0, "[{\"result\":\"1\",\"msg\":\"only\"}]", {}});
    const AnswerPtr one = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    ASSERT_TRUE(one->isObject());
    EXPECT_EQ(one->text("msg"), QStringLiteral("only"));
}

TEST_F(Transport, PostSendsTheJsonBodyAsUtf8) {
    svc.storeDemoAccount();
    // The body is compared with body.toUtf8(), so the Persian text must arrive as exactly those
    // bytes. The Content-Type must name the charset, and the query still gets winApp=1.
    service().setStrict(false);  // a document of the members this check reads only
    const QString body = QStringLiteral(R"([[{"StuffID":"4","Des":"بدون شکر"}]])");
    const AnswerPtr a = PostFromWorker(svc.services(), true, svc.baseUrl() + QStringLiteral("/factors/new"),
                                       QStringLiteral("api=saveDoc&GUID=G1&veskFactorId=7"), body);
    EXPECT_EQ(a->text("result"), QStringLiteral("1"));
    const auto sent = service().requestsTo(QStringLiteral("/factors/new"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, QStringLiteral("POST"));
    EXPECT_EQ(sent[0].contentType, QStringLiteral("application/json; charset=UTF-8"));
    EXPECT_EQ(sent[0].body, body.toUtf8());
    EXPECT_EQ(sent[0].rawQuery, QStringLiteral("api=saveDoc&GUID=G1&veskFactorId=7&winApp=1"));
}

// Every way an answer can fail to be an answer, and what the caller gets instead.
TEST_F(Transport, FailuresBecomeMadeUpAnswers) {
    svc.storeDemoAccount();
    // The 3000 ms Delay case must fail on time-out, so the time-outs are set lower than that
    // delay.
    svc.ShortTimeouts(300);
    struct Case {
        const char* name;
        Fault fault;
        const char* result;
        const char* error;
    };
    const Case cases[] = {
        {"blanks", {FaultKind::Body, 1, {}, {}, 0, "  ", {}}, "0", kInvalidJson},
        {"html", {FaultKind::InvalidJson}, "0", kInvalidJson},
        {"status 503", {FaultKind::Refuse}, "0", kResponseFail},
        {"silent past the time-out", {FaultKind::Delay, 1, {}, {}, 3000, {}, {}}, "0", kResponseFail},
        {"answer dropped after the work", {FaultKind::DropAfterWork}, "0", kResponseFail},
        {"service refusal as it said", {FaultKind::Body, 1, {}, {}, 0, "{\"result\":\"0\",\"error\":\"خطای سرویس\"}", {}}, "0", "خطای سرویس"},
    };
    // Faults are cleared first, so a fault one case left unused cannot hit the next. Blank and
    // non-JSON bodies become kInvalidJson. A refused status, a time-out and a dropped answer
    // become kResponseFail. A refusal sent by the service keeps its own error text.
    for (const Case& c : cases) {
        service().clearFaults();
        service().injectFault(c.fault);
        const AnswerPtr a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text("result"), QString::fromUtf8(c.result)) << c.name;
        EXPECT_EQ(a->text("error"), QString::fromUtf8(c.error)) << c.name;
    }
}

// A connection the stopped service refuses still yields an answer object carrying kResponseFail,
// never nullptr.
TEST_F(Transport, RefusedConnectionGivesResponseFail) {
    svc.storeDemoAccount();
    service().stop();
    const AnswerPtr a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("error"), QString::fromLatin1(kResponseFail));
}

// The NonUtf8 fault sends a body that is not valid UTF-8. It is read in the ANSI code page, as
// DecodeAnswerText does.
TEST_F(Transport, BodyThatIsNotUtf8IsReadInTheAnsiCodePage) {
    svc.storeDemoAccount();
    service().injectFault({FaultKind::NonUtf8});
    const AnswerPtr a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("result"), QStringLiteral("1"));
    EXPECT_EQ(a->text("msg"), QStringLiteral("سلام کافه"));
}

// After the sessions expire, three /api requests go out: the command, a loginUser without cookie
// or captcha, and the command again with the new cookie. The renewed cookie ends up both in the
// cache and in the Settings row.
TEST_F(Transport, ReloginLogsInSilentlyAndRepeatsTheRequest) {
    const QString oldCookie = svc.storeDemoAccount();
    service().expireSessions();
    const AnswerPtr a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("result"), QStringLiteral("1"));

    const auto sent = service().requestsTo(QStringLiteral("/api"));
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(sent[0].param(QStringLiteral("cmd")), QStringLiteral("checkIsLogined"));
    EXPECT_EQ(sent[1].param(QStringLiteral("cmd")), QStringLiteral("loginUser"));
    EXPECT_TRUE(sent[1].cookie.isEmpty());
    EXPECT_FALSE(sent[1].params.contains(QStringLiteral("captcha")));
    EXPECT_EQ(sent[2].param(QStringLiteral("cmd")), QStringLiteral("checkIsLogined"));
    const QString renewed = Settings().snapshot().SessionCookie;
    EXPECT_NE(renewed, oldCookie);
    EXPECT_EQ(sent[2].cookie, renewed);
    EXPECT_EQ(StoredSessionCookie(), renewed);
}

// Four silent re-logins in a row at most; the fifth "relogin" reaches the caller, and further
// ones do too until the service accepts a request again.
TEST_F(Transport, ReloginLoopIsBoundedAndRenewsAgainAfterAnAcceptedAnswer) {
    // The fault answers "relogin" to the next five checkIsLogined commands: the original and four
    // repeats, each after a login. The fifth "relogin" therefore reaches the caller, with four
    // logins sent and the counter at 4.
    svc.storeDemoAccount();
    const QString cmd = QStringLiteral("checkIsLogined");
    service().injectFault({FaultKind::Relogin, 5, {}, cmd, 0, {}, {}});
    AnswerPtr a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("error"), QStringLiteral("relogin"));
    EXPECT_EQ(loginsSent(), 4);
    EXPECT_EQ(svc.services().reloginsInARow->load(), 4);

    // With the counter still at 4, one more "relogin" goes straight to the caller and no login is
    // sent.
    service().injectFault({FaultKind::Relogin, 1, {}, cmd, 0, {}, {}});
    a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("error"), QStringLiteral("relogin"));
    EXPECT_EQ(loginsSent(), 4) << "no login while the run's re-logins are used up";

    // No fault is left, so this answer is accepted and resets the counter to 0.
    a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("result"), QStringLiteral("1"));
    EXPECT_EQ(svc.services().reloginsInARow->load(), 0);

    // Days later the session ends once more: the terminal renews it again.
    service().expireSessions();
    a = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_EQ(a->text("result"), QStringLiteral("1"));
    // The reset counter allows a login again, making five in all.
    EXPECT_EQ(loginsSent(), 5);
}

// SendPostToHost is called directly on the main thread against a 300 ms delay. A zero-delay timer
// queued before the call must have run by the time the call returns, so the call keeps processing
// events while it waits.
TEST_F(Transport, BlockingCallOnTheMainThreadKeepsEventsFlowing) {
    svc.storeDemoAccount();
    service().injectFault({FaultKind::Delay, 1, {}, {}, 300, {}, {}});
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    const AnswerPtr a = SendPostToHost(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"), QString());
    EXPECT_EQ(a->text("result"), QStringLiteral("1"));
    EXPECT_TRUE(timerRan);
}

TEST_F(Transport, AsyncRequestAnswersOnTheMainThreadWithEveryCookie) {
    service().injectFault({FaultKind::Body, 1, {}, {}, 0, "{\"result\":\"1\"}",
                           {{"Set-Cookie", "PHPSESSID=abc; path=/; HttpOnly"}, {"Set-Cookie", "lang=fa"}}});
    struct Got {
        std::atomic<bool> done{false};
        QString text, cookies;
        bool ok = false;
        bool onMain = false;
    };
    // The results live in a shared_ptr copied into the callback, so they stay valid whether the
    // callback or the test finishes last.
    auto got = std::make_shared<Got>();
    SendHttpRequestAsync(svc.services().timeouts, false, svc.baseUrl() + QStringLiteral("/api"), QStringLiteral("cmd=x"), QString(), QString(),
                         [got](const QString& text, const QString& cookies, bool ok) {
                             got->text = text;
                             got->cookies = cookies;
                             got->ok = ok;
                             got->onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
                             got->done = true;
                         });
    while (!got->done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(got->ok);
    EXPECT_TRUE(got->onMain);
    EXPECT_EQ(got->text, QStringLiteral("{\"result\":\"1\"}"));
    // Both Set-Cookie headers are cut at ';' and joined with "; ", as JoinSetCookies does.
    EXPECT_EQ(got->cookies, QStringLiteral("PHPSESSID=abc; lang=fa"));

    // Against the stopped service, the callback gets ok false and a text starting with "Error: ".
    service().stop();
    got->done = false;
    SendHttpRequestAsync(svc.services().timeouts, false, svc.baseUrl() + QStringLiteral("/api"), QStringLiteral("cmd=x"), QString(), QString(),
                         [got](const QString& text, const QString&, bool ok) {
                             got->text = text;
                             got->ok = ok;
                             got->done = true;
                         });
    while (!got->done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(got->ok);
    EXPECT_TRUE(got->text.startsWith(QStringLiteral("Error: "))) << got->text.toStdString();
}

TEST_F(Transport, SendCommandGivesTheBodyOrNothing) {
    const QString url = svc.services().addresses.updateInfo + QStringLiteral("/api?cmd=getAppSett&appId=3&updNo=1&tolkaId=0");
    // SendCommand takes a full URL that already has its query and appends no winApp marker. A
    // refusal or a stopped service gives an empty string.
    const QString text = SendCommand(svc.services().timeouts, url);
    EXPECT_TRUE(text.startsWith(QLatin1Char('['))) << text.toStdString();
    EXPECT_FALSE(service().requestsTo(QStringLiteral("/api")).last().rawQuery.contains(QStringLiteral("winApp")));

    service().injectFault({FaultKind::Refuse});
    EXPECT_EQ(SendCommand(svc.services().timeouts, url), QString());
    service().stop();
    EXPECT_EQ(SendCommand(svc.services().timeouts, url), QString());
}

// A service that never goes silent (one byte at a time) still ends each exchange at its deadline.
TEST_F(Transport, EveryExchangeHasADeadline) {
    svc.storeDemoAccount();
    // t is a reference, so these values change the fixture's time-outs for every later call in
    // this test. The body is about 85 bytes at one byte every 150 ms, which is over 12 s. No gap
    // reaches responseMs, so only the 1000 ms totals end each exchange.
    TransportTimeouts& t = svc.services().timeouts;
    t.responseMs = 2000;  // never reached: a byte comes every 150 ms
    t.commandTotalMs = 1000;
    t.requestTotalMs = 1000;
    t.waitMs = 1000;
    Fault trickle{FaultKind::Trickle, 1};
    trickle.delayMs = 150;
    trickle.body = R"([{"result":"1","error":"","msg":"a slow answer that takes many seconds to arrive"}])";
    const QString url = svc.services().addresses.updateInfo + QStringLiteral("/api?cmd=getAppSett&appId=3&updNo=1&tolkaId=0");

    // Each fault serves one request, so it is injected again before each call. SendCommand gives
    // an empty string, SendHttpRequest reports failure, and SendPostToHost gives noAnswer.
    service().injectFault(trickle);
    EXPECT_EQ(SendCommand(svc.services().timeouts, url), QString());
    service().injectFault(trickle);
    const RequestResult r = SendHttpRequest(svc.services().timeouts, false, svc.baseUrl() + QStringLiteral("/api"), QStringLiteral("cmd=checkIsLogined"),
                                            QString(), QString());
    EXPECT_FALSE(r.IsSuccess);
    service().injectFault(trickle);
    EXPECT_TRUE(PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"))->noAnswer());
    // The same answer at once is taken.
    EXPECT_EQ(PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"))->text("result"), QStringLiteral("1"));
}

// Each kind of download has a size fitting what it carries; beyond it the answer fails whole.
TEST_F(Transport, AnswersLargerThanTheirKindFail) {
    svc.storeDemoAccount();
    Fault huge{FaultKind::Huge, 1};
    huge.size = kMaxAnswerBytes + 1;
    // A status answer one byte over kMaxAnswerBytes fails whole, with kResponseFail.
    service().injectFault(huge);
    const AnswerPtr status = PostFromWorker(svc.services(), false, QString(), QStringLiteral("cmd=checkIsLogined"));
    EXPECT_TRUE(status->noAnswer());
    EXPECT_EQ(status->text("error"), QString::fromLatin1(kResponseFail));

    // The same size is an ordinary record list, read while it arrives, never as a tree; beyond
    // a record list's own size it fails.
    struct ListCase {
        qint64 size;
        bool read;
    };
    // In the streaming reader, Take returns '\0' at the end of the input. When the list is read,
    // StreamListFromHost hands the bytes to the callback and returns nullptr; all c.size bytes are
    // counted and there is no transfer failure. Past kMaxListBytes it returns a noAnswer result
    // instead.
    for (const ListCase c : {ListCase{kMaxAnswerBytes + 1, true}, ListCase{kMaxListBytes + 1, false}}) {
        SCOPED_TRACE(c.size);
        huge.size = c.size;
        service().injectFault(huge);
        AnswerPtr list;
        qint64 bytes = 0;
        QString cut = QStringLiteral("not read");
        // The list is fetched on a thread that is joined at once, off the main thread as workers
        // fetch it.
        std::thread([&] {
            list = StreamListFromHost(svc.services(), QString(), QStringLiteral("cmd=getTblRecs&tblName=PosBank"),
                                      [&](ListByteStream& in) {
                                          while (in.Take() != '\0') ++bytes;
                                          cut = in.transferFailure();
                                      });
        }).join();
        EXPECT_EQ(list == nullptr, c.read);
        if (c.read) {
            EXPECT_EQ(bytes, c.size);
            EXPECT_EQ(cut, QString());
        } else {
            EXPECT_TRUE(list->noAnswer());
        }
    }

    // A picture: cut off at its own size, before the whole answer is in.
    huge.size = kMaxPictureBytes * 4;
    service().injectFault(huge);
    HttpRequest req;
    req.url = svc.baseUrl() + QStringLiteral("/img/splash/vesk.jpg");
    // With maxBodyBytes set, an answer four times that size fails: transportOk is false, tooLarge
    // is true and the body is empty.
    req.maxBodyBytes = kMaxPictureBytes;
    const HttpResponse res = PerformHttp(req);
    EXPECT_FALSE(res.transportOk);
    EXPECT_TRUE(res.tooLarge);
    EXPECT_TRUE(res.body.isEmpty());
}

// A complete PNG passes. A truncated PNG, a PNG header followed by garbage, HTML, an empty array
// and 64 KiB of spaces all fail.
TEST(PictureCheck, OnlyPicturesPass) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    struct Case {
        QByteArray bytes;
        bool picture;
    };
    const Case cases[] = {
        {png, true},
        {png.left(png.size() / 2), false},                 // cut short
        {QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(4096, 'x'), false},  // a header before garbage
        {QByteArray("<html><body>not found</body></html>"), false},
        {QByteArray(), false},
        {QByteArray(1 << 16, ' '), false},
    };
    // On failure, the message shows the case's first 16 bytes in hex.
    for (const Case& c : cases) EXPECT_EQ(IsPictureData(c.bytes), c.picture) << c.bytes.left(16).toHex().toStdString();
}

// At the program's end every background transfer stops at its next check and is awaited; nothing
// new starts after that.
TEST_F(Transport, ProgramEndStopsAndAwaitsBackgroundWork) {
    // The Trickle fault sends 400 bytes at 200 ms each, which is 80 s. The loop waits up to 2000 ×
    // 10 ms for the request to reach the service, so the stop meets the transfer while it is
    // running.
    svc.storeDemoAccount();
    Fault trickle{FaultKind::Trickle, 1};
    trickle.delayMs = 200;
    trickle.body = QByteArray(400, ' ');  // well over a minute, one byte at a time
    service().injectFault(trickle);
    std::atomic<bool> finished{false};
    // answered starts true, so a false at the end shows the request really returned unsuccessful
    // rather than never returning.
    std::atomic<bool> answered{true};
    RunInBackground([&] {
        answered = SendHttpRequest(svc.services().timeouts, false, svc.baseUrl() + QStringLiteral("/api"), QStringLiteral("cmd=checkIsLogined"),
                                   QString(), QString())
                       .IsSuccess;
        finished = true;
    });
    for (int i = 0; i < 2000 && service().requestsTo(QStringLiteral("/api")).isEmpty(); ++i) QThread::msleep(10);
    EXPECT_EQ(BackgroundThreadCount(), 1);
    // The stop returns true within 30 s with the worker finished, and no background thread is
    // left.
    EXPECT_TRUE(StopBackgroundWork(30000));
    EXPECT_TRUE(finished);
    EXPECT_FALSE(answered);
    EXPECT_EQ(BackgroundThreadCount(), 0);
    bool ran = false;
    // Work submitted after the stop is not run. ResumeBackgroundWork lifts the stop afterwards.
    RunInBackground([&] { ran = true; });
    EXPECT_TRUE(StopBackgroundWork(1000));
    EXPECT_FALSE(ran);
    ResumeBackgroundWork();
}
