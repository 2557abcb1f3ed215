// The command interface as a phone meets it: logins and their sessions, the shop, the goods
// and their prices, the orders since yesterday, and the card-reader push. Answers are compared
// as the app reads them: keys, key order, repeated keys and value forms.
#include "WaiterFixture.h"
#include "cardreader/CardReader.h"

using namespace tolka;
using namespace tolka::waiter;
using namespace tolka::waiter::test;

namespace {

// Every refused session gets this exact answer. Tests compare whole bodies byte for byte, so the
// space after the first comma is part of what is checked.
const char* kUnknown = "{\"result\":\"0\", \"msg\":\"گارسون شناسایی نشد\"}";
// Returned when a waiter whose unactive flag is set logs in, and when a live session makes a
// request while that flag is set.
const char* kDisabled = "{\"result\":\"0\", \"msg\":\"حساب کاربری شما غیرفعال شده است\"}";
// The same bytes come back for a wrong password, an unknown name, empty fields and a locked name,
// so these cases cannot be told apart from the answer.
const char* kBadLogin = "{\"result\":\"0\", \"msg\":\"حساب کاربری و یا کلمه عبور صحیح نمی باشد\"}";

// Percent-encodes text for a query. It also builds the expected form of names inside answers,
// which the server sends encoded; under form decoding an unencoded '+' would be read as a space.
std::string Enc(const QString& s) { return QUrl::toPercentEncoding(s).toStdString(); }

// Lists an object's member names in document order, repeats included. Comparing the list therefore
// checks both key order and keys that appear twice, as Price does in the orders list.
QStringList Keys(const rapidjson::Value& o) {
    QStringList k;
    for (auto it = o.MemberBegin(); it != o.MemberEnd(); ++it) k << QString::fromUtf8(it->name.GetString());
    return k;
}

// Every test here starts from one shop: its name and id, four groups, four goods, one card reader
// with an address and a bank request, and the waiter ali.
class Commands : public WaiterServerTest {
protected:
    void SetUp() override {
        WaiterServerTest::SetUp();
        Sql(QStringLiteral("update Settings set shopName='کافه نمونه', tolkaId=1001"));
        // Groups with STFD_MainGRP -1 are top level. Group 102 hangs under 100, so viewShop does
        // not list it. Group 100 starts with picture 0, which viewShop later fills in.
        Sql(QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP,STFD_CatID) values "
                           "(100,'قهوه',8,-1,-1,0),(101,'نوشیدنی سرد',8,-1,-1,7),(102,'زیرگروه',8,100,-1,0),(103,'خالی',8,-1,-1,3)"));
        // Good 1 has a 10 % discount and a description with '&' and quotes. Good 2 is marked
        // without tax. Good 3 has a 12.5 % discount on a price that does not divide evenly. Good 4
        // is plain.
        Sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,STF_FarsiDes) values "
                           "(1,'اسپرسو',100,10000,10,0,'دوبل & \"تلخ\"'),(2,'آب معدنی',100,10000,0,1,''),"
                           "(3,'لاته',100,33333,12.5,0,''),(4,'چای',100,10000,0,0,'')"));
        Sql(QStringLiteral("insert into PosBank(ID,PBnk_DispName,bankId) values (9,'ملت صندوق',1)"));
        // The reader's address and its bank's request: a request can be made for it.
        Sql(QStringLiteral("insert into PosBankNetAddr(posId,posIp,posPort) values (9,'127.0.0.1',1)"));
        // The request for bank 1. CardReaderNotSetUpIsNotAnsweredSent takes it away by moving it
        // to bank 2.
        Sql(QStringLiteral("insert into posbank_params(bankId,pParams,pBody,pMethod) values (1,'amount=[price]','',0)"));
        // ali is the waiter most tests log in as; viewShop later reports reader 9 as ali's gPosId.
        waiterA = AddWaiter(QStringLiteral("ali"), QStringLiteral("1234"), 0, 1, 9);
    }
    qint64 waiterA = 0;
};

TEST_F(Commands, LoginOutcomes) {
    // The 1 sets unactive, so this waiter's right password gets the disabled answer instead of a
    // session.
    AddWaiter(QStringLiteral("off"), QStringLiteral("1234"), /*unactive*/ 1);
    // A name outside ASCII and a password with '+' and a space check that both survive Enc and the
    // server's decoding.
    AddWaiter(QStringLiteral("مریم"), QStringLiteral("a+b c"));
    struct Case {
        QString un, pw;
        const char* answer;  // nullptr: a successful login
    };
    const Case cases[] = {
        {QStringLiteral("ali"), QStringLiteral("1234"), nullptr},
        {QStringLiteral("مریم"), QStringLiteral("a+b c"), nullptr},
        {QStringLiteral("ali"), QStringLiteral("12345"), kBadLogin},
        {QStringLiteral("nobody"), QStringLiteral("1234"), kBadLogin},
        {QString(), QString(), kBadLogin},
        {QStringLiteral("off"), QStringLiteral("1234"), kDisabled},
    };
    for (const Case& c : cases) {
        // Logins are sent without a token.
        const std::string body = answer("cmd=loginUser&un=" + Enc(c.un) + "&pw=" + Enc(c.pw), QString());
        if (c.answer) {
            EXPECT_EQ(body, c.answer) << c.un.toStdString();
            continue;
        }
        const auto d = Json(body);
        ASSERT_TRUE(d.IsObject()) << body;
        EXPECT_EQ(Keys(d), (QStringList{"result", "msg", "gId", "token"}));
        // rfind at position 0 matches only at the very start, so this pins the exact bytes and
        // spacing before the gId value.
        EXPECT_EQ(body.rfind("{\"result\":\"1\", \"msg\":\"Login Successfully\",\"gId\":\"", 0), 0u) << body;
        EXPECT_GE(Str(d, "token").size(), 22);  // at least 128 bits
    }
    // Two logins are two sessions, each with its own token.
    EXPECT_NE(login(QStringLiteral("ali"), QStringLiteral("1234")).token,
              login(QStringLiteral("ali"), QStringLiteral("1234")).token);
}

