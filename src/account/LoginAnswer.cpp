/*
 * Turns a login answer's text members into LoginValues. The ids go through ToInt64OrThrow, so one
 * non-numeric id ends the conversion with LoginConversionError and no values are returned. Names,
 * tax and the two small codes decode or fall back to 0 instead.
 */
#include "account/LoginAnswer.h"

#include "common/TextUtils.h"
#include "store/SettingsCache.h"

namespace tolka {

qint64 ToInt64OrThrow(const QString& text) {
    bool ok = false;
    // Blanks around the number are ignored, so " 42 " gives 42, while "", "4.2" or a number
    // outside 64 bits throws; the message quotes the untrimmed text.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw LoginConversionError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

LoginValues ConvertLoginAnswer(const Answer& a, bool withUserId) {
    LoginValues v;
    v.finId = ToInt64OrThrow(a.text("finId"));
    v.fundId = ToInt64OrThrow(a.text("fundId"));
    v.storeIdText = a.text("storeId");
    v.storeId = ToInt64OrThrow(v.storeIdText);
    if (withUserId) v.userId = ToInt64OrThrow(a.text("userId"));
    v.UserNameFamily = PercentDecode(a.text("userNameFamily"), true);
    v.ShopName = PercentDecode(a.text("shopName"), true);
    v.tax = static_cast<long double>(TextToReal(PercentDecode(a.text("tax"), false).trimmed(), 0));
    bool ok = false;
    const int vesk = a.text("veskTyp").trimmed().toInt(&ok);
    v.VeskTyp = ok ? static_cast<quint8>(vesk) : 0;
    const int currency = a.text("currencyId").trimmed().toInt(&ok);
    v.CurrencyId = ok ? static_cast<quint8>(currency) : 0;
    v.CurrencyName = CurrencyNameFor(v.CurrencyId);
    v.SessionCookie = QStringLiteral("PHPSESSID=") + a.text("msg");
    return v;
}

}  // namespace tolka
