#pragma once
// The working invoice of the desk and its operations, without a window. The desk window reads
// its boxes into the session, calls an operation and shows what the session reports; tests drive
// the same operations without a screen.
//
// Every operation returns an outcome. A failure of the store never leaves an operation as an
// exception: the session logs it ("MainFrm <operation>> ..."), shows the system's error box and
// returns Failed; the working lines are in the store, so the invoice stays as it was.
//
// Later operations plug in beside the ones here: holding and resuming invoices, loading web
// drafts and printing after a save read and set the same state (header, marks, lines) through
// these members and report through the same signals.
#include "desk/DeskInvoice.h"
#include "desk/DeskTypes.h"
#include "desk/Goods.h"
#include "desk/HeldInvoices.h"
#include "desk/InvoiceDiscount.h"
#include "desk/WorkingLines.h"
#include "sales/DeskSale.h"
#include "sales/Settlement.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>
#include <optional>

class QSqlQueryModel;

namespace tolka::desk {

class WorkingLinesModel;
class CustomerListModel;

// Where the window puts the keyboard after an operation.
enum class DeskFocus { None, Barcode, Customer, GoodsSearch, Count, BoxCount, Price, Lines, Mobile, InvoiceDiscount };

struct DeskOutcome {
    enum Kind { Done, Refused, Failed, Ignored };
    Kind kind = Done;
    DeskFocus focus = DeskFocus::None;
    QString message;  // Refused: the toast shown; Failed: the error shown
    bool lastLine = false;  // a line was added: the grid shows the last line
    bool done() const { return kind == Done; }
};

// The invoice's texts and choices besides its lines (the header boxes of the desk).
struct InvoiceHeader {
    qint64 customerId = -1;
    QString mobile, address, buyerName, description, receiptNo, tableNo;
    int guestCount = 1;
    int sendType = 1;               // 1..7 by the delivery list
    bool receiptNoEditable = true;  // false while a saved factor is open
};

// What the settlement dialog opens with, or why it does not open.
struct SettlementInput {
    std::optional<sales::Refusal> refusal;
    DeskFocus refusalFocus = DeskFocus::None;  // with a refusal: the box to correct, else the barcode box
    qint64 payable = 0;
    sales::SettlementState state;
    QList<sales::CardReader> readers;
    QString mobile, buyerName, saveCaption;
};

class DeskSession : public QObject {
    Q_OBJECT
public:
    // `veskTyp` 0 is a shop with receipt numbers, service and goods buttons.
    DeskSession(DeskContext ctx, quint8 veskTyp, QObject* parent = nullptr);
    ~DeskSession() override;

    // --- State ----------------------------------------------------------------------------------
    const DeskContext& context() const { return ctx_; }
    quint8 veskTyp() const { return veskTyp_; }
    const SelectedStuff& selected() const { return selected_; }
    const TaxSwitchView& tax() const { return tax_; }
    const DeskTotals& totals() const { return totals_; }
    qint64 payable() const { return payable_; }
    qint64 invoiceDiscount() const { return invoiceDiscount_; }
    const DeskMarks& marks() const { return marks_; }
    const InvoiceHeader& header() const { return header_; }
    qint64 defaultCustomer() const { return defaultCustomer_; }
    QString customerText() const;  // the customer's name as the customer box shows it
    const QStringList& addresses() const { return addresses_; }
    QString caption() const { return caption_; }          // the window title
    QString saveCaption() const { return saveCaption_; }  // "(F12) ذخیره" or "(F12) ویرایش"
    qint64 heldId() const { return marks_.IWFaktorsID; }  // the held invoice open on the desk, 0: none
    // The hold button's caption: hold, or delete while a held invoice is open.
    QString holdCaption() const { return heldId() != 0 ? held::DeleteCaption() : held::HoldCaption(); }
    DeskInvoice invoice() const;

    WorkingLinesModel* linesModel() const { return lines_; }
    // id (column 0) and name (column 1) of every customer, for the customer box.
    CustomerListModel* customersModel() const { return customers_; }
    int customerRow(qint64 id) const;  // -1 when not listed
    qint64 customerIdAt(int row) const;

    // The boxes the cashier types into; the session keeps them without reporting back.
    void setMobile(const QString& t) { header_.mobile = t; }
    void setAddress(const QString& t) { header_.address = t; }
    void setBuyerName(const QString& t) { header_.buyerName = t; }
    void setDescription(const QString& t) { header_.description = t; }
    void setReceiptNo(const QString& t) { header_.receiptNo = t; }
    void setTableNo(const QString& t) { header_.tableNo = t; }
    void setGuestCount(int n) { header_.guestCount = n; }
    void setSendType(int t) { header_.sendType = t; }
    // The entry panel's count, box count and price boxes.
    void setPanel(double count, int boxes, qint64 price);
    // Sets the mobile and the buyer name and reports the header (the settlement's boxes).
    void updateMobileAndName(const QString& mobile, const QString& name);

    // --- Operations ----------------------------------------------------------------------------
    // The desk is shown: settings, customers, a new invoice, the tax switch as stored.
    DeskOutcome Show();
    DeskOutcome Clear();
    DeskOutcome ReloadCustomers();