TEST_F(Commands, OnlyTheSessionsWaiterIsServed) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const qint64 b = AddWaiter(QStringLiteral("reza"), QStringLiteral("9999"));
    // Every case below depends on this session existing.
    ASSERT_FALSE(a.token.isEmpty());
    const std::string ownId = std::to_string(a.id);
    struct Case {
        std::string query;
        QString token;
        bool served;
    };
    // Only the first case is fully right. Each other case changes one thing: no token, no gId
    // (read as 0), another waiter's id, one extra character on the token, or a token of the wrong
    // form.
    const Case cases[] = {
        {"cmd=viewShop&gId=" + ownId, a.token, true},
        {"cmd=viewShop&gId=" + ownId, QString(), false},                              // no token
        {"cmd=viewShop", a.token, false},                                             // gId missing: 0
        {"cmd=viewShop&gId=" + std::to_string(b), a.token, false},                    // someone else
        {"cmd=viewShop&gId=" + ownId, a.token + QStringLiteral("x"), false},          // altered token
        {"cmd=viewShop&gId=" + ownId, QStringLiteral("not a token"), false},
    };
    for (const Case& c : cases) {
        const std::string body = answer(c.query, c.token);
        // A request counts as served if the answer is anything other than kUnknown, so the check
        // does not depend on the shop's content.
        EXPECT_EQ(body == kUnknown, !c.served) << c.query << " " << body;
    }
    // "LOGINUSER" in capitals is checked for a session first, then handled as a login.
    EXPECT_EQ(answer("cmd=LOGINUSER&un=ali&pw=1234", QString()), kUnknown);
    // With a valid session and gId, the capitalised command passes the session check and then logs
    // in again, returning result 1.
    const auto again = Json(answer("cmd=LOGINUSER&un=ali&pw=1234&gId=" + ownId, a.token));
    EXPECT_EQ(Str(again, "result"), QStringLiteral("1"));
    // An unknown command gets its own answer, and only after the session check has passed.
    EXPECT_EQ(answer("cmd=noSuchCommand&gId=" + ownId, a.token), "{\"result\":\"0\", \"msg\":\"Unknown command\"}");
}

TEST_F(Commands, SessionsEndWithLogoutDeactivationAndPasswordChangeButNotWithARestart) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const std::string shop = "cmd=viewShop&gId=" + std::to_string(a.id);

    // The token still works after a stop and start, so sessions are kept in the store the tests
    // query, not in the server object.
    stopServer();
    startServer();
    EXPECT_EQ(Str(Json(answer(shop, a.token)), "result"), QStringLiteral("1")) << "a restart keeps sessions";

    // Logout answers result 1 with an empty msg; afterwards the same token gets kUnknown.
    EXPECT_EQ(answer("cmd=logoutUser&gId=" + std::to_string(a.id), a.token), "{\"result\":\"1\", \"msg\":\"\"}");
    EXPECT_EQ(answer(shop, a.token), kUnknown);

    const Login b = login(QStringLiteral("ali"), QStringLiteral("1234"));
    // While unactive is 1, the live session gets kDisabled. After it is set back to 0 the session
    // is gone for good, so deactivation ends the session rather than pausing it.
    Sql(QStringLiteral("update Garsons set unactive=1 where id=:id"), {{"id", a.id}});
    EXPECT_EQ(answer(shop, b.token), kDisabled);
    Sql(QStringLiteral("update Garsons set unactive=0 where id=:id"), {{"id", a.id}});
    EXPECT_EQ(answer(shop, b.token), kUnknown) << "deactivation ended the session";

    const Login c = login(QStringLiteral("ali"), QStringLiteral("1234"));
    // The stored password is the cipher of the name followed by the password, under the waiter
    // key. Changing it directly in the store still ends session c.
    Sql(QStringLiteral("update Garsons set pw=:pw where id=:id"),
        {{"pw", EncipherText(QStringLiteral("ali") + QStringLiteral("5678"), WaiterCipherKey())}, {"id", a.id}});
    EXPECT_EQ(answer(shop, c.token), kUnknown) << "a new password ends old sessions";

    const Login d = login(QStringLiteral("ali"), QStringLiteral("5678"));
    // The first shift of the clock stays within the idle limit and the session is served; the
    // second goes one day past it.
    setNow(now.addDays(kSessionIdleDays));
    EXPECT_EQ(Str(Json(answer(shop, d.token)), "result"), QStringLiteral("1"));
    setNow(now.addDays(kSessionIdleDays + 1));
    EXPECT_EQ(answer(shop, d.token), kUnknown) << "unused for too long";
    // Only hashes are stored.
    EXPECT_EQ(One(QStringLiteral("select count(*) from GarsonSessions where tokenHash=:t"), {{"t", d.token}}).toInt(), 0);
}

