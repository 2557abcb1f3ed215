/*
 * Logs in again silently with the account kept in the Settings row. AutoLoginHere reads the
 * account id, user, stored password, GUID and computer name, and sends a loginUser query. When the
 * answer's result is "1", it writes the returned session and account values to Settings in one
 * write transaction and then to the settings cache. AutoLoginUser runs this through RunBlocking
 * and turns conversion, store and other std exceptions into a logged false. StoredAccountRelogin
 * wraps AutoLoginUser as a sync::Relogin, and InstallSilentRelogin hands one to a ServiceContext
 * for the request layer to call.
 */
#include "account/AutoLogin.h"

#include "account/LoginAnswer.h"
#include "account/StoredPassword.h"
#include "common/ErrorLog.h"
#include "store/Database.h"
#include "store/SettingsCache.h"
#include "store/SqlValues.h"
#include "sync/Requests.h"

#include <QSqlQuery>

namespace tolka {

namespace {

bool AutoLoginHere(const sync::ServiceContext& services) {
    qint64 tolkaId = 0;
    QString user, spass, guid, pcName;
    {
        // The braces end the query before the request and the write transaction below. Only the
        // first Settings row is read, and with no row the answer is false.
        QSqlQuery q = Exec(Db(), QStringLiteral("select tolkaId,suser,spass,GUID,pcName from Settings"));
        if (!q.next()) return false;
        tolkaId = IntOf(q.value(0));
        user = TextOf(q.value(1));
        spass = TextOf(q.value(2));
        guid = TextOf(q.value(3));
        pcName = TextOf(q.value(4));
    }
    // If any piece is missing, the answer is false before anything is sent. For example, an
    // account id of 0 with a full user and password sends nothing.
    if (tolkaId == 0 || guid.isEmpty() || user.isEmpty() || spass.isEmpty()) return false;

    // The password travels only here, in the query the service requires; it is never logged.
    const QString query = QStringLiteral("cmd=loginUser&tolkaid=") + QString::number(tolkaId) +
                          QStringLiteral("&user=") + EncodeQueryValue(user) + QStringLiteral("&pass=") +
                          EncodeQueryValue(ReadStoredPassword(spass, user)) + QStringLiteral("&GUID=") +
                          EncodeQueryValue(guid) + QStringLiteral("&pcName=") + EncodeQueryValue(pcName);
    const RequestResult r = SendHttpRequest(services.timeouts, false, services.api(), query, QString(), QString(),
                                            services.timeouts.waitMs);
    // A failed request leaves Settings and the cache as they were.
    if (!r.IsSuccess) return false;
    const AnswerPtr answer = ParseAnswerObject(r.ResText);
    // A null answer (text that does not parse) or any result other than "1" answers false with
    // nothing written.
    if (!answer || answer->text("result") != QLatin1String("1")) return false;

    // A LoginConversionError thrown here is caught in AutoLoginUser and logged, so nothing below
    // runs.
    const LoginValues v = ConvertLoginAnswer(*answer, false);
    {
        // Only session and account columns change; tolkaId, suser, spass and userId stay as
        // stored. If Exec throws, commit is never reached, and the cache update below is skipped.
        WriteTransaction tx;
        Exec(tx.db(),
             QStringLiteral("update Settings set pSid=:pSid,finId=:finId,fundId=:fundId,storeId=:storeId,"
                            "veskTyp=:veskTyp,userNameFamily=:userNameFamily,shopName=:shopName,tax=:tax,"
                            "currencyId=:currencyId"),
             {{"pSid", v.SessionCookie},
              {"finId", v.finId},
              {"fundId", v.fundId},
              {"storeId", v.storeId},
              {"veskTyp", static_cast<int>(v.VeskTyp)},
              {"userNameFamily", v.UserNameFamily},
              {"shopName", v.ShopName},
              {"tax", static_cast<double>(v.tax)},
              {"currencyId", static_cast<int>(v.CurrencyId)}});
        tx.commit();
    }
    // A new period from the service is taken over: there is no period guard here.
    if (services.settings) services.settings->update([&](SettingsValues& s) {
        // The cache gets the row's values plus CurrencyName. The 64-bit finId and fundId are
        // narrowed to qint32, and StoreId takes the text form of the store id.
        s.SessionCookie = v.SessionCookie;
        s.UserNameFamily = v.UserNameFamily;
        s.ShopName = v.ShopName;
        s.VeskTyp = v.VeskTyp;
        s.CurrencyId = v.CurrencyId;
        s.FinId = static_cast<qint32>(v.finId);
        s.StoreId = v.storeIdText;
        s.FundId = static_cast<qint32>(v.fundId);
        s.TaxPercent = v.tax;
        s.CurrencyName = v.CurrencyName;
    });
    return true;
}

}  // namespace

bool AutoLoginUser(const sync::ServiceContext& services) {
    // ok stays false unless AutoLoginHere returns, so every caught exception answers false.
    bool ok = false;
    RunBlocking(
        [&] {
            try {
                ok = AutoLoginHere(services);
            } catch (const LoginConversionError& e) {
                WriteErrorLog(QStringLiteral("AutoLoginUser> ") + e.text());
            } catch (const DbError& e) {
                WriteErrorLog(QStringLiteral("AutoLoginUser> ") + e.text());
            } catch (const std::exception& e) {
                WriteErrorLog(QStringLiteral("AutoLoginUser> ") + QString::fromUtf8(e.what()));
            }
        },
        100);
    return ok;
}

namespace {
class StoredAccountRelogin : public sync::Relogin {
public:
    // Forwards to AutoLoginUser, so a request layer asking to log in again gets the same blocking,
    // logged-false behaviour.
    bool loginAgain(const sync::ServiceContext& services) override { return AutoLoginUser(services); }
};
}  // namespace

// Each call makes a new object; none is shared between calls.
std::shared_ptr<sync::Relogin> SilentRelogin() { return std::make_shared<StoredAccountRelogin>(); }

// Replaces whatever relogin `services` held before.
void InstallSilentRelogin(sync::ServiceContext& services) { services.relogin = SilentRelogin(); }

}  // namespace tolka
