#pragma once
// The split of the payable amount between cash and a card reader, as the settlement dialog
// computes it. The dialog itself only shows these values.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tolka::sales {

// What the desk holds between settlement attempts; all 0 after ClearForm.
struct SettlementState {
    qint64 PosID = 0;
    qint64 PosPrice = 0;
    qint64 PosNaghdPrice = 0;
    qint64 PanelPrice = 0;
    qint64 RemainPriceInt = 0;
    qint64 PosAni = 0;
};

struct CardReader {
    qint64 id = 0;
    QString name;
    bool now = false;
};

// The toast (text, seconds) that refuses to open the dialog, or nothing when it may open.
struct Refusal {
    QString text;
    int seconds = 0;
};
// The discount is checked once, against the invoice's total (the payable the desk shows is
// that total less the discount, and must not be below 0).
std::optional<Refusal> SettlementOpeningRefusal(qint64 deskTotal, qint64 invoiceDiscount, int readerCount,
                                                int lineCount, const QString& customerText);

// The boxes as the dialog opens: a fresh invoice all on the card, a second attempt as confirmed.
struct SplitBoxes {
    qint64 invoice = 0;
    qint64 cash = 0;
    qint64 card = 0;
    qint64 remain() const { return invoice - (cash + card); }
};
SplitBoxes OpeningSplit(qint64 payable, const SettlementState& desk);

// The reader chosen when the dialog opens: the desk's, else the one used last.
qint64 PreferredReader(const SettlementState& desk, qint64 endPosId);

// The first six readers in table order.
QList<CardReader> LoadCardReaders(const QSqlDatabase& db);

// The toast of an invoice discount that cannot be: below zero, or above the invoice's total.
inline QString InvoiceDiscountInvalid() { return QStringLiteral("مبلغ تخفیف فاکتور صحیح نمی باشد"); }  // 1 s
// The toasts of an amount that cannot be paid: a cash or card amount below zero.
inline QString CashAmountInvalid() { return QStringLiteral("مبلغ نقدی صحیح نمی باشد"); }   // 4 s
inline QString CardAmountInvalid() { return QStringLiteral("مبلغ کارتخوان صحیح نمی باشد"); }  // 4 s
// A negative cash or card amount would count as paid back: refused, cash first.
std::optional<Refusal> NegativeSplitRefusal(qint64 cash, qint64 card);

// Saving the dialog: the refusal when an amount is negative or a card amount has no reader,
// else the desk's new state.
std::optional<Refusal> ConfirmSettlement(const SplitBoxes& boxes, bool readerChosen, qint64 chosenReader,
                                         bool chosenNow, SettlementState* desk);

// The send button's answer (nothing is sent to the reader from the desk).
Refusal SendToReaderAnswer(qint64 card);

}  // namespace tolka::sales