TEST_F(Commands, RepeatedWrongPasswordsLockTheNameForAWhile) {
    // kLoginFailures wrong passwords, each one different, all get kBadLogin.
    for (int i = 0; i < LoginThrottle::kLoginFailures; ++i)
        EXPECT_EQ(answer("cmd=loginUser&un=ali&pw=000" + std::to_string(i), QString()), kBadLogin);
    EXPECT_EQ(answer("cmd=loginUser&un=ali&pw=1234", QString()), kBadLogin) << "locked even with the right password";
    // Moving the fixture's monotonic clock forward by exactly kLoginLockMs lifts the lock.
    monotonic += LoginThrottle::kLoginLockMs;
    EXPECT_FALSE(login(QStringLiteral("ali"), QStringLiteral("1234")).token.isEmpty());
}

// A phone's keyboard may spell the name with Arabic letters, other digits or a ZWNJ: it is the
// same waiter, with the same lock. The password is never folded.
TEST_F(Commands, UserNamesCompareFoldedPasswordsExactly) {
    // The same waiter's name in two spellings; the trailing comments show the text.
    const QString persianName = QString::fromUtf16(u"\u06A9\u0627\u0638\u0645 \u06CC\u06F2");      // کاظم ی۲
    const QString arabicName = QString::fromUtf16(u"\u0643\u0627\u0638\u0645\u200C\u064A\u0662");  // كاظم‌ي٢
    const QString password = QStringLiteral("Pass 12");
    // Only the Persian spelling is stored; the Arabic spelling must find this same row.
    const qint64 kazem = AddWaiter(persianName, password);
    // The reverse case: a name stored with the Arabic yeh, later typed with the Persian one.
    const qint64 stored = AddWaiter(QString::fromUtf16(u"\u0639\u0644\u064A"), QStringLiteral("77"));  // علي, Arabic yeh
    struct Case {
        const char* what;
        QString un, pw;
        qint64 id;  // 0: refused
    };
    // The name variants all reach kazem. Any change to the password, even a removed space or lower
    // case, is refused. A different alef form counts as a different name.
    const Case cases[] = {
        {"as stored", persianName, password, kazem},
        {"Arabic letters and digits, ZWNJ for the space", arabicName, password, kazem},
        {"no space", QString::fromUtf16(u"\u06A9\u0627\u0638\u0645\u06CC2"), password, kazem},
        {"the password without its space", persianName, QStringLiteral("Pass12"), 0},
        {"the password in small letters", persianName, QStringLiteral("pass 12"), 0},
        {"a stored Arabic yeh, typed Persian", QString::fromUtf16(u"\u0639\u0644\u06CC"), QStringLiteral("77"), stored},
        {"alef forms stay apart", QString::fromUtf16(u"\u06A9\u0622\u0638\u0645 \u06CC\u06F2"), password, 0},
    };
    // A refused login gives id 0, so one comparison covers both outcomes.
    for (const Case& c : cases) EXPECT_EQ(login(c.un, c.pw).id, c.id) << c.what;

    // Wrong passwords under one spelling lock the name under the other.
    for (int i = 0; i < LoginThrottle::kLoginFailures; ++i)
        EXPECT_EQ(answer("cmd=loginUser&un=" + Enc(arabicName) + "&pw=000" + std::to_string(i), QString()), kBadLogin);
    // Failures counted under the Arabic spelling lock the Persian spelling, even with the right
    // password.
    EXPECT_EQ(login(persianName, password).id, 0) << "locked under every spelling";
    // The other waiter's name is not touched by this lock.
    EXPECT_EQ(login(QString::fromUtf16(u"\u0639\u0644\u06CC"), QStringLiteral("77")).id, stored) << "only that name";
}

// Made-up names cannot lift the lock of a real one, and one address cannot guess on forever.
TEST(LoginThrottling, BoundedWithoutAResetAnAttackerControls) {
    // The throttle used directly, with times passed in by hand in milliseconds.
    LoginThrottle t;
    qint64 now = 1000;
    const QString phone = QStringLiteral("192.0.2.10");
    // kLoginFailures failures for one name from one address lock that name.
    for (int i = 0; i < LoginThrottle::kLoginFailures; ++i) t.failed(QStringLiteral("ali"), phone, now);
    ASSERT_TRUE(t.locked(QStringLiteral("ali"), phone, now));
    // 20,000 made-up names, each from an address of its own.
    for (int i = 0; i < 20000; ++i)
        t.failed(QStringLiteral("guess%1").arg(i), QStringLiteral("10.%1.%2.1").arg(i / 250).arg(i % 250), now + 1);
    // Even after 20000 failures for other names from other addresses, ali's lock is still in
    // place.
    EXPECT_TRUE(t.locked(QStringLiteral("ali"), phone, now + 2)) << "the lock survived";
    // The lock ends once kLoginLockMs have passed since the failures.
    EXPECT_FALSE(t.locked(QStringLiteral("ali"), phone, now + LoginThrottle::kLoginLockMs + 1));

    // One address trying many names is held back, whatever the names.
    const QString attacker = QStringLiteral("192.0.2.66");
    // Moves well past any earlier lock, so only the failures that follow count.
    now += LoginThrottle::kLoginLockMs * 2;
    // kAddressFailures failures, each under a different name, from one address.
    for (int i = 0; i < LoginThrottle::kAddressFailures; ++i) t.failed(QStringLiteral("n%1").arg(i), attacker, now);
    // A name never tried before is locked at that address, so this lock belongs to the address and
    // not to names.
    EXPECT_TRUE(t.locked(QStringLiteral("someone-new"), attacker, now));
    EXPECT_FALSE(t.locked(QStringLiteral("someone-new"), phone, now)) << "other phones log in as usual";
    // This lock also runs out after kLoginLockMs.
    EXPECT_FALSE(t.locked(QStringLiteral("someone-new"), attacker, now + LoginThrottle::kLoginLockMs + 1));
}

