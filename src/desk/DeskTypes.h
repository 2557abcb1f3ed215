#pragma once
// What the desk's logic is handed: the store, this terminal's identity, the tax state and the
// clock; and the goods about to be added (SelectedStuff).
#include "common/Jalali.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace tolka::desk {

// The texts of the two count labels of the entry panel when nothing says more.
inline QString PlainPartLabel() { return QStringLiteral("تعداد جزء"); }
inline QString PlainBoxLabel() { return QStringLiteral("تعداد کل"); }

// A line's discount as it was before one-unit steps began (amount, final count in milli-units):
// the steps scale this one, so −1 then +1 gives the discount back instead of a truncated share
// of a truncated share.
struct DiscountAnchor {
    qint64 discount = 0;
    qint64 countMilli = 0;
};
using DiscountAnchors = QHash<qint64, DiscountAnchor>;  // by working line ID

struct DeskContext {
    QSqlDatabase db;
    QString tempId;               // DeviceGUID: the working lines of this terminal
    qint32 userId = 0;            // UserCreated of new lines
    long double taxPercent = 0;   // TaxPercent of the account
    std::function<QString()> today = &TodayJalali;
    std::function<QString()> now = &NowTimeText;
    std::shared_ptr<DiscountAnchors> anchors = std::make_shared<DiscountAnchors>();
};

// Lines are taxed while the switch is on and WithoutTax is not 1, at the moment they are written.
struct TaxState {
    bool taxSwitch = false;
    quint8 withoutTax = 0;
    bool applies() const { return taxSwitch && withoutTax != 1; }
};

struct SelectedStuff {
    qint64 stuffId = 0;             // 0: nothing picked
    QString stuffCode;
    double discountPercent = 0;     // STF_BarcodePerc, of the list price
    QString name;
    qint64 price = 0;               // the price box: what one part is charged
    QString secondPrice = QStringLiteral("0");  // STF_SalePrice as text
    qint64 SalePrice = 0;
    qint64 BuyPrice = 0;
    double PerCost = 0;
    double RemainStuffCount = 0;
    int countInBox = 0;             // 0: not sold by the box
    QString partUnit;               // StuffUnit
    QString boxUnit;                // TotalUnit
    QString partUnitId;             // STF_PartUnit as text (search picks)
    double count = 1;               // the count box
    int boxes = 0;                  // the box-count box
    QString barcode;                // what goods-button and search picks put in the barcode box
    int withoutTax = 0;             // STF_WithoutTax of the goods
    QString partLabel = PlainPartLabel();
    QString boxLabel = PlainBoxLabel();
};

}  // namespace tolka::desk
