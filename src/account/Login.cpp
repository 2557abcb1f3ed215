/*
 * Account logic that the windows call. ReadStoredAccount reads the account columns of Settings,
 * and checkUserPassDB accepts complete credentials or opens the login window. SubmitLogin
 * validates the input, sends the query with the captcha cookie, checks the answer and the
 * financial period, writes Settings in one transaction, updates the cache, reports the account id
 * and resets the silent re-login count. userIsLoginedOnline asks the service about the stored
 * session. LogOutAccount and ClearStoredSession empty one Settings column each and report store
 * failures through ReportStoreFailure.
 */
#include "account/Login.h"

#include "account/LoginAnswer.h"
#include "account/StoredPassword.h"
#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "store/SqlValues.h"
#include "sync/Requests.h"

#include <QSqlQuery>

namespace tolka {

namespace {

// Shown for every TransportFailed outcome.
const QString kConnectionFailed = QStringLiteral("خطا در اتصال به سرور");

// A store that fails under a button: the cashier sees the system's error box, the log keeps why,
// and the program goes on.
void ReportStoreFailure(const char* routine, const DbError& e) {
    // The log line starts with the routine name and "> ", and the box shows the same error text.
    WriteErrorLog(QLatin1String(routine) + QStringLiteral("> ") + e.text());
    ShowMessageBox(QStringLiteral("عملیات با خطا مواجه شد") + QStringLiteral("\r\r") + e.text(), QStringLiteral("خطا"),
                   false, false, MsgError);
}

}  // namespace

StoredAccount ReadStoredAccount() {
    StoredAccount a;
    QSqlQuery q = Exec(Db(), QStringLiteral("select tolkaId,suser,spass from Settings"));
    // With no row, the account stays id 0 with empty texts, which complete() treats as incomplete.
    if (!q.next()) return a;
    a.tolkaId = IntOf(q.value(0));
    a.suser = TextOf(q.value(1));
    a.spass = TextOf(q.value(2));
    return a;
}

namespace {
// The stored account, or an empty one (logged) when the row cannot be read.
StoredAccount ReadStoredAccountLogged() {
    // Only DbError is turned into an empty account; other exceptions pass through to the caller.
    try {
        return ReadStoredAccount();
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("checkUserPassDB> ") + e.text());
        return {};
    }
}
}  // namespace

bool checkUserPassDB(const AccountContext& account, bool showLoginForm) {
    const StoredAccount a = ReadStoredAccountLogged();
    // Complete stored credentials answer true without opening any window.
    if (a.complete()) return true;
    // The runner gets whatever id and user were read, even a partial account, so the window opens
    // pre-filled.
    if (!showLoginForm || !account.loginWindow) return false;
    return account.loginWindow(account, a.tolkaId, a.suser);
}

std::optional<LoginIssue> ValidateLoginInput(const LoginInput& in) {
    bool ok = false;
    // The id is trimmed and parsed as a 64-bit number. " 42 " passes, while "abc" or "0" fails
    // with the field selected.
    const qint64 id = in.accountId.trimmed().toLongLong(&ok);
    if (!ok || id == 0) return LoginIssue{QStringLiteral("تولکا آیدی صحیح نمی باشد"), LoginField::AccountId, true};
    if (in.user.trimmed().isEmpty())
        return LoginIssue{QStringLiteral("لطفا حساب کاربری را وارد نمایید"), LoginField::User, false};
    if (in.password.isEmpty())
        return LoginIssue{QStringLiteral("لطفا کلمه عبور را وارد نمایید"), LoginField::Password, false};
    // The length is counted before trimming, so " 1234" (5 characters) passes and "12345 " fails.
    if (in.captcha.size() != 5)
        return LoginIssue{QStringLiteral("کد داخل تصویر را بدرستی وارد نمایید"), LoginField::Captcha, true};
    return std::nullopt;
}