// One wrong login a second for a known name from one address, for 95 s: the waiter's own phone
// logs in with the right password all along, and the guessing address is held back, for every name.
TEST_F(Commands, AGuessingPhoneLocksOutOnlyItself) {
    // A second waiter, to show the guessing address is held back even for names it never tried.
    AddWaiter(QStringLiteral("reza"), QStringLiteral("9999"));
    // Sends a login straight to the handler with a chosen peer address, because the throttle tells
    // phones apart by peer. Returns whether result was 1.
    auto loginFrom = [&](const QString& peer, const QString& un, const QString& pw) {
        ApiRequest r;
        r.method = "POST";
        r.params = {{QStringLiteral("cmd"), QStringLiteral("loginUser")}, {QStringLiteral("un"), un}, {QStringLiteral("pw"), pw}};
        r.peer = peer;
        return Str(Json(api->HandleApiRequest(r).body), "result") == QLatin1String("1");
    };
    const QString attacker = QStringLiteral("192.0.2.66"), waitersPhone = QStringLiteral("192.0.2.10");
    int refusedWaiter = 0, triesOfWaiter = 0;
    // 95 rounds, one second apart on the monotonic clock. The waiter's phone tries at seconds 5,
    // 15, … 85, which is 9 times.
    for (int second = 0; second < 95; ++second) {
        EXPECT_FALSE(loginFrom(attacker, QStringLiteral("ali"), QStringLiteral("guess%1").arg(second)));
        if (second % 10 == 5) {
            ++triesOfWaiter;
            // Each refusal of the right password from the waiter's own phone is counted.
            if (!loginFrom(waitersPhone, QStringLiteral("ali"), QStringLiteral("1234"))) ++refusedWaiter;
        }
        // One second per round.
        monotonic += 1000;
    }
    // Guards against a loop that never let the waiter try.
    ASSERT_GT(triesOfWaiter, 0);
    EXPECT_EQ(refusedWaiter, 0) << "the waiter's own phone is never locked out";
    // After 95 s of guesses the address is still locked, even when it sends the right password.
    EXPECT_FALSE(loginFrom(attacker, QStringLiteral("ali"), QStringLiteral("1234"))) << "the guessing address waits";
    EXPECT_FALSE(loginFrom(attacker, QStringLiteral("reza"), QStringLiteral("9999"))) << "for every name";
    // The waiter's phone can log in under another name at the same moment.
    EXPECT_TRUE(loginFrom(waitersPhone, QStringLiteral("reza"), QStringLiteral("9999")));
}

TEST_F(Commands, ExpiredSessionsAreRemoved) {
    // Five logins give five rows in GarsonSessions.
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(login(QStringLiteral("ali"), QStringLiteral("1234")).token.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("GarsonSessions")), 5);
    // Past the idle limit, the next login leaves only its own row, so the five expired sessions
    // are deleted by then.
    setNow(now.addDays(kSessionIdleDays + 1));
    const Login fresh = login(QStringLiteral("ali"), QStringLiteral("1234"));
    ASSERT_FALSE(fresh.token.isEmpty());
    EXPECT_EQ(Count(QStringLiteral("GarsonSessions")), 1);
}

TEST_F(Commands, ShopShowsTheGroupsWithTheirPictures) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    // Names come percent-encoded. Group 102 is missing because it sits under 100. Group 100 shows
    // picture 2 although it was stored with 0; groups 101 and 103 keep 7 and 3.
    const std::string expected =
        "{\"result\":\"1\",\"SHName\":\"" + Enc(QStringLiteral("کافه نمونه")) + "\",\"SHTitle\":\"" + Enc(QStringLiteral("علی")) +
        "\",\"tolkaId\":\"1001\",\"gPosId\":\"9\",\"posName\":\"" + Enc(QStringLiteral("ملت صندوق")) +
        "\",\"CatNames\":[{\"ID\":100,\"CatName\":\"" + Enc(QStringLiteral("قهوه")) + "\",\"imgId\":\"2\"},{\"ID\":101,"
        "\"CatName\":\"" + Enc(QStringLiteral("نوشیدنی سرد")) + "\",\"imgId\":\"7\"},{\"ID\":103,\"CatName\":\"" +
        Enc(QStringLiteral("خالی")) + "\",\"imgId\":\"3\"}]}";
    EXPECT_EQ(asWaiter(a, "cmd=viewShop"), expected);
    // The chosen picture is written by deferred writes, not during the request, so the test waits
    // up to 10 s for them before reading the row.
    ASSERT_TRUE(api->deferredWrites().waitIdle(10000));  // remembered off the request's path
    EXPECT_EQ(One(QStringLiteral("select STFD_CatID from StuffDetails where ID=100")).toInt(), 2) << "remembered";

    // A card reader that no longer exists: no reader at all.
    Sql(QStringLiteral("delete from PosBank"));
    // With PosBank emptied, viewShop reports reader 0 with an empty name, and a push to the reader
    // is refused with its own message.
    const auto d = Json(asWaiter(a, "cmd=viewShop"));
    EXPECT_EQ(Str(d, "gPosId"), QStringLiteral("0"));
    EXPECT_EQ(Str(d, "posName"), QString());
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=1000"),
              "{\"result\":\"0\", \"msg\":\"حساب شما به دستگاه کارتخوان متصل نمی باشد\"}");

    // Setting every group's STFD_MainGRP to 0 leaves no top-level group, which gives the
    // empty-groups answer.
    Sql(QStringLiteral("update StuffDetails set STFD_MainGRP=0"));
    EXPECT_EQ(asWaiter(a, "cmd=viewShop"), "{\"result\":\"0\", \"msg\":\"گروه کالاها خالی است\"}");
}

