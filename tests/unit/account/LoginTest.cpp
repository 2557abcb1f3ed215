// The typed login, the silent login and the stored session, against the reference service.
#include "AccountFixture.h"

#include "account/AutoLogin.h"
#include "account/Captcha.h"
#include "account/Login.h"
#include "account/StoredPassword.h"
#include "common/ErrorLog.h"
#include "store/DataModule.h"
#include "store/Paths.h"

#include <QFile>
#include <QRegularExpression>

using namespace tolka;
using refservice::Fault;
using refservice::FaultKind;

namespace {

// Holds the session cookie a captcha download returned, together with the code the reference
// service keeps for that session, so a test can answer the captcha correctly.
struct FetchedCaptcha {
    QString cookie;
    QString code;
};

class Login : public test::AccountTest {
protected:
    FetchedCaptcha fetchCaptcha() {
        // The empty third argument passes no earlier cookie, so the download starts a new session
        // whose cookie comes back in `r.cookie`.
        const CaptchaResult r = DownloadCaptcha(acct.services.timeouts, CaptchaAddress(acct.services), QString());
        EXPECT_TRUE(r.ok);
        // The service looks codes up by the bare session id, so the "PHPSESSID=" prefix is cut off
        // before the lookup.
        return {r.cookie, service().captchaCode(r.cookie.mid(QStringLiteral("PHPSESSID=").size()))};
    }
    LoginInput demoInput(const QString& captcha) {
        const auto a = service().account();
        // The account id is sent as decimal text, next to the service's own user and password and
        // the given captcha.
        return {QString::number(a.tolkaId), a.user, a.password, captcha};
    }
    // Back to a terminal without an account.
    void forgetAccount() {
        // The id, stored password, stored session and user are emptied in the Settings row and the
        // cached cookie is cleared; the cached FinId is left for the caller to set.
        SetColumn("tolkaId", 0);
        SetColumn("spass", QString());
        SetColumn("pSid", QString());
        SetColumn("suser", QString());
        Settings().update([](SettingsValues& s) { s.SessionCookie.clear(); });
    }
};

}  // namespace

// The validator checks the fields in order (id, user, password, captcha), so the first bad field
// decides the message, as in the row with everything after the id left empty.
TEST(LoginChecks, EachMessageInItsOrder) {
    struct Case {
        LoginInput input;
        const char* message;  // nullptr: all checks pass
        LoginField field;
        bool select;
    };
    // An id of "0" is refused, while " 1001 " gets past the id check, so spaces around it are
    // trimmed; a user of spaces counts as empty, and a four-digit captcha is refused where a
    // five-digit one passes.
    const Case cases[] = {
        {{"", "u", "p", "12345"}, "تولکا آیدی صحیح نمی باشد", LoginField::AccountId, true},
        {{"abc", "u", "p", "12345"}, "تولکا آیدی صحیح نمی باشد", LoginField::AccountId, true},
        {{"0", "", "", ""}, "تولکا آیدی صحیح نمی باشد", LoginField::AccountId, true},
        {{" 1001 ", "", "", ""}, "لطفا حساب کاربری را وارد نمایید", LoginField::User, false},
        {{"1001", "   ", "p", "12345"}, "لطفا حساب کاربری را وارد نمایید", LoginField::User, false},
        {{"1001", "u", "", ""}, "لطفا کلمه عبور را وارد نمایید", LoginField::Password, false},
        {{"1001", "u", "p", ""}, "کد داخل تصویر را بدرستی وارد نمایید", LoginField::Captcha, true},
        {{"1001", "u", "p", "1234"}, "کد داخل تصویر را بدرستی وارد نمایید", LoginField::Captcha, true},
        {{"1001", "u", "p", "12345"}, nullptr, LoginField::None, false},
    };
    for (const Case& c : cases) {
        const auto issue = ValidateLoginInput(c.input);
        if (!c.message) {
            EXPECT_FALSE(issue.has_value());
            continue;
        }
        // ASSERT stops this test before an empty optional would be dereferenced below.
        ASSERT_TRUE(issue.has_value()) << c.message;
        EXPECT_EQ(issue->message, QString::fromUtf8(c.message));
        EXPECT_EQ(issue->field, c.field) << c.message;
        EXPECT_EQ(issue->select, c.select) << c.message;
    }
}

