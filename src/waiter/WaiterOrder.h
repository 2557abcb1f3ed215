#pragma once
// saveFactorGarson: an order from a waiter's phone becomes a factor through the shared factor
// writer of src/sales. What the waiter channel does differently from the desk:
// - the order is first checked against the goods as they are now (deleted goods, price,
//   discount, tax) and answered with "2" to "5" and the affected ids, saving nothing;
// - payments now must be 0 or add up, with what the store holds as paid before (never the
//   phone's "prePaidPrice"), to the phone's total;
// - guests are 1 to 1000 and tables 0 to 9999; a wrong value is refused by its name;
// - amounts are truncated towards zero, not rounded; the stock is not moved;
// - the customer account is the waiter's own (Garsons); the server prices the lines itself and
//   refuses a basket without lines or whose header total differs from them;
// - a waiter edits only the orders the waiter channel saved for that waiter;
// - a submission key (header "orderKey") is stored with the answer and the fingerprint of the
//   order in the factor's transaction: a repeat of the same order answers the first answer and
//   writes nothing (an answer lost on the Wi-Fi); the key with another order is refused;
// - an edit keeps the lines of goods gone from the menu at their stored price and count;
// - an order the store cannot take in time (another writer holds it) is answered "busy";
// - an edit adds the payments stored in the factor to the ones of this call;
// - the card reader's daily ceiling is checked inside the save's transaction;
// - after the commit the factor is always printed and the upload always started.
#include "sales/FactorWriter.h"
#include "store/Database.h"
#include "store/SettingsCache.h"

#include <QVariant>
#include <functional>
#include <optional>
#include <rapidjson/document.h>
#include <string>

namespace tolka::waiter {

struct OrderEnv {
    SettingsValues settings;      // UserId, StoreId, FundId, DeviceGUID, VeskTyp, TaxPercent
    sales::SaleClock clock;
    bool taxSwitch = true;        // the desk's tax switch as stored
    qint64 sessionGarsonId = -1;  // the logged-in waiter; the order's "gId" must be it (-1: not checked)
    // After the commit: printFactor (print id 0) and the factor upload. Both start work of their
    // own and return at once.
    std::function<void(qint64 factorId)> printFactor;
    std::function<void()> startUpload;
};

// The answer of an order that could not be written within the store's deadline (another writer
// held the store): nothing was saved, and "retry" "1" tells the phone to send the same again.
std::string StoreBusyAnswer();
// Whether a store failure is the store being held by another writer past the deadline.
bool IsStoreBusy(const DbError& e);

// The answer text of "sendBasket" for the parsed order array (header, then lines).
std::string saveFactorGarson(const rapidjson::Value& order, int editFactor, qint64 posId, const OrderEnv& env);

// The total of an order as the server prices it from the goods as they are now; nothing when
// the order is malformed, has no lines, or names goods that changed or no longer exist.
std::optional<qint64> PricedOrderTotal(const rapidjson::Value& order, const OrderEnv& env);

// A sale price as stored (an integer, or a real from an older download) as a whole amount:
// halves away from zero, the one rule for the price the phone shows and the order check.
qint64 StoredPrice(const QVariant& value);
// The price of one unit as the phone shows and totals it: the goods' discount off, then the tax
// on, each truncated towards zero.
qint64 WaiterUnitPrice(qint64 price, qint64 discountMicro, qint64 taxMicro);

// Exact money steps of the waiter channel, on the desk's exact decimals (LineMath): counts in
// thousandths, percents in millionths, every step truncated towards zero. 33333 × 1.5 is 49999.
qint64 CountMilli(double count);
qint64 PercentMicro(long double percent);
qint64 TruncGross(qint64 unitPrice, qint64 countMilli);
qint64 TruncPercentOf(qint64 amount, qint64 percentMicro);

}  // namespace tolka::waiter