TEST_F(Commands, GoodsPricesCarryDiscountAndTax) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    struct Case {
        bool taxSwitch;
        qint64 id;
        qint64 sprice;
        const char* sdis;
        const char* stax;
        QString name;
    };
    // The discount comes off first and tax is taken on what remains: 10000 less 10 % is 9000, plus
    // 9 % is 9810. For good 3, 12.5 % of 33333 is 4166.625, taken as 4166, giving 29167; adding
    // 2625 gives 31792. With the tax switch off, STax is 0 and good 1 costs 9000. A discounted
    // good's name carries its percent in parentheses.
    const Case cases[] = {
        {true, 1, 9810, "10", "9", QStringLiteral("اسپرسو (10%)")},  // 10000 − 1000, then + 810
        {true, 2, 10000, "0", "0", QStringLiteral("آب معدنی")},      // never taxed
        {true, 3, 31792, "12.5", "9", QStringLiteral("لاته (12.5%)")},  // 33333 − 4166 = 29167, + 2625
        {false, 1, 9000, "10", "0", QStringLiteral("اسپرسو (10%)")},
        {false, 4, 10000, "0", "0", QStringLiteral("چای")},
    };
    for (const Case& c : cases) {
        // taxSwitch is a fixture setting the running server reads, so the same group gives other
        // prices when it changes.
        taxSwitch = c.taxSwitch;
        const std::string body = asWaiter(a, "cmd=viewStuff&catId=100");
        const auto d = Json(body);
        ASSERT_TRUE(d.IsArray()) << body;
        // All four goods of group 100 come back each time; only the case's own good is checked in
        // detail.
        ASSERT_EQ(d.Size(), 4u);
        for (const auto& g : d.GetArray()) {
            // Every item carries these nine keys in this order, whatever its values.
            EXPECT_EQ(Keys(g), (QStringList{"ID", "CatID", "CatName", "SName", "SPPrice", "SPrice", "SDis", "STax", "SDes"}));
            if (Str(g, "ID").toLongLong() != c.id) continue;
            EXPECT_EQ(Str(g, "SPrice").toLongLong(), c.sprice) << c.id;
            EXPECT_EQ(Str(g, "SDis"), QLatin1String(c.sdis));
            EXPECT_EQ(Str(g, "STax"), QLatin1String(c.stax));
            EXPECT_EQ(Decode(Str(g, "SName")), c.name);
            EXPECT_EQ(Decode(Str(g, "CatName")), QStringLiteral("قهوه"));
        }
    }
    // A description with quotes and an ampersand still makes valid JSON, decoded intact.
    const auto d = Json(asWaiter(a, "cmd=viewStuff&catId=100"));
    // The first item is good 1, whose description holds the quotes and the '&'.
    EXPECT_EQ(Decode(Str(d[0], "SDes")), QStringLiteral("دوبل & \"تلخ\""));

    // An unknown group and a group with no goods get different messages; a catId that is not a
    // number gets a failure text naming the value.
    EXPECT_EQ(asWaiter(a, "cmd=viewStuff&catId=999"), "{\"result\":\"0\", \"msg\":\"گروه کالاها خالی است\"}");
    EXPECT_EQ(asWaiter(a, "cmd=viewStuff&catId=103"), "{\"result\":\"0\", \"msg\":\"کالاها خالی است\"}");
    EXPECT_EQ(asWaiter(a, "cmd=viewStuff&catId=abc"),
              "{\"result\":\"0\", \"msg\":\"Operation Failed! 'abc' is not a valid integer value\"}");
}

TEST_F(Commands, TheMenuOfTheLastMomentIsReused) {
    stopServer();
    // The menu's keeping time is set while the server is down and is in force once it starts
    // again.
    menuCacheMs = 1000;
    startServer();
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const std::string before = asWaiter(a, "cmd=viewStuff&catId=100");
    // Good 4's new price in the store does not show within the 1000 ms.
    Sql(QStringLiteral("update Stuff set STF_SalePrice=20000 where ID=4"));
    EXPECT_EQ(asWaiter(a, "cmd=viewStuff&catId=100"), before) << "within the moment";
    // After an order was refused for a changed price, the phone asks for the goods as they are.
    const auto fresh = Json(asWaiter(a, "cmd=viewStuff&catId=100&fresh=1"));
    ASSERT_TRUE(fresh.IsArray());
    EXPECT_EQ(Str(fresh[3], "SPrice").toLongLong(), 21800);
    // The fresh read does not replace the kept answer.
    EXPECT_EQ(asWaiter(a, "cmd=viewStuff&catId=100"), before) << "the fresh answer leaves the moment's answer alone";
    taxSwitch = false;
    // The tax switch is part of what selects the kept answer, so changing it gives another menu at
    // once.
    EXPECT_NE(asWaiter(a, "cmd=viewStuff&catId=100"), before) << "another tax state is another menu";
    taxSwitch = true;
    // After 1000 ms, the full keeping time, the kept answer is dropped and the new price shows.
    monotonic += 1000;
    const auto after = Json(asWaiter(a, "cmd=viewStuff&catId=100"));
    ASSERT_TRUE(after.IsArray());
    EXPECT_EQ(Str(after[3], "SPrice").toLongLong(), 21800);
    // The session is still checked on every request.
    EXPECT_EQ(answer("cmd=viewStuff&catId=100&gId=" + std::to_string(a.id), QString()), kUnknown);
}

