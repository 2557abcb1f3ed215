#pragma once
// The desk's save: the working lines of this terminal and the desk's boxes become one factor.
#include "sales/FactorWriter.h"

namespace tolka::sales {

struct DeskSaleInput {
    qint64 factorId = 0;  // 0: new; else the factor opened for editing
    int factorType = 1;
    long double tax = 0;  // the tax percent when tax applied, else 0
    qint64 posId = 0;     // card reader chosen in the settlement

    // Customer (its account columns and the name the customer box shows).
    qint64 accGrp = 0;
    QString ldr, dpt, dtd, accCode, customerText;

    QString description, mobile, address, buyerName, tableNo;
    int custCount = 1;
    int sendType = 0;  // 1..7, 0 when none chosen

    qint64 lineDiscountTotal = 0;
    qint64 invoiceDiscount = 0;
    qint64 taxTotal = 0;
    qint64 payable = 0;

    qint64 posPrice = 0;   // paid by card
    qint64 cashPrice = 0;  // paid in cash
    qint64 remain = 0;     // left unpaid

    // What the sale takes away with it (the held invoice, the web draft it came from), run in
    // the factor's transaction: a throw rolls the whole save back.
    std::function<void(const SavedFactor&, const QSqlDatabase&)> beforeCommit;
};

// The identity the save writes with (from the settings cache).
struct DeskIdentity {
    qint32 userId = 0;
    qint32 fundId = 0;
    QString storeId;
    QString deviceGuid;
    int veskTyp = 0;
};

// Builds the factor from the working lines of `identity.deviceGuid`.
FactorSave BuildDeskFactor(const DeskSaleInput& in, const DeskIdentity& identity, const SaleClock& clock,
                           const QSqlDatabase& db);

// The card amount of this save that the reader's daily ceiling counts: for an edit, the card
// amount the factor already took today on the same reader is in the day's sum and is not
// counted twice.
qint64 CardAmountCounted(const QSqlDatabase& db, qint64 factorId, qint64 posId, qint64 posPrice, const QString& date);

// Writes it. Returns the receipt number (kind 0) or the factor number (other kinds); -1 when
// the store failed, after logging "MainFrm saveFactorDB> " and the error. `saved` gets the IDs.
qint64 saveFactorDB(const DeskSaleInput& in, const DeskIdentity& identity, const SaleClock& clock,
                    SavedFactor* saved = nullptr);

}  // namespace tolka::sales

namespace tolka::sales {

// What the desk shows after a save attempt.
struct DeskSaveOutcome {
    enum Kind { Refused, Saved, Failed } kind = Refused;
    QString message;     // toast text (Refused, Saved) or the error box text (Failed)
    int seconds = 0;     // toast seconds
    qint64 shown = -1;   // receipt number (kind 0, when the factor has one) or factor number
    SavedFactor saved;
    QString focus;       // the box to focus after a refusal ("customer"), if any
};

// The whole save of the desk: its checks, the card ceiling, the write and the messages.
// `lineCount` and `customerKey`/`customerText` are what the desk shows.
DeskSaveOutcome SaveFactor(const DeskSaleInput& in, const DeskIdentity& identity, int lineCount,
                           qint64 customerKey, const QString& customerText, const SaleClock& clock);

}  // namespace tolka::sales
