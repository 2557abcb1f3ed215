#pragma once
// The values of the one Settings row that every part of the terminal reads many times per sale.
// Read from any thread; written at start and by the logins. One lock guards the whole set, and
// readers take a consistent copy.
#include <QReadWriteLock>
#include <QSqlDatabase>
#include <QString>

namespace tolka {

struct SettingsValues {
    qint32 FinId = 1;
    qint32 UserId = 0;
    QString AccountUser;
    QString StoreId;  // read as a number, kept as its decimal text
    qint32 FundId = 0;
    long double TaxPercent = 0;
    quint8 VeskTyp = 0;
    quint8 PrintCheck = 0;
    qint64 tolkaId = 0;
    qint32 WebServerPort = 0;
    qint32 UpdNo = 0;
    QString ShopName;
    QString PcName;
    QString DeviceGUID;
    QString SessionCookie;
    QString UserNameFamily;
    quint8 CurrencyId = 0;
    QString CurrencyName;
};

// "تومان" when the currency switch is not 0, otherwise "ریال".
QString CurrencyNameFor(quint8 currencyId);

class SettingsCache {
public:
    SettingsValues snapshot() const;
    void replace(const SettingsValues& v);
    // Applies a change under the lock, so two writers never lose each other's fields.
    template <typename F>
    void update(F&& change) {
        QWriteLocker l(&lock_);
        change(values_);
    }

private:
    mutable QReadWriteLock lock_;
    SettingsValues values_;
};

// The program-wide cache.
SettingsCache& Settings();

// Reads the Settings row into `out` in the stored order, running the device check on the way.
// userId, storeId and fundId must be numbers; any other column falls back to its default.
// Throws DbError (with the conversion failure's text) when the row is missing or unusable.
SettingsValues LoadSettingsRow(const QSqlDatabase& db);

// Keeps the stored device GUID while the computer name is unchanged; otherwise makes a new one,
// stores it with the current name and clears the stored password and session, so a new or
// renamed computer always logs in afresh. Sets `pcNameOut` to the current name when it rewrote.
QString GetDeviceGUID(const QSqlDatabase& db, const QString& storedGuid, const QString& storedPcName,
                      QString* pcNameOut);

// The computer name as the device check compares it: trimmed, upper case, "UNKNOWN-PC" when
// it cannot be read.
QString CurrentPcName();

}  // namespace tolka