// The menu of the last moment answered from memory (on the server's event thread) is exactly
// the store worker's answer, and only then: anything the moment does not hold is left to the store.
TEST_F(Commands, TheMenuFromMemoryIsTheStoresAnswerOfTheMoment) {
    stopServer();
    menuCacheMs = 1000;
    startServer();
    AddWaiter(QStringLiteral("reza"), QStringLiteral("9999"));
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const Login other = login(QStringLiteral("reza"), QStringLiteral("9999"));
    // Builds the request as the server receives it: pairs are split at '&' and at the first '=',
    // without percent decoding, and the token goes in a Bearer header.
    auto request = [](const QString& query, const QString& token) {
        ApiRequest r;
        r.method = "POST";
        for (const QString& pair : query.split(QLatin1Char('&'))) r.params.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
        if (!token.isEmpty()) r.authorization = "Bearer " + token.toUtf8();
        return r;
    };
    const QString gId = QString::number(a.id);
    const QString menu = QStringLiteral("cmd=viewStuff&catId=100&gId=") + gId;
    // Nothing has been read yet, so the quick path declines.
    EXPECT_FALSE(api->AnswerFromMemory(request(menu, a.token))) << "nothing read yet";
    const std::string fromStore = asWaiter(a, "cmd=viewStuff&catId=100");
    // After one read through the store, the quick path returns the same bytes with status 200.
    const auto quick = api->AnswerFromMemory(request(menu, a.token));
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->status, 200);
    EXPECT_EQ(quick->body, fromStore);
    EXPECT_EQ(asWaiter(a, "cmd=viewStuff&catId=100"), fromStore) << "the server's answer, from memory";

    struct Case {
        const char* what;
        QString query;
        QString token;
    };
    // Each case differs from the kept request in one way, and each must be declined so the store
    // handles it.
    const Case leftToTheStore[] = {
        {"no token", menu, QString()},
        {"an unknown token", menu, QStringLiteral("x") + a.token},
        {"another gId", QStringLiteral("cmd=viewStuff&catId=100&gId=") + QString::number(a.id + 1), a.token},
        {"fresh", menu + QStringLiteral("&fresh=1"), a.token},
        {"another group", QStringLiteral("cmd=viewStuff&catId=101&gId=") + gId, a.token},
        {"no number", QStringLiteral("cmd=viewStuff&catId=abc&gId=") + gId, a.token},
        {"another command", QStringLiteral("cmd=viewShop&catId=100&gId=") + gId, a.token},
        {"a session not read in the moment", QStringLiteral("cmd=viewStuff&catId=100&gId=") + QString::number(other.id), other.token},
    };
    for (const Case& c : leftToTheStore) EXPECT_FALSE(api->AnswerFromMemory(request(c.query, c.token))) << c.what;
    taxSwitch = false;
    // A different tax state is not held in memory either.
    EXPECT_FALSE(api->AnswerFromMemory(request(menu, a.token))) << "another tax state";
    taxSwitch = true;
    // At 1000 ms the moment is over, and memory declines even the identical request.
    monotonic += 1000;
    EXPECT_FALSE(api->AnswerFromMemory(request(menu, a.token))) << "the moment is over";
    // A new read through the store fills memory again.
    asWaiter(a, "cmd=viewStuff&catId=100");
    ASSERT_TRUE(api->AnswerFromMemory(request(menu, a.token)));
    EXPECT_EQ(asWaiter(a, "cmd=logoutUser"), "{\"result\":\"1\", \"msg\":\"\"}");
    // Logging out ends the remembered answer at once, and the next store request gets kUnknown.
    EXPECT_FALSE(api->AnswerFromMemory(request(menu, a.token))) << "a log-out ends it at once";
    EXPECT_EQ(asWaiter(a, "cmd=viewStuff&catId=100"), kUnknown);
}

