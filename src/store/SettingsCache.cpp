/*
 * Loads the single Settings row into a SettingsValues and keeps the program-wide copy behind a
 * read-write lock. LoadSettingsRow reads each column: required integers go through intRequired,
 * which throws DbError, while the rest fall back to defaults. On the way it runs GetDeviceGUID,
 * which may rewrite the row with a fresh GUID and the current computer name. SettingsCache hands
 * out copies under the read lock and replaces or changes the whole set under the write lock.
 */
#include "store/SettingsCache.h"

#include "platform/Platform.h"
#include "store/Database.h"
#include "store/SqlValues.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

namespace tolka {

QString CurrencyNameFor(quint8 currencyId) {
    return currencyId != 0 ? QStringLiteral("تومان") : QStringLiteral("ریال");
}

// Returns a copy, so the caller's values stay consistent even if a writer replaces them
// afterwards.
SettingsValues SettingsCache::snapshot() const {
    QReadLocker l(&lock_);
    return values_;
}

void SettingsCache::replace(const SettingsValues& v) {
    QWriteLocker l(&lock_);
    values_ = v;
}

SettingsCache& Settings() {
    // A function-local static is built on the first call, and C++ makes that construction safe to
    // run from several threads at once.
    static SettingsCache cache;
    return cache;
}

namespace {

// One column of the row; `ok` is false for NULL or a value that is not a number (a required
// column reports which, so the helpers of SqlValues.h, which read such a value as 0, do not fit).
qint64 intColumn(const QSqlQuery& q, const char* name, bool* ok) {
    const QVariant v = q.value(QLatin1String(name));
    *ok = false;
    if (v.isNull() || !v.isValid()) return 0;
    // Integer kinds convert exactly. A double is cut toward zero, so 12.9 gives 12. Text is
    // trimmed and parsed, so " 42 " gives 42, while "4a" or "12.5" fail.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        *ok = true;
        return v.toLongLong();
    }
    if (v.typeId() == QMetaType::Double) {
        *ok = true;
        return static_cast<qint64>(v.toDouble());
    }
    return v.toString().trimmed().toLongLong(ok);
}

qint64 intOr(const QSqlQuery& q, const char* name, qint64 def) {
    bool ok = false;
    const qint64 v = intColumn(q, name, &ok);
    return ok ? v : def;
}

qint64 intRequired(const QSqlQuery& q, const char* name) {
    bool ok = false;
    const qint64 v = intColumn(q, name, &ok);
    if (!ok) {
        const QVariant raw = q.value(QLatin1String(name));
        // For example, a NULL userId throws "'NULL' is not a valid integer value (column userId)".
        throw DbError(QStringLiteral("'%1' is not a valid integer value (column %2)")
                          .arg(raw.isNull() ? QStringLiteral("NULL") : raw.toString(), QLatin1String(name)));
    }
    return v;
}

}  // namespace

QString CurrentPcName() {
    const QString name = platform::ComputerName().trimmed().toUpper();
    return name.isEmpty() ? QStringLiteral("UNKNOWN-PC") : name;
}

QString GetDeviceGUID(const QSqlDatabase& db, const QString& storedGuid, const QString& storedPcName,
                      QString* pcNameOut) {
    const QString pcName = CurrentPcName();
    // An empty stored GUID always forces a new one, even when the stored name matches.
    if (!storedGuid.isEmpty() && storedPcName == pcName) return storedGuid;
    const QString guid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    WriteTransaction tx(db);
    // The update has no WHERE clause, so it writes every row of Settings. The stored password and
    // session are cleared along with the new GUID and name.
    Exec(db, QStringLiteral("update Settings set GUID=:GUID,pcName=:pcName,spass=:spass,pSid=:pSid"),
         {{"GUID", guid}, {"pcName", pcName}, {"spass", QString()}, {"pSid", QString()}});
    tx.commit();
    if (pcNameOut) *pcNameOut = pcName;
    return guid;
}

SettingsValues LoadSettingsRow(const QSqlDatabase& db) {
    QSqlQuery q = Exec(db, QStringLiteral("select * from Settings"));
    // Only the first row is read; a table with no rows throws.
    if (!q.next()) throw DbError(QStringLiteral("The Settings table has no row"));

    SettingsValues s;
    // finId falls back to 1 when missing or unreadable; the other optional integers fall back to
    // 0.
    s.FinId = static_cast<qint32>(intOr(q, "finId", 1));
    s.UserId = static_cast<qint32>(intRequired(q, "userId"));
    s.AccountUser = TextCol(q, "suser");
    // Kept as decimal text, so a stored 7 becomes "7".
    s.StoreId = QString::number(intRequired(q, "storeId"));
    s.FundId = static_cast<qint32>(intRequired(q, "fundId"));
    s.TaxPercent = static_cast<long double>(RealCol(q, "tax"));
    s.VeskTyp = static_cast<quint8>(intOr(q, "veskTyp", 0));
    s.PrintCheck = static_cast<quint8>(intOr(q, "printCheck", 0));
    s.tolkaId = intOr(q, "tolkaId", 0);
    s.WebServerPort = static_cast<qint32>(intOr(q, "webServerPort", 0));
    s.UpdNo = static_cast<qint32>(intOr(q, "updNo", 0));
    s.ShopName = TextCol(q, "shopName");
    const QString storedGuid = TextCol(q, "GUID");
    const QString storedPc = TextCol(q, "pcName");
    s.PcName = storedPc;
    // Values below come from the row as first read, even though the check may rewrite it.
    const QString pSid = TextCol(q, "pSid");
    const QString nameFamily = TextCol(q, "userNameFamily");
    const quint8 currency = static_cast<quint8>(intOr(q, "currencyId", 0));
    // Ends the read before GetDeviceGUID opens its write transaction on the same connection.
    q.finish();

    QString rewrittenPc;
    s.DeviceGUID = GetDeviceGUID(db, storedGuid, storedPc, &rewrittenPc);
    // Replaced only when the device check rewrote the row; otherwise the stored name stays.
    if (!rewrittenPc.isEmpty()) s.PcName = rewrittenPc;

    s.SessionCookie = pSid;
    s.UserNameFamily = nameFamily;
    s.CurrencyId = currency;
    s.CurrencyName = CurrencyNameFor(currency);
    return s;
}

}  // namespace tolka
