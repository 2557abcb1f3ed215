#pragma once
// What the desk holds besides the working lines: the marks that saving, held invoices and the
// recent factors set and read, and a snapshot of the boxes for the save.
#include "desk/DeskTypes.h"
#include "desk/WorkingLines.h"

#include <QString>

namespace tolka::desk {

// Reset by ClearForm for every new invoice.
struct DeskMarks {
    int Etebari = 0;              // credit mark
    qint64 FactorID = 0;          // the factor being edited, 0 for a new one
    qint64 FactorNo = 0;
    qint64 SelectFactorID = 0;
    qint64 IWFaktorsID = 0;       // the held invoice the lines came from
    qint64 SelectButtonID = 0;
    QString SelectFactorDate;
    bool loadFromDraft = false;   // the invoice was loaded from a held one (keeps its address)
    bool fromWebDraft = false;    // the invoice is the web draft of the slot (emptied by the save or the hold)
    // Settlement.
    qint64 PosID = 0;
    qint64 PosNaghdPrice = 0;
    qint64 PosPrice = 0;
    qint64 PanelPrice = 0;
};

// The desk's boxes as a save reads them.
struct DeskInvoice {
    qint64 customerId = -1;       // the customer box's key; ≤ 0: none
    QString customerText;         // what the customer box shows
    QString mobile;
    QString address;
    QString buyerName;
    QString description;
    QString receiptNo;            // "ش فیش"
    QString tableNo;              // "ش میز"
    int guestCount = 1;
    int sendType = 0;             // 1..7 by the delivery list, 0 when none chosen
    qint64 invoiceDiscount = 0;
    qint64 payable = 0;           // as shown
    DeskTotals totals;
    TaxState tax;
    long double taxPercent = 0;   // the account's percent; applied while tax.applies()
    DeskMarks marks;
};

// The seven delivery kinds, in list order (FC_SendType = position + 1).
inline QStringList SendTypeNames() {
    return {QStringLiteral("حضوری"), QStringLiteral("بیرون بر"), QStringLiteral("پیک"), QStringLiteral("اسنپ"),
            QStringLiteral("تپ سی"),  QStringLiteral("زودکس"),   QStringLiteral("روزیما")};
}

}  // namespace tolka::desk
