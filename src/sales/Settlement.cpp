/*
 * Decides whether the settlement dialog may open, what its boxes and reader show when it does, and
 * how a confirmed split becomes the desk's SettlementState. Only the confirm step writes the
 * desk's state, and it does so only after every refusal check has passed. The other functions only
 * return values.
 */
#include "sales/Settlement.h"

#include "store/Database.h"

#include <QSqlQuery>

namespace tolka::sales {

// The checks run in this order and the first failure wins. For example, a total of 100000 with a
// discount of 120000 is refused for the discount before the readers, lines or customer are looked
// at.
std::optional<Refusal> SettlementOpeningRefusal(qint64 deskTotal, qint64 invoiceDiscount, int readerCount,
                                                int lineCount, const QString& customerText) {
    if (invoiceDiscount < 0 || deskTotal - invoiceDiscount < 0) return Refusal{InvoiceDiscountInvalid(), 1};
    if (readerCount <= 0) return Refusal{QStringLiteral("لطفا حساب کارتخوان را در حسابداری تعیین نمایید"), 3};
    if (lineCount <= 0) return Refusal{QStringLiteral("لیست کالا خالی می باشد"), 1};
    if (customerText.isEmpty()) return Refusal{QStringLiteral("لطفا مشتری را انتخاب نمایید"), 1};
    return std::nullopt;
}

// With no card amount confirmed before, the whole payable goes on the card unless it equals the
// confirmed cash. A fresh desk with payable 50000 opens as cash 0, card 50000. A confirmed
// cash-only 50000 reopens as cash 50000, card 0.
SplitBoxes OpeningSplit(qint64 payable, const SettlementState& desk) {
    SplitBoxes b;
    b.invoice = payable;
    b.cash = desk.PosNaghdPrice;
    if (desk.PosPrice == 0)
        b.card = payable == desk.PosNaghdPrice ? 0 : payable;
    else
        b.card = desk.PosPrice;
    return b;
}

qint64 PreferredReader(const SettlementState& desk, qint64 endPosId) {
    return desk.PosID != 0 ? desk.PosID : endPosId;
}

QList<CardReader> LoadCardReaders(const QSqlDatabase& db) {
    QList<CardReader> readers;
    QSqlQuery q = Exec(db, QStringLiteral("select * from PosBank"));
    // Stops after six rows, one per reader button, in the order the query yields them.
    while (q.next() && readers.size() < 6)
        readers.append({q.value(QStringLiteral("ID")).toLongLong(), q.value(QStringLiteral("PBnk_DispName")).toString(),
                        q.value(QStringLiteral("PBnk_Now")).toInt() != 0});
    return readers;
}

std::optional<Refusal> NegativeSplitRefusal(qint64 cash, qint64 card) {
    if (cash < 0) return Refusal{CashAmountInvalid(), 4};
    if (card < 0) return Refusal{CardAmountInvalid(), 4};
    return std::nullopt;
}

std::optional<Refusal> ConfirmSettlement(const SplitBoxes& boxes, bool readerChosen, qint64 chosenReader,
                                         bool chosenNow, SettlementState* desk) {
    if (auto negative = NegativeSplitRefusal(boxes.cash, boxes.card)) return negative;
    if (!readerChosen && boxes.card != 0) return Refusal{QStringLiteral("لطفا بانک را انتخاب نمایید"), 3};
    if (readerChosen) {
        desk->PosID = chosenReader;
        desk->PosAni = chosenNow ? -1 : 0;
    }
    // A cash-only split clears the reader and PosAni even when a reader was chosen. PosPrice and
    // PosNaghdPrice are then taken from the boxes just below.
    if (boxes.cash > 0 && boxes.card == 0) {
        desk->PosID = 0;
        desk->PosPrice = 0;
        desk->PosNaghdPrice = 0;
        desk->PosAni = 0;
    }
    desk->PosPrice = boxes.card;
    desk->PosNaghdPrice = boxes.cash;
    desk->PanelPrice = 0;
    desk->RemainPriceInt = boxes.remain();
    return std::nullopt;
}

// Any positive card amount gets the disabled notice; nothing is sent.
Refusal SendToReaderAnswer(qint64 card) {
    if (card <= 0) return {CardAmountInvalid(), 4};
    return {QStringLiteral("ارسال مبلغ به دستگاه غیرفعال است"), 2};
}

}  // namespace tolka::sales