TEST_F(Login, CompletedLoginStoresTheAccountAndSession) {
    const FetchedCaptcha cap = fetchCaptcha();
    LoginInput in = demoInput(cap.code);
    // The user is padded with spaces, and the request must still carry "demo", so the login trims
    // it.
    in.user = QStringLiteral("  ") + in.user + QStringLiteral(" ");
    QList<qint64> told;  // the program's data module keeps the account id this way
    acct.accountChanged = [&](qint64 id) { told << id; };
    *acct.services.reloginsInARow = kMaxRelogins;  // re-logins used up before the login
    const LoginResult r = SubmitLogin(acct, in, cap.cookie);
    ASSERT_TRUE(r.done()) << r.message.toStdString();
    EXPECT_EQ(told, QList<qint64>{1001});
    EXPECT_EQ(acct.services.reloginsInARow->load(), 0) << "fresh credentials may be renewed again";

    // logins() keeps only the /api requests whose cmd is loginUser, so the captcha download is not
    // counted among them.
    const auto sent = logins();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].cookie, cap.cookie);
    EXPECT_EQ(sent[0].param(QStringLiteral("captcha")), cap.code);
    EXPECT_EQ(sent[0].param(QStringLiteral("user")), QStringLiteral("demo"));
    EXPECT_EQ(sent[0].param(QStringLiteral("GUID")), Settings().snapshot().DeviceGUID);
    EXPECT_EQ(sent[0].param(QStringLiteral("pcName")), Settings().snapshot().PcName);
    // endsWith means "winApp=1" must be the last parameter of the raw query.
    EXPECT_TRUE(sent[0].rawQuery.endsWith(QStringLiteral("&winApp=1")));

    const SettingsValues s = Settings().snapshot();
    EXPECT_EQ(Column("tolkaId").toLongLong(), 1001);
    EXPECT_EQ(Column("suser").toString(), QStringLiteral("demo"));
    // The spass column does not hold the plain password; reading it with the user name "demo"
    // gives back "demo1234".
    EXPECT_EQ(ReadStoredPassword(Column("spass").toString(), QStringLiteral("demo")), QStringLiteral("demo1234"));
    EXPECT_EQ(Column("pSid").toString(), s.SessionCookie);
    // mid(10) cuts the 10 characters of "PHPSESSID=", leaving the bare id the service checks as a
    // live session.
    EXPECT_TRUE(service().sessionValid(s.SessionCookie.mid(10)));
    EXPECT_EQ(Column("shopName").toString(), QStringLiteral("کافه نمونه تولکا"));
    EXPECT_DOUBLE_EQ(Column("tax").toDouble(), 9.0);
    EXPECT_EQ(Column("currencyId").toInt(), 1);
    EXPECT_EQ(s.tolkaId, 1001);
    EXPECT_EQ(s.AccountUser, QStringLiteral("demo"));
    EXPECT_EQ(s.UserNameFamily, QStringLiteral("مدیر کافه"));
    EXPECT_EQ(s.CurrencyName, QStringLiteral("تومان"));
    EXPECT_TRUE(checkUserPassDB(acct, false));
}

