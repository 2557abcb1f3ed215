#pragma once
// What a successful login answer means for the terminal: the session cookie and the account's
// working values, converted once and applied only when the whole answer was usable.
#include "sync/Answers.h"

#include <QString>
#include <stdexcept>

namespace tolka {

struct LoginValues {
    QString SessionCookie;   // "PHPSESSID=" and the answer's "msg"
    qint64 finId = 0;
    qint64 fundId = 0;
    qint64 storeId = 0;
    QString storeIdText;     // the answer's own text, kept by the settings cache
    qint64 userId = 0;
    quint8 VeskTyp = 0;
    QString UserNameFamily;
    QString ShopName;
    long double tax = 0;
    quint8 CurrencyId = 0;
    QString CurrencyName;
};

// A member that must be a whole number is not; the text is the system's conversion error.
class LoginConversionError : public std::runtime_error {
public:
    explicit LoginConversionError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Names percent-decoded with '+' as a space; "tax" percent-decoded with '/' and ',' as the
// decimal point (0 when empty or unreadable); "veskTyp" and "currencyId" 0 when not numbers;
// "finId", "fundId", "storeId" (and "userId" when `withUserId`) must be whole numbers.
LoginValues ConvertLoginAnswer(const Answer& answer, bool withUserId);

// "'<text>' is not a valid integer value" unless `text` is a 64-bit whole number.
qint64 ToInt64OrThrow(const QString& text);

}  // namespace tolka