    // Enter in the barcode box. With several goods on the barcode `chooseGoods` picks one.
    DeskOutcome Scan(const QString& barcode);
    std::function<GoodsRow(const QList<GoodsRow>&)> chooseGoods;
    // A goods button.
    DeskOutcome PickGoods(qint64 goodsId);
    // A pick of the goods search (its panel as the dialog filled it).
    // Without a pick the panel stays and only its counts are set for typing.
    DeskOutcome TakeSearchPick(const SelectedStuff& s, bool picked = true);
    // The add button, Enter in the panel, Ctrl+Enter: the panel as set by setPanel.
    DeskOutcome AddSelected();
    // Fills the entry panel from a line (a click in the grid, the arrows, an empty scan).
    DeskOutcome ViewLine(qint64 lineId);

    DeskOutcome OneUnitLess(qint64 lineId);                        // Ctrl+Del
    DeskOutcome TitleClicked(const QString& field, qint64 lineId);  // a click on a column title
    DeskOutcome Delete(qint64 lineId);                              // asks first
    DeskOutcome Refresh();
    // After the line dialog: the list and totals again, and the entry panel shows the line as
    // the dialog left it (Enter there must not set the old count back).
    DeskOutcome LineEdited(qint64 lineId);

    DeskOutcome ChooseCustomer(qint64 customerId);  // -1: none; the focus stays where it is
    DeskOutcome MobileLookup(bool withMessages);
    DeskOutcome SetDefaultCustomer();
    DeskOutcome FilterAddresses(const QString& filter);

    DeskOutcome SetDiscount(qint64 discount);  // a negative one is refused with its toast
    DeskOutcome DiscountFromPercent(const QString& answer);
    bool PercentConversionOffered() const;
    DeskOutcome ThousandsTrim();
    DeskOutcome ToggleTax();
    // "چاپ بعد از ذخیره / ویرایش": stored in Settings.
    DeskOutcome SetPrintAfterSave(bool on);

    // Opens a saved factor for editing; asks first when the invoice has lines (Refused on no).
    DeskOutcome OpenFactor(qint64 factorId);
    // The factor of a receipt number of today; Ignored when there is none.
    DeskOutcome OpenByReceiptNo(const QString& receiptNo);

    // --- Held invoices and web drafts ---------------------------------------------------------------
    // F11: holds the invoice (asks first), or deletes the held invoice open on the desk (asks first).
    DeskOutcome HoldOrDelete();
    // The held-invoice menu as it opens (the open one ticked).
    QList<HeldInvoiceItem> HeldInvoices() const;
    // ShowFactor_Draft: takes a held invoice up again; asks first when the invoice has lines.
    DeskOutcome ResumeHeld(qint64 id);
    // load_invoice_drafts: the web draft waiting in the slot becomes the invoice; Ignored when
    // none waits.
    DeskOutcome LoadWebDraft();

    SettlementInput Settlement() const;
    // Saves with the settlement's split; Saved clears the invoice. `savedFactor` gets the IDs.
    DeskOutcome Save(const sales::SettlementState& split, const sales::SaleClock& clock,
                     sales::SavedFactor* savedFactor = nullptr);

    // Runs a step of the desk (also a dialog's work) so that a failure of the store becomes a
    // Failed outcome: logged as "MainFrm <operation>> ..." and shown in the error box.
    template <typename F>
    DeskOutcome Guard(const char* operation, F&& f) {
        try {
            return f();
        } catch (const std::exception& e) {
            return failed(operation, e);
        }
    }

signals:
    void viewChanged();                  // lines, totals, payable
    void headerChanged();                // header boxes, customer, caption
    void entryChanged(bool withBarcode); // the entry panel
    void taxSwitchChanged(bool on);      // the tax switch (waiters' prices follow it)
    void linesPresenceChanged(bool present);
    void customersReloaded();
    void factorSaved(qint64 factorId);   // after the commit (uploads, printing)
    // A waiter's order or a web factor reached the store while the desk is open: its notice
    // (also shown as a toast), for the status bar.
    void orderArrived(const QString& notice);

private:
    template <typename F>
    DeskOutcome guarded(const char* operation, F&& f) { return Guard(operation, std::forward<F>(f)); }
    DeskOutcome failed(const char* operation, const std::exception& e);
    // A factor was committed, by this desk or by another channel.
    void factorWritten(qint64 factorId);
    void proposeReceiptNo();
    DeskOutcome pickRow(const GoodsRow& row, bool withBarcode);
    void recalc();
    void customerChanged();
    void resetInvoice();
    sales::DeskIdentity identity() const;
    sales::DeskSaleInput saleInput() const;  // the boxes as the save reads them

    DeskContext ctx_;
    quint8 veskTyp_ = 0;
    SelectedStuff selected_;
    TaxSwitchView tax_;
    DeskTotals totals_;
    qint64 payable_ = 0;
    qint64 invoiceDiscount_ = 0;
    DeskMarks marks_;
    InvoiceHeader header_;
    qint64 defaultCustomer_ = -1;
    QStringList addresses_;
    QString proposedReceiptNo_;  // the receipt number the box was given, not typed
    QSet<qint64> ownWrites_;     // this desk's saves, until their commit notice is taken
    QString caption_;
    QString saveCaption_;
    WorkingLinesModel* lines_ = nullptr;
    CustomerListModel* customers_ = nullptr;
};

}  // namespace tolka::desk