TEST_F(Login, RefusedLoginKeepsSettingsAndReportsTheServiceText) {
    const FetchedCaptcha cap = fetchCaptcha();
    // The wrong code is picked to differ from the real one whatever it is: "11111" when the real
    // code is "00000", otherwise "00000".
    const QString wrong = cap.code == QLatin1String("00000") ? QStringLiteral("11111") : QStringLiteral("00000");
    const LoginResult r = SubmitLogin(acct, demoInput(wrong), cap.cookie);
    EXPECT_EQ(r.outcome, LoginOutcome::Refused);
    EXPECT_EQ(r.message, QStringLiteral("کد داخل تصویر اشتباه است"));
    EXPECT_EQ(Column("tolkaId").toLongLong(), 0);
    EXPECT_TRUE(Column("spass").toString().isEmpty());

    // Nothing typed wrong: nothing is sent at all.
    service().clearRequests();
    // An empty password fails validation, so the outcome is Invalid and no loginUser request is
    // sent.
    EXPECT_EQ(SubmitLogin(acct, {"1001", "demo", "", "12345"}, cap.cookie).outcome, LoginOutcome::Invalid);
    EXPECT_TRUE(logins().isEmpty());
}

TEST_F(Login, ConnectionFailureFocusesTheCaptcha) {
    const FetchedCaptcha cap = fetchCaptcha();
    service().injectFault({FaultKind::Refuse, 1, QStringLiteral("/api"), {}, 0, {}, {}});
    LoginResult r = SubmitLogin(acct, demoInput(cap.code), cap.cookie);
    EXPECT_EQ(r.outcome, LoginOutcome::TransportFailed);
    EXPECT_EQ(r.message, QStringLiteral("خطا در اتصال به سرور"));
    // After a transport failure the focus goes to the captcha with its text selected, for it to be
    // typed again.
    EXPECT_EQ(r.focus, LoginField::Captcha);
    EXPECT_TRUE(r.select);
    service().stop();
    // With the service stopped and no fault injected, the login still ends in TransportFailed.
    r = SubmitLogin(acct, demoInput(cap.code), cap.cookie);
    EXPECT_EQ(r.outcome, LoginOutcome::TransportFailed);
}

// A terminal without a period takes any; one with a period only logs into that one.
TEST_F(Login, FinancialPeriodGuard) {
    struct Case {
        qint32 terminalFinId;
        const char* serviceFinId;
        bool accepted;
    };
    // A terminal period of 0 takes period 1 or 7; a terminal period equal to the service's is
    // accepted; period 2 against the service's 1 is refused.
    const Case cases[] = {{0, "1", true}, {0, "7", true}, {1, "1", true}, {2, "1", false}};
    for (const Case& c : cases) {
        forgetAccount();
        Settings().update([&](SettingsValues& s) {
            s.FinId = c.terminalFinId;
            // The cookie is set to a known value so the refused case can show that the session was
            // left as it was.
            s.SessionCookie = QStringLiteral("PHPSESSID=before");
        });
        // The period is set in the column as well as in the cache, because the checks below read
        // both.
        SetColumn("finId", c.terminalFinId);
        auto account = service().account();
        account.finId = QString::fromLatin1(c.serviceFinId);
        service().setAccount(account);

        const FetchedCaptcha cap = fetchCaptcha();
        const LoginResult r = SubmitLogin(acct, demoInput(cap.code), cap.cookie);
        const SettingsValues s = Settings().snapshot();
        if (c.accepted) {
            EXPECT_TRUE(r.done()) << c.terminalFinId << "/" << c.serviceFinId;
            // When accepted, the terminal takes the service's period, so with terminal 0 and
            // service "7" both the cache and the column end at 7.
            EXPECT_EQ(s.FinId, QString::fromLatin1(c.serviceFinId).toInt());
            EXPECT_EQ(Column("finId").toString(), QString::fromLatin1(c.serviceFinId));
        } else {
            EXPECT_EQ(r.outcome, LoginOutcome::PeriodChanged);
            EXPECT_EQ(r.message, QStringLiteral("دوره مالی تغییر یافته است"));
            EXPECT_EQ(s.FinId, c.terminalFinId);
            EXPECT_EQ(s.SessionCookie, QStringLiteral("PHPSESSID=before"));
            EXPECT_EQ(Column("tolkaId").toLongLong(), 0);
            EXPECT_EQ(Column("finId").toInt(), c.terminalFinId);
        }
    }
}