TEST_F(Commands, OrdersSinceYesterdayNewestFirst) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const qint64 b = AddWaiter(QStringLiteral("reza"), QStringLiteral("9999"));
    // The clock is set just after midnight, with yesterday's orders still inside the window.
    setNow(QDateTime(QDate(2024, 8, 1), QTime(0, 10, 0)));
    // d1 and d2 are one and two days before d0 in the Jalali calendar.
    const QString d0 = today(), d1 = JalaliStepDays(d0, 1, false), d2 = JalaliStepDays(d0, 2, false);
    // Inserts an order with fixed sums (48000 in total, 8000 by card, 40000 in cash) and a mobile
    // number containing a double quote. Returns the new row id.
    auto add = [](qint64 garson, const QString& date, int status, qint64 fish, const QString& name) {
        Sql(QStringLiteral("insert into Factor(FC_GarsonID,FC_DateStr,FC_DateCreated,FC_TimeCreated,updStatus,FC_FishNo,"
                           "FC_FactorNo,FC_SumPrice,FC_PosSum,FC_NaghdSum,FC_NameFamily,FC_Mobile,FC_Des,FC_TableNo) "
                           "values(:g,:d,:d,'23:50:00',:s,:f,:f,48000,8000,40000,:n,'0912\"1','میز کنار پنجره','12')"),
            {{"g", garson}, {"d", date}, {"s", status}, {"f", fish}, {"n", name}});
        return LastInsertId(Db());
    };
    // Of the five orders, only ali's status-2 order from yesterday and status-1 order from today
    // are listed. The order from two days back, reza's order and the status-3 order are left out.
    add(a.id, d2, 1, 1, QStringLiteral("پریروز"));
    const qint64 yesterday = add(a.id, d1, 2, 2, QStringLiteral("دیروز"));
    add(b, d0, 1, 3, QStringLiteral("دیگری"));
    add(a.id, d0, 3, 4, QStringLiteral("حذف شده"));
    const qint64 latest = add(a.id, d0, 1, 5, QStringLiteral("امروز"));

    const std::string body = asWaiter(a, "cmd=viewFactors");
    const auto d = Json(body);
    ASSERT_TRUE(d.IsArray()) << body;
    ASSERT_EQ(d.Size(), 2u);
    // Newest first: today's order comes before yesterday's.
    EXPECT_EQ(Str(d[0], "ID").toLongLong(), latest);
    EXPECT_EQ(Str(d[1], "ID").toLongLong(), yesterday);
    // Price appears twice in each order, and Keys shows both because rapidjson keeps repeated
    // members.
    EXPECT_EQ(Keys(d[0]), (QStringList{"ID", "DateStr", "Pos", "Cash", "NameFamily", "Mobile", "BillNo", "FactorNo",
                                        "Price", "Des", "Price", "TableNo"}));
    // The raw text checks that both Price entries carry the total and that the table number is a
    // string.
    EXPECT_NE(body.find("\"Price\":48000,\"Des\":\"" + Enc(QStringLiteral("میز کنار پنجره")) + "\",\"Price\":48000,"
                        "\"TableNo\":\"12\"}"),
              std::string::npos)
        << body;
    // DateStr is the creation time and the date, joined by a space.
    EXPECT_EQ(Str(d[0], "DateStr"), QStringLiteral("23:50:00 ") + d0);
    // The double quote in the mobile number survives as valid JSON.
    EXPECT_EQ(Str(d[0], "Mobile"), QStringLiteral("0912\"1"));
    EXPECT_EQ(Decode(Str(d[1], "NameFamily")), QStringLiteral("دیروز"));

    // Four days later even yesterday's order is out of range, which gives the empty-list message.
    setNow(QDateTime(QDate(2024, 8, 5), QTime(12, 0, 0)));
    EXPECT_EQ(asWaiter(a, "cmd=viewFactors"), "{\"result\":\"0\", \"msg\":\"لیست سفارشات خالی می باشد\"}");
}

TEST_F(Commands, OneOrderForEditing) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    // Order 50 has two lines; its head gives the table and the count as numbers and the other
    // fields as strings.
    Sql(QStringLiteral("insert into Factor(ID,FC_GarsonID,factorSaveTyp,FC_DateStr,updStatus,FC_FishNo,FC_NaghdSum,FC_PosSum,"
                       "FC_TableNo,FC_CustCount,FC_Des,FC_NameFamily,FC_Mobile,posBackNo) values "
                       "(50,:g,2,'1403/05/11',1,17,20000,5000,'7',3,'بدون شکر','سارا','09120000000','RRN-1')"),
        {{"g", a.id}});
    Sql(QStringLiteral("insert into StuffList(FactorID,StuffID,FinalCount,UnitPrice,TaxVal,PercDiscount) values "
                       "(50,1,2,10000,9,10),(50,2,1,10000,0,0)"));
    // Order 51 has status 3 and order 52 has no lines; each gets its own refusal.
    Sql(QStringLiteral("insert into Factor(ID,FC_GarsonID,factorSaveTyp,updStatus,FC_TableNo) values (51,:g,2,3,'1'),(52,:g,2,1,'x')"),
        {{"g", a.id}});

    const std::string body = asWaiter(a, "cmd=viewFactors&id=50");
    // tableNo, stored as the text '7', comes out as the number 7. The whole head is compared as
    // the exact prefix of the body.
    const std::string head = "[{\"factorId\":50,\"tableNo\":7,\"tableCount\":3,\"orderDes\":\"" + Enc(QStringLiteral("بدون شکر")) +
                             "\",\"custName\":\"" + Enc(QStringLiteral("سارا")) +
                             "\",\"custMobile\":\"09120000000\",\"cash\":20000,\"pos\":5000,\"bill\":17,\"posBackNo\":\"RRN-1\"},";
    EXPECT_EQ(body.rfind(head, 0), 0u) << body;
    const auto d = Json(body);
    ASSERT_TRUE(d.IsArray());
    // The head, then one entry per line of the order.
    ASSERT_EQ(d.Size(), 3u);
    EXPECT_EQ(Keys(d[1]), (QStringList{"stuffId", "count", "name", "pprice", "price", "dis", "tax"}));
    // Each line's price is worked out as in the menu: 10000 less 10 % is 9000, plus 9 % tax is
    // 9810.
    EXPECT_EQ(Str(d[1], "price").toLongLong(), 9810);
    EXPECT_EQ(Decode(Str(d[1], "name")), QStringLiteral("اسپرسو (10%)"));
    EXPECT_EQ(Str(d[1], "count").toLongLong(), 2);
    EXPECT_EQ(Str(d[2], "price").toLongLong(), 10000);

    EXPECT_EQ(asWaiter(a, "cmd=viewFactors&id=51"), "{\"result\":\"0\", \"msg\":\"فاکتور فوق از سیستم حذف شده است!\"}");
    EXPECT_EQ(asWaiter(a, "cmd=viewFactors&id=52"), "{\"result\":\"0\", \"msg\":\"لیست کالاها در فاکتور خالی است!\"}");
    // With editFactor off for ali, even a valid order is refused.
    Sql(QStringLiteral("update Garsons set editFactor=0 where id=:id"), {{"id", a.id}});
    EXPECT_EQ(asWaiter(a, "cmd=viewFactors&id=50"),
              "{\"result\":\"0\", \"msg\":\"شما سطح دسترسی لازم جهت ویرایش فاکتور را ندارید\"}");
}