QString BuildLoginQuery(const LoginInput& in, const QString& deviceGuid, const QString& pcName) {
    // Every typed value, the account id included, is trimmed and then percent-encoded. The GUID
    // and computer name are encoded untrimmed.
    return QStringLiteral("cmd=loginUser&tolkaid=") + EncodeQueryValue(in.accountId.trimmed()) + QStringLiteral("&user=") +
           EncodeQueryValue(in.user.trimmed()) + QStringLiteral("&pass=") + EncodeQueryValue(in.password.trimmed()) +
           QStringLiteral("&captcha=") + EncodeQueryValue(in.captcha.trimmed()) + QStringLiteral("&GUID=") + EncodeQueryValue(deviceGuid) +
           QStringLiteral("&pcName=") + EncodeQueryValue(pcName);
}

namespace {

LoginResult SubmitLoginHere(const AccountContext& account, const LoginInput& in, const QString& captchaCookie) {
    const sync::ServiceContext& services = account.services;
    LoginResult out;
    // Only the first failing check is returned, with the field to focus and whether to select it.
    if (const auto issue = ValidateLoginInput(in)) {
        out.outcome = LoginOutcome::Invalid;
        out.message = issue->message;
        out.focus = issue->field;
        out.select = issue->select;
        return out;
    }
    // The snapshot is taken before the request. Without a cache, default-built values supply an
    // empty GUID and computer name and the FinId for the period guard.
    const SettingsValues before = services.settings ? services.settings->snapshot() : SettingsValues{};
    const RequestResult r = SendHttpRequest(services.timeouts, false, services.api(),
                                            BuildLoginQuery(in, before.DeviceGUID, before.PcName), QString(), captchaCookie,
                                            services.timeouts.waitMs);
    // A failed request and unparsable text are treated alike: TransportFailed, with the captcha
    // field focused and selected for retyping.
    const AnswerPtr answer = r.IsSuccess ? ParseAnswerObject(r.ResText) : nullptr;
    if (!answer) {
        // No answer, a failed status, or a text that is not an answer at all.
        out.outcome = LoginOutcome::TransportFailed;
        out.message = kConnectionFailed;
        out.focus = LoginField::Captcha;
        out.select = true;
        return out;
    }
    if (answer->text("result") != QLatin1String("1")) {
        out.outcome = LoginOutcome::Refused;
        // The window shows the service's own "error" text, which may be empty.
        out.message = answer->text("error");
        return out;
    }
    LoginValues v;
    try {
        v = ConvertLoginAnswer(*answer, true);
    } catch (const LoginConversionError& e) {
        // A conversion failure stores nothing; the message is the error's text.
        out.outcome = LoginOutcome::ConversionFailed;
        out.message = e.text();
        return out;
    }
    // A terminal that has a period keeps it; its factors belong there.
    if (before.FinId != 0 && before.FinId != v.finId) {
        // For example, a cached FinId of 3 with an answer finId of 4 stores nothing. A cached
        // FinId of 0 accepts any period.
        out.outcome = LoginOutcome::PeriodChanged;
        out.message = QStringLiteral("دوره مالی تغییر یافته است");
        return out;
    }
    // Validation already parsed this id as a nonzero number, so this parse succeeds.
    const qint64 tolkaId = in.accountId.trimmed().toLongLong();
    const QString user = in.user.trimmed();
    try {
        // Thirteen columns are written in one transaction, including spass built by
        // MakeStoredPassword from the trimmed user and the typed password.
        WriteTransaction tx;
        Exec(tx.db(),
             QStringLiteral("update Settings set tolkaId=:tolkaId,pSid=:pSid,suser=:suser,spass=:spass,finId=:finId,"
                            "fundId=:fundId,storeId=:storeId,veskTyp=:veskTyp,userId=:userId,"
                            "userNameFamily=:userNameFamily,shopName=:shopName,tax=:tax,currencyId=:currencyId"),
             {{"tolkaId", tolkaId},
              {"pSid", v.SessionCookie},
              {"suser", user},
              {"spass", MakeStoredPassword(user, in.password)},
              {"finId", v.finId},
              {"fundId", v.fundId},
              {"storeId", v.storeId},
              {"veskTyp", static_cast<int>(v.VeskTyp)},
              {"userId", v.userId},
              {"userNameFamily", v.UserNameFamily},
              {"shopName", v.ShopName},
              {"tax", static_cast<double>(v.tax)},
              {"currencyId", static_cast<int>(v.CurrencyId)}});
        tx.commit();
    } catch (const DbError& e) {
        // A store failure is logged under this prefix. The cache stays untouched and
        // accountChanged is not called.
        WriteErrorLog(QStringLiteral("TLoginFrm> ") + e.text());
        out.outcome = LoginOutcome::StoreFailed;
        out.message = e.text();
        return out;
    }
    // The cache is updated only after the commit. Unlike the silent login, it also takes UserId,
    // AccountUser and tolkaId.
    if (services.settings) services.settings->update([&](SettingsValues& s) {
        s.SessionCookie = v.SessionCookie;
        s.UserNameFamily = v.UserNameFamily;
        s.ShopName = v.ShopName;
        s.VeskTyp = v.VeskTyp;
        s.CurrencyId = v.CurrencyId;
        s.CurrencyName = v.CurrencyName;
        s.FinId = static_cast<qint32>(v.finId);
        s.UserId = static_cast<qint32>(v.userId);
        s.AccountUser = user;
        s.StoreId = v.storeIdText;
        s.FundId = static_cast<qint32>(v.fundId);
        s.TaxPercent = v.tax;
        s.tolkaId = tolkaId;
    });
    // The callback is optional and only hears of logins that were stored.
    if (account.accountChanged) account.accountChanged(tolkaId);
    // Fresh credentials: silent re-logins may be tried again.
    *services.reloginsInARow = 0;
    out.outcome = LoginOutcome::Done;
    return out;
}

}  // namespace