TEST_F(Login, AnswerWithBrokenIdsStoresNothing) {
    auto account = service().account();
    // The non-numeric storeId makes SubmitLogin return ConversionFailed with a message naming the
    // value, and neither the account nor the session cookie is stored.
    account.storeId = QStringLiteral("x");
    service().setAccount(account);
    const FetchedCaptcha cap = fetchCaptcha();
    const LoginResult r = SubmitLogin(acct, demoInput(cap.code), cap.cookie);
    EXPECT_EQ(r.outcome, LoginOutcome::ConversionFailed);
    EXPECT_EQ(r.message, QStringLiteral("'x' is not a valid integer value"));
    EXPECT_EQ(Column("tolkaId").toLongLong(), 0);
    EXPECT_TRUE(Settings().snapshot().SessionCookie.isEmpty());
}

TEST_F(Login, CaptchaCookieIsMadeOnceAndKept) {
    const CaptchaResult first = DownloadCaptcha(acct.services.timeouts, CaptchaAddress(acct.services), QString());
    ASSERT_TRUE(first.ok);
    // A fresh download returns "PHPSESSID=" followed by 32 lowercase hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^PHPSESSID=[0-9a-f]{32}$")).match(first.cookie).hasMatch()) << first.cookie.toStdString();
    // When the first cookie is passed back, the download keeps it and sends it with its request.
    const CaptchaResult second = DownloadCaptcha(acct.services.timeouts, CaptchaAddress(acct.services), first.cookie);
    EXPECT_EQ(second.cookie, first.cookie);
    const auto sent = service().requestsTo(QStringLiteral("/lib/captcha"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].cookie, first.cookie);
    EXPECT_EQ(sent[0].userAgent, QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));

    // A Set-Cookie of the answer replaces the cookie; the last one wins.
    service().injectFault({FaultKind::Body, 1, QStringLiteral("/lib/captcha"), {}, 0, "png",
                           {{"Set-Cookie", "PHPSESSID=one; path=/"}, {"Set-Cookie", "PHPSESSID=two; path=/"}}});
    EXPECT_EQ(DownloadCaptcha(acct.services.timeouts, CaptchaAddress(acct.services), first.cookie).cookie, QStringLiteral("PHPSESSID=two"));

    service().injectFault({FaultKind::Refuse, 1, QStringLiteral("/lib/captcha"), {}, 0, {}, {}});
    EXPECT_FALSE(DownloadCaptcha(acct.services.timeouts, CaptchaAddress(acct.services), first.cookie).ok);
}

TEST_F(Login, SilentLoginSendsNothingWithoutAStoredAccount) {
    struct Case {
        const char* column;
        QVariant value;
    };
    // Each case blanks one column of a freshly stored account, and a silent login must then fail
    // without sending any request.
    const Case cases[] = {{"tolkaId", 0}, {"suser", QString()}, {"spass", QString()}, {"GUID", QString()}};
    for (const Case& c : cases) {
        // The demo account is stored again before each case, so only the column of that case is
        // missing.
        svc.storeDemoAccount(false);
        SetColumn(c.column, c.value);
        service().clearRequests();
        EXPECT_FALSE(AutoLoginUser(acct.services)) << c.column;
        EXPECT_TRUE(service().requests().isEmpty()) << c.column;
    }
}