TEST_F(Commands, CardReaderPushAnswersAtOnce) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const std::string bad = "{\"result\":\"0\", \"msg\":\"مبلغ ارسالی صحیح نمی باشد\"}";
    // Without an order body, a missing, zero or non-numeric price is refused.
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice"), bad);
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=0"), bad);
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=abc"), bad);
    // The order the phone holds rides along (two bottles of water: 20000).
    const std::string order = "[{\"gId\":" + std::to_string(a.id) +
                              ",\"sumPrice\":20000},{\"id\":2,\"qty\":2,\"pprice\":10000,\"dis\":0,\"tax\":0}]";
    // The order's sum is 20000 and 12000 is within it, so the push is accepted at once with an
    // empty posBackNo.
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=12000", order), "{\"result\":\"1\", \"posBackNo\":\"\"}");
    // A negative amount, or one above the order's 20000 sum, is refused.
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=-500", order), bad);
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=20001", order), bad);
    // hooks is shared with the server's threads, so it is read under its lock. Only the accepted
    // push reached reader 9.
    QMutexLocker l(&hooks.lock);
    EXPECT_EQ(hooks.prices, (QList<QPair<qint64, qint64>>{{9, 12000}}));
}

// A reader that cannot be asked (no address, no bank, no bank's request) is never answered as if
// the amount went out: the phone is told, and nothing reaches the reader.
TEST_F(Commands, CardReaderNotSetUpIsNotAnsweredSent) {
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const std::string order = "[{\"gId\":" + std::to_string(a.id) +
                              ",\"sumPrice\":20000},{\"id\":2,\"qty\":2,\"pprice\":10000,\"dis\":0,\"tax\":0}]";
    const std::string notSet = "{\"result\":\"0\", \"msg\":\"دستگاه کارتخوان شما تنظیم نشده است و مبلغ به آن ارسال نشد\"}";
    struct Case {
        const char* what;
        const char* change;
        const char* undo;
    };
    // Each case removes one piece the request needs and restores it before the next, so each
    // refusal has one cause.
    const Case cases[] = {
        {"no address", "update PosBankNetAddr set posId=0", "update PosBankNetAddr set posId=9"},
        {"an empty address", "update PosBankNetAddr set posIp=''", "update PosBankNetAddr set posIp='127.0.0.1'"},
        {"no bank", "update PosBank set bankId=0", "update PosBank set bankId=1"},
        {"no bank's request", "update posbank_params set bankId=2", "update posbank_params set bankId=1"},
    };
    for (const Case& c : cases) {
        Sql(QString::fromLatin1(c.change));
        EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=12000", order), notSet) << c.what;
        Sql(QString::fromLatin1(c.undo));
    }
    // With everything restored the push succeeds, which shows the undo statements worked.
    EXPECT_EQ(asWaiter(a, "cmd=sendPriceToPosDevice&price=12000", order), "{\"result\":\"1\", \"posBackNo\":\"\"}");
    QMutexLocker l(&hooks.lock);
    EXPECT_EQ(hooks.prices, (QList<QPair<qint64, qint64>>{{9, 12000}})) << "only the reader set up was asked";
}

// The store failing inside the card-reader code (here between the command's own check and the
// reader's request) comes back as the store's failure, not as "sent", and nothing reaches a reader.
TEST_F(Commands, CardReaderStoreFailureIsNotAnsweredSent) {
    stopServer();
    // The hook renames the bank-request table and then calls the real function, so the store fails
    // after the command's own checks have passed.
    sendPrice = [](qint64 posId, qint64 price) {
        Sql(QStringLiteral("alter table posbank_params rename to posbank_params_away"));
        return cardreader::sendPriceToPosDevice(posId, price);
    };
    // The hook is installed while the server is down, so the restarted server uses it.
    startServer();
    const Login a = login(QStringLiteral("ali"), QStringLiteral("1234"));
    const std::string order = "[{\"gId\":" + std::to_string(a.id) +
                              ",\"sumPrice\":20000},{\"id\":2,\"qty\":2,\"pprice\":10000,\"dis\":0,\"tax\":0}]";
    const auto d = Json(asWaiter(a, "cmd=sendPriceToPosDevice&price=12000", order));
    ASSERT_TRUE(d.IsObject());
    EXPECT_EQ(Str(d, "result"), QStringLiteral("0"));
    // The failure comes back carrying the store's own message, which names the table.
    EXPECT_TRUE(Str(d, "msg").startsWith(QStringLiteral("Operation Failed! "))) << Str(d, "msg").toStdString();
    EXPECT_TRUE(Str(d, "msg").contains(QStringLiteral("posbank_params"))) << Str(d, "msg").toStdString();
    EXPECT_EQ(cardreader::CardReaderWorkers(), 0) << "no request was handed to a reader";
    cardreader::StopCardReaderRequests();
}

}  // namespace