LoginResult SubmitLogin(const AccountContext& account, const LoginInput& input, const QString& captchaCookie) {
    LoginResult out;
    RunBlocking([&] { out = SubmitLoginHere(account, input, captchaCookie); }, 10);
    return out;
}

bool userIsLoginedOnline(const sync::ServiceContext& services) {
    // Without complete stored credentials the answer is false and no request is sent.
    if (!ReadStoredAccountLogged().complete()) return false;
    bool online = false;
    RunBlocking(
        [&] {
            const AnswerPtr a = SendPostToHost(services, false, QString(), QStringLiteral("cmd=checkIsLogined"), QString());
            // online is true only when the answer's result is "1".
            online = a->text("result") == QLatin1String("1");
        },
        100);
    return online;
}

bool LogOutAccount(const AccountContext& account) {
    // A declined question answers false with nothing changed.
    if (!ShowMessageBox(QStringLiteral("مایل به خروج از حساب کاربری می باشید؟"), QStringLiteral("خروج از حساب"), true,
                        true, MsgQuestion))
        return false;
    try {
        // Only the password is emptied. tolkaId and suser stay, so the login window below opens
        // with them filled in.
        Exec(Db(), QStringLiteral("update Settings set spass=:spass"), {{"spass", QString()}});
    } catch (const DbError& e) {
        ReportStoreFailure("LogOutAccount", e);
        return false;
    }
    // The stored credentials are now incomplete, so this opens the login window when a runner is
    // set, or answers false without one.
    return checkUserPassDB(account, true);
}

void ClearStoredSession() {
    try {
        // Only the stored pSid column is emptied; the cache's session cookie is left as it is.
        Exec(Db(), QStringLiteral("update Settings set pSid=:pSid"), {{"pSid", QString()}});
    } catch (const DbError& e) {
        // A failure shows the error box and skips the toast.
        ReportStoreFailure("ClearStoredSession", e);
        return;
    }
    ShowMyToast(2, QStringLiteral("سشن ورود پاک شد"));
}

}  // namespace tolka