TEST_F(Login, SilentLoginRenewsTheSessionAndTakesANewPeriod) {
    auto account = service().account();
    account.user = QStringLiteral("demo");
    account.password = QStringLiteral("Demodemo7");  // holds the user name
    account.finId = QStringLiteral("3");
    // The tax arrives as "9/5" and is read as 9.5 in both the cache and the column.
    account.tax = QStringLiteral("9/5");
    service().setAccount(account);
    svc.storeDemoAccount(false);
    ASSERT_EQ(Settings().snapshot().FinId, 3);
    // The cache period is lowered to 1, so reading 3 afterwards shows that the silent login took
    // the service's period.
    Settings().update([](SettingsValues& s) { s.FinId = 1; });

    ASSERT_TRUE(AutoLoginUser(acct.services));
    const auto sent = logins();
    ASSERT_EQ(sent.size(), 1);
    // The silent login sends the stored password, with no captcha parameter and no cookie.
    EXPECT_EQ(sent[0].param(QStringLiteral("pass")), QStringLiteral("Demodemo7"));
    EXPECT_FALSE(sent[0].params.contains(QStringLiteral("captcha")));
    EXPECT_TRUE(sent[0].cookie.isEmpty());

    const SettingsValues s = Settings().snapshot();
    EXPECT_TRUE(service().sessionValid(s.SessionCookie.mid(10)));
    EXPECT_EQ(Column("pSid").toString(), s.SessionCookie);
    EXPECT_EQ(s.FinId, 3);
    EXPECT_DOUBLE_EQ(static_cast<double>(s.TaxPercent), 9.5);
    EXPECT_DOUBLE_EQ(Column("tax").toDouble(), 9.5);
    EXPECT_EQ(s.ShopName, QStringLiteral("کافه نمونه تولکا"));
}

TEST_F(Login, PasswordNeverReachesTheLog) {
    auto account = service().account();
    account.password = QStringLiteral("S3cret-pw");
    // A non-numeric fundId makes the silent login fail after it has sent the password, so an error
    // line is logged; it must carry the "AutoLoginUser> " prefix but not the password.
    account.fundId = QStringLiteral("not a number");
    service().setAccount(account);
    svc.storeDemoAccount(false);
    EXPECT_FALSE(AutoLoginUser(acct.services));
    QFile log(ErrorLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("AutoLoginUser> "));
    EXPECT_FALSE(text.contains("S3cret-pw"));
}

TEST_F(Login, OnlineSessionCheck) {
    // No stored credentials: no request at all.
    EXPECT_FALSE(userIsLoginedOnline(acct.services));
    EXPECT_TRUE(service().requests().isEmpty());

    svc.storeDemoAccount();
    EXPECT_TRUE(userIsLoginedOnline(acct.services));
    // An ended session is renewed on the way.
    service().expireSessions();
    // After the sessions expire the check still returns true, having logged in again with one
    // loginUser request.
    EXPECT_TRUE(userIsLoginedOnline(acct.services));
    EXPECT_EQ(logins().size(), 1);

    service().stop();
    // With the service stopped the check returns false.
    EXPECT_FALSE(userIsLoginedOnline(acct.services));
}

TEST_F(Login, CredentialCheckOpensTheLoginWindowOnlyWhenNeeded) {
    struct Opened {
        int times = 0;
        qint64 tolkaId = -1;
        QString user;
    } opened;
    acct.loginWindow = [&](const AccountContext&, qint64 id, const QString& user) {
        ++opened.times;
        opened.tolkaId = id;
        opened.user = user;
        return true;
    };
    // With false the check opens no window; with true and no account it opens the window once,
    // passing id 0.
    EXPECT_FALSE(checkUserPassDB(acct, false));
    EXPECT_TRUE(checkUserPassDB(acct, true));
    EXPECT_EQ(opened.times, 1);
    EXPECT_EQ(opened.tolkaId, 0);

    svc.storeDemoAccount();
    // Once credentials are stored, the check succeeds without opening the window again.
    EXPECT_TRUE(checkUserPassDB(acct, true));
    EXPECT_EQ(opened.times, 1);

    // The database copied to a computer with another name: password and session are gone.
    SetColumn("pcName", QStringLiteral("ANOTHER-PC-NAME"));
    // Reloading the row after pcName has changed empties spass and pSid, while the id and the user
    // stay.
    Settings().replace(LoadSettingsRow(Db()));
    EXPECT_TRUE(Column("spass").toString().isEmpty());
    EXPECT_TRUE(Column("pSid").toString().isEmpty());
    acct.loginWindow = [&](const AccountContext&, qint64 id, const QString& user) {
        ++opened.times;
        opened.tolkaId = id;
        opened.user = user;
        return false;
    };
    // The window's false answer becomes the result, and the window gets the kept id 1001 and user
    // "demo".
    EXPECT_FALSE(checkUserPassDB(acct, true));
    EXPECT_EQ(opened.times, 2);
    EXPECT_EQ(opened.tolkaId, 1001);
    EXPECT_EQ(opened.user, QStringLiteral("demo"));
}

