#pragma once
// Held invoices ("ذخیره موقت"): the desk's working invoice put aside in Factor_Draft and
// StuffList_Draft to serve someone else, and taken up again later; and the invoice drafted in
// the online service's web application taken over into the working lines. No receipt number,
// no stock move, never uploaded.
#include "desk/DeskTypes.h"
#include "sales/DeskSale.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tolka::desk {

// The desk's texts of this work, for the window and its logic object.
namespace held {
inline QString HoldCaption() { return QStringLiteral("(F11) ذخیره موقت"); }
inline QString DeleteCaption() { return QStringLiteral("(F11) حذف موقت"); }
inline QString EmptyListToast() { return QStringLiteral("لیست کالا خالی می باشد"); }          // 1 s
inline QString HoldQuestion() { return QStringLiteral("مایل به ذخیره موقت می باشید؟"); }      // kind 1
inline QString HoldQuestionCaption() { return QStringLiteral("ذخیره موقت"); }
inline QString DeleteQuestion() { return QStringLiteral("مایل به حذف فاکتور موقت می باشید؟"); }  // kind 2
inline QString ResumeQuestion() { return QStringLiteral("فاکتور پیشین باز است، مایل به ادامه می باشید؟"); }  // kind 2
inline QString WarningCaption() { return QStringLiteral("هشدار"); }
inline QString NoHeldInvoices() { return QStringLiteral("لیست فاکتورهای موقت خالی می باشد"); }
// The 4-second toast after a hold.
QString HeldToast(qint64 id);
// The toast of a held invoice resumed without its customer (no longer among the customers):
// with the default customer, or with none to choose.
inline QString CustomerMissingToast(bool withDefault) {
    return withDefault ? QStringLiteral("مشتری فاکتور موقت در سیستم یافت نشد، مشتری پیش فرض انتخاب شد")
                       : QStringLiteral("مشتری فاکتور موقت در سیستم یافت نشد، لطفا مشتری را انتخاب نمایید");
}
}  // namespace held

// "فاکتور موقت 12 (1,250,000 ریال)": the menu item and the desk's caption of a held invoice.
QString HeldInvoiceLabel(qint64 id, qint64 sumPrice, const QString& currencyName);

// SaveFactor_Draft: the desk's boxes (as the save reads them) and this terminal's working lines
// become a held invoice, header and lines in one transaction; a saved factor being edited
// (boxes.factorId) stays the factor the held invoice edits. An invoice taken over from the web
// draft (`takesWebDraft`) empties the draft's slot in that transaction: held, it is the desk's
// and is never loaded again. Returns its ID, or 0 when the hold failed (nothing written, the
// draft still waiting; "MainFrm SaveFactor_Draft> " and the error in the log).
qint64 SaveFactor_Draft(const DeskContext& ctx, const sales::DeskSaleInput& boxes, const QString& storeId,
                        bool takesWebDraft = false);

// Removes a held invoice, header and lines together, in a transaction of its own (the delete
// button).
void DeleteHeldInvoice(const QSqlDatabase& db, qint64 id);
// The same inside the caller's transaction (the save of the resumed invoice takes it with the
// factor).
void DeleteHeldRows(const QSqlDatabase& db, qint64 id);

struct HeldInvoiceItem {
    qint64 id = 0;         // 0: the "empty list" item, which does nothing
    QString label;
    bool ticked = false;   // the held invoice open on the desk
};
// The held-invoice menu as it opens: one item per held invoice by ID, or the empty-list item.
QList<HeldInvoiceItem> HeldInvoiceMenu(const QSqlDatabase& db, qint64 openId, const QString& currencyName);

// The header of a held invoice as the desk's boxes take it back. Fields the row cannot give
// stay unset and leave their box as ClearForm left it.
struct HeldHeader {
    qint64 id = 0;
    qint64 custId = -1;  // -1: its account is no longer among the customers
    qint64 sumPrice = 0;
    QString description, buyerName, address, mobile;
    std::optional<QString> tableNo;
    std::optional<int> guestCount;
    std::optional<qint64> receiptNo;
    std::optional<int> sendTypeIndex;  // item of the delivery list, 0-based
    qint64 posPrice = 0, cashPrice = 0, posId = 0, invoiceDiscount = 0;
    qint64 editFactorId = 0;  // the saved factor the held invoice edits (opened by F7), 0: a new sale
};
// The held invoice with its customer (custId -1 when its account is no longer among the
// customers); nothing when it is gone.
std::optional<HeldHeader> ReadHeldInvoice(const QSqlDatabase& db, qint64 id);

// ShowFactor_Draft's copy: this terminal's working lines become the held invoice's lines, all or
// none in one transaction (the previous working lines are replaced). False when it failed
// (the working lines are as they were).
bool ResumeHeldLines(const DeskContext& ctx, qint64 id);

// The web draft as the desk's boxes take it over (load_invoice_drafts).
struct WebDraftHeader {
    QString address, description, tableNo, guestCount, receiptNo, mobile, buyerName;
    std::optional<int> sendTypeIndex;  // item of the delivery list, 0-based
    qint64 customerKey = -1;
};

// load_invoice_drafts: when a web draft waits in the slot, this terminal's working lines become
// its lines (goods unknown here are skipped) in one transaction and its header is returned;
// nothing when no draft waits. Amounts by one explicit rounding (RoundRatio, halves away from
// zero), whatever the cashier did before. The draft stays in its slot until the desk saves or
// holds it.
std::optional<WebDraftHeader> LoadWebDraft(const DeskContext& ctx);

// Whether a web draft waits in the slot (it has at least one line).
bool WebDraftPending(const QSqlDatabase& db);
// Empties the slot once its invoice has become a factor (converted by the page's request or
// saved at the desk) or was held at the desk (row 0 stays, without lines), so it is never sold
// twice. Runs inside the caller's transaction.
void ClearWebDraft(const QSqlDatabase& db);

}  // namespace tolka::desk