TEST_F(Login, LogOutAsksFirstThenOpensTheLoginWindow) {
    svc.storeDemoAccount();
    int opened = 0;
    acct.loginWindow = [&](const AccountContext&, qint64, const QString&) {
        ++opened;
        return false;
    };
    // sink.answer is the reply to the confirmation question; with "no" the password stays stored
    // and that question is the only message shown.
    sink.answer = false;
    EXPECT_FALSE(LogOutAccount(acct));
    EXPECT_FALSE(Column("spass").toString().isEmpty());
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_EQ(sink.messages()[0].text, QStringLiteral("مایل به خروج از حساب کاربری می باشید؟"));
    EXPECT_EQ(sink.messages()[0].caption, QStringLiteral("خروج از حساب"));

    sink.answer = true;
    // With "yes" the password is emptied but the account id stays, and the login window opens
    // once; here the window returns false and LogOutAccount returns false.
    EXPECT_FALSE(LogOutAccount(acct));
    EXPECT_TRUE(Column("spass").toString().isEmpty());
    EXPECT_EQ(Column("tolkaId").toLongLong(), 1001);
    EXPECT_EQ(opened, 1);
}

TEST_F(Login, SessionClearingEmptiesOnlyTheStoredColumn) {
    const QString cookie = svc.storeDemoAccount();
    // Only the pSid column is emptied; the cached cookie keeps its value, and a toast reports it.
    ClearStoredSession();
    EXPECT_TRUE(Column("pSid").toString().isEmpty());
    EXPECT_EQ(Settings().snapshot().SessionCookie, cookie);
    ASSERT_EQ(sink.messages().size(), 1);
    EXPECT_TRUE(sink.messages()[0].toast);
    EXPECT_EQ(sink.messages()[0].text, QStringLiteral("سشن ورود پاک شد"));
}

// A store that refuses writes under log-out or session clearing: the error box and a log line,
// nothing thrown, nothing asked further.
TEST_F(Login, StoreFailuresUnderTheButtonsAreReported) {
    svc.storeDemoAccount();
    // The trigger aborts every update of Settings with "disk is full", so the writes under both
    // actions fail.
    Exec(Db(), QStringLiteral("create trigger no_writes before update on Settings begin select raise(abort, 'disk is full'); end"));
    int opened = 0;
    acct.loginWindow = [&](const AccountContext&, qint64, const QString&) {
        ++opened;
        return true;
    };
    sink.answer = true;
    // loggedOut starts as true, so reading false afterwards shows that the call itself returned
    // false.
    bool loggedOut = true;
    EXPECT_NO_THROW(loggedOut = LogOutAccount(acct));
    EXPECT_FALSE(loggedOut);
    // The login window is not opened after the failed write.
    EXPECT_EQ(opened, 0);
    EXPECT_NO_THROW(ClearStoredSession());
    const auto shown = sink.messages();
    ASSERT_EQ(shown.size(), 3);  // the question, then one error box per action; no toast
    for (int i : {1, 2}) {
        EXPECT_FALSE(shown[i].toast);
        EXPECT_TRUE(shown[i].text.startsWith(QStringLiteral("عملیات با خطا مواجه شد"))) << shown[i].text.toStdString();
        EXPECT_TRUE(shown[i].text.contains(QStringLiteral("disk is full")));
    }
    // Both failing actions must have left a line with their own prefix in log.txt in the program's
    // folder.
    QFile log(AppDir() + QStringLiteral("log.txt"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("LogOutAccount> "));
    EXPECT_TRUE(logged.contains("ClearStoredSession> "));
}
