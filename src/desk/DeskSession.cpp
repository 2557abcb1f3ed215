/*
 * Holds one desk's invoice in memory (header boxes, marks, the entry panel's selection, totals,
 * payable and the tax switch) and turns each cashier action into a DeskOutcome of kind, keyboard
 * focus and message. Most actions run their body through guarded with an operation name; steps
 * that change working lines in the store end with recalc, which refreshes the lines model,
 * recomputes totals and payable and emits viewChanged, while header edits emit headerChanged.
 * Clear starts a new invoice and is the base that Show, OpenFactor, ResumeHeld, LoadWebDraft,
 * HoldOrDelete and Save build on. Factor writes from any channel arrive queued in factorWritten,
 * which skips the desk's own saves recorded in ownWrites_.
 */
#include "desk/DeskSession.h"

#include "desk/CustomerListModel.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "desk/Customers.h"
#include "desk/OrderNotice.h"
#include "desk/StoreFailure.h"
#include "desk/WorkingLinesModel.h"
#include "sales/FactorLookup.h"
#include "sales/ReopenFactor.h"
#include "store/Database.h"
#include "store/SettingsCache.h"

#include <QSqlQuery>
#include <QSqlQueryModel>

namespace tolka::desk {

namespace {

const QString kTitle = QStringLiteral("فاکتور تولکا");
const QString kSaveCaption = QStringLiteral("(F12) ذخیره");
const QString kEditCaption = QStringLiteral("(F12) ویرایش");
// Settlement matches a refusal's text against this constant to send the keyboard to the customer
// box.
const QString kChooseCustomer = QStringLiteral("لطفا مشتری را انتخاب نمایید");
const QString kUnknownBarcode = QStringLiteral("کالایی با این بارکد یافت نشد");

// Outcome helpers: only refused carries a message, and all default to DeskFocus::None.
DeskOutcome ignored(DeskFocus focus = DeskFocus::None) { return {DeskOutcome::Ignored, focus, {}}; }
DeskOutcome done(DeskFocus focus = DeskFocus::None) { return {DeskOutcome::Done, focus, {}}; }
DeskOutcome refused(const QString& message, DeskFocus focus = DeskFocus::None) {
    return {DeskOutcome::Refused, focus, message};
}

}  // namespace

DeskSession::DeskSession(DeskContext ctx, quint8 veskTyp, QObject* parent)
    : QObject(parent), ctx_(std::move(ctx)), veskTyp_(veskTyp), caption_(kTitle), saveCaption_(kSaveCaption) {
    tax_.state = {false, 0};  // WithoutTax 0 until the desk is shown
    // Both models are children of this object, so Qt deletes them with the session; the lines
    // model works on the working lines of ctx_.tempId.
    lines_ = new WorkingLinesModel(ctx_.db, ctx_.tempId, this);
    customers_ = new CustomerListModel(this);
    // Queued even from this thread: a desk save is told after it has ended.
    connect(&sales::FactorSignals(), &sales::FactorEvents::written, this, &DeskSession::factorWritten,
            Qt::QueuedConnection);
}

DeskSession::~DeskSession() = default;

DeskOutcome DeskSession::failed(const char* operation, const std::exception& e) {
    // The lines are in the store and the state was changed only by steps that succeeded.
    const QString text = ReportStoreFailure(QStringLiteral("MainFrm"), operation, e);
    // The keyboard goes back to the barcode box, where the cashier goes on.
    return {DeskOutcome::Failed, DeskFocus::Barcode, text};
}

// --- State -------------------------------------------------------------------------------------

QString DeskSession::customerText() const {
    // customerId -1, or any ID not in the list, gives an empty text, which Scan and
    // customerChanged read as no customer chosen.
    const int row = customerRow(header_.customerId);
    return row < 0 ? QString() : customers_->nameAt(row);
}

int DeskSession::customerRow(qint64 id) const {
    return customers_->rowOf(id);
}

qint64 DeskSession::customerIdAt(int row) const {
    return customers_->keyAt(row);
}

// Sets the entry panel without emitting entryChanged.
void DeskSession::setPanel(double count, int boxes, qint64 price) {
    selected_.count = count;
    selected_.boxes = boxes;
    selected_.price = price;
}

void DeskSession::updateMobileAndName(const QString& mobile, const QString& name) {
    header_.mobile = mobile;
    header_.buyerName = name;
    emit headerChanged();
}

// A copy for the save; taxPercent is the account's percent even while the switch is off, unlike
// saleInput, which passes 0 then.
DeskInvoice DeskSession::invoice() const {
    DeskInvoice inv;
    inv.customerId = header_.customerId;
    inv.customerText = customerText();
    inv.mobile = header_.mobile;
    inv.address = header_.address;
    inv.buyerName = header_.buyerName;
    inv.description = header_.description;
    inv.receiptNo = header_.receiptNo;
    inv.tableNo = header_.tableNo;
    inv.guestCount = header_.guestCount;
    inv.sendType = header_.sendType;
    inv.invoiceDiscount = invoiceDiscount_;
    inv.payable = payable_;
    inv.totals = totals_;
    inv.tax = tax_.state;
    inv.taxPercent = ctx_.taxPercent;
    inv.marks = marks_;
    return inv;
}

sales::DeskIdentity DeskSession::identity() const {
    // Fund and store come from the settings snapshot at call time; user and veskTyp are the values
    // Show last stored, or the constructor's veskTyp before that.
    const SettingsValues s = Settings().snapshot();
    sales::DeskIdentity id;
    id.userId = ctx_.userId;
    id.fundId = s.FundId;
    id.storeId = s.StoreId;
    id.deviceGuid = ctx_.tempId;
    id.veskTyp = veskTyp_;
    return id;
}

sales::DeskSaleInput DeskSession::saleInput() const {
    sales::DeskSaleInput in;
    in.factorId = marks_.FactorID;
    in.tax = tax_.state.applies() ? ctx_.taxPercent : 0;
    in.posId = marks_.PosID;
    in.customerText = customerText();
    in.description = header_.description;
    in.mobile = header_.mobile;
    in.address = header_.address;
    in.buyerName = header_.buyerName;
    in.tableNo = header_.tableNo;
    in.custCount = header_.guestCount;
    in.sendType = header_.sendType;
    in.lineDiscountTotal = totals_.lineDiscountTotal;
    in.invoiceDiscount = invoiceDiscount_;
    in.taxTotal = totals_.DeskTaxTotal;
    in.payable = payable_;
    in.posPrice = marks_.PosPrice;
    in.cashPrice = marks_.PosNaghdPrice;
    // What is left unpaid: payable 100000 with POS 60000, cash 30000 and panel 0 leaves 10000.
    in.remain = payable_ - (marks_.PosPrice + marks_.PosNaghdPrice + marks_.PanelPrice);
    // When the customer does not load, the account fields keep DeskSaleInput's defaults.
    if (const auto c = LoadCustomer(ctx_.db, header_.customerId)) {
        in.accGrp = c->accGrp;
        in.ldr = c->ldr;
        in.dpt = c->dpt;
        in.dtd = c->dtd;
        in.accCode = c->DTD_FullCode;
    }
    return in;
}

void DeskSession::recalc() {
    // Order: the grid is refreshed, totals are read from the store, then payable is derived from
    // the new total and the kept invoice discount.
    lines_->refresh();
    totals_ = CalcList(ctx_);
    payable_ = Payable(totals_.DeskTotal, invoiceDiscount_);
    emit viewChanged();
    emit linesPresenceChanged(totals_.lineCount > 0);
}

void DeskSession::customerChanged() {
    // A customer counts as shown when its list name is non-blank; the address box changes only
    // when CustomerChanged returns an address, and recent addresses are listed for a shown
    // customer or an invoice loaded from a held one, else cleared. No signal is emitted here:
    // callers emit headerChanged.
    const bool shown = !customerText().trimmed().isEmpty();
    const CustomerBoxes b = CustomerChanged(ctx_.db, header_.customerId, shown, marks_.loadFromDraft);
    header_.mobile = b.mobile;
    if (b.address) header_.address = *b.address;
    addresses_ = shown || marks_.loadFromDraft ? RecentAddresses(ctx_.db, header_.customerId, QString()) : QStringList();
}

// --- Invoice -------------------------------------------------------------------------------------

DeskOutcome DeskSession::Show() {
    return guarded("FormShow", [&] {
        const SettingsValues s = Settings().snapshot();
        ctx_.taxPercent = s.TaxPercent;
        ctx_.userId = s.UserId;
        veskTyp_ = s.VeskTyp;
        // Tax switch, user and veskTyp are taken fresh from the settings each time the desk is
        // shown.
        tax_ = TaxSwitchOnShow(ctx_.taxPercent);
        emit taxSwitchChanged(tax_.state.taxSwitch);
        // Customers are reloaded before Clear, which looks the default customer up in the list; a
        // failed reload skips Clear.
        DeskOutcome out = ReloadCustomers();
        if (out.kind == DeskOutcome::Failed) return out;
        return Clear();
    });
}

DeskOutcome DeskSession::ReloadCustomers() {
    return guarded("ReloadCustomers", [&] {
        customers_->reload(ctx_.db);
        // A chosen customer no longer in the list becomes -1 (none).
        if (customerRow(header_.customerId) < 0) header_.customerId = -1;
        emit customersReloaded();
        emit headerChanged();
        return done();
    });
}

void DeskSession::resetInvoice() {
    marks_ = DeskMarks{};
    header_ = InvoiceHeader{};
    selected_ = SelectedStuff{};
    selected_.count = 1;
    invoiceDiscount_ = 0;
    addresses_.clear();
    caption_ = kTitle;
    saveCaption_ = kSaveCaption;
}

DeskOutcome DeskSession::Clear() {
    return guarded("ClearForm", [&] {
        resetInvoice();
        defaultCustomer_ = ReadDefaultCustomer();
        // The default is used only while it is in the customer list; otherwise the invoice starts
        // with no customer.
        header_.customerId = customerRow(defaultCustomer_) >= 0 ? defaultCustomer_ : -1;
        customerChanged();
        // The mobile is taken from the default customer whenever its row loads, after
        // customerChanged has set the boxes.
        if (defaultCustomer_ != -1)
            if (auto c = LoadCustomer(ctx_.db, defaultCustomer_)) header_.mobile = c->mobile;
        proposeReceiptNo();
        ClearWorkingLines(ctx_);
        emit headerChanged();
        emit entryChanged(true);
        recalc();
        return done(DeskFocus::Barcode);
    });
}

DeskOutcome DeskSession::Refresh() {
    return guarded("CalcList", [&] {
        recalc();
        return done();
    });
}

DeskOutcome DeskSession::LineEdited(qint64 lineId) {
    return guarded("StuffListEdit", [&] {
        // Totals are recomputed first; the entry panel then shows the edited line if it can still
        // be read.
        recalc();
        if (const auto line = ReadLine(ctx_, lineId)) {
            selected_ = EntryFromLine(ctx_, *line);
            emit entryChanged(false);
        }
        return done();
    });
}

void DeskSession::proposeReceiptNo() {
    // The proposal is kept apart so factorWritten can tell whether the receipt box still holds it
    // untouched.
    proposedReceiptNo_ = sales::ProposeFishNo(ctx_.db, veskTyp_);
    header_.receiptNo = proposedReceiptNo_;
}

// Reached through the queued connection for every factor write; Save records its own IDs in
// ownWrites_, and an ID found there is removed and skipped.
void DeskSession::factorWritten(qint64 factorId) {
    if (ownWrites_.remove(factorId)) return;  // Clear proposed the next number already
    try {
        // The proposal follows the numbers other channels took, unless the cashier typed his own
        // or the invoice keeps the number of a saved factor, a held invoice or a web draft.
        if (header_.receiptNoEditable && header_.receiptNo == proposedReceiptNo_) {
            proposeReceiptNo();
            emit headerChanged();
        }
        // A notice text comes back only for some factors; then it is toasted and emitted as
        // orderArrived.
        if (const auto notice = ArrivedOrderNotice(ctx_.db, factorId, Settings().snapshot().CurrencyName)) {
            ShowMyToast(4, *notice);
            emit orderArrived(*notice);
        }
    } catch (const std::exception& e) {
        // Nothing the cashier did failed: the log says it, the desk goes on as it was.
        WriteErrorLog(QStringLiteral("MainFrm FactorWritten> ") + QString::fromUtf8(e.what()));
    }
}

// --- Goods ---------------------------------------------------------------------------------------

DeskOutcome DeskSession::pickRow(const GoodsRow& row, bool withBarcode) {
    // Counts are proposed for the goods code, the panel is filled and the line is added at once;
    // withBarcode is passed on with entryChanged.
    const ProposedCounts p = ProposeCounts(ctx_, row.STF_Code);
    selected_ = SelectedFromGoods(ctx_.db, row, PickSource::DeskList, p.count);
    selected_.boxes = p.boxes;
    emit entryChanged(withBarcode);
    return AddSelected();
}

DeskOutcome DeskSession::Scan(const QString& barcodeText) {
    // Checked before the barcode is trimmed or looked up, so nothing is searched while no customer
    // is chosen.
    if (customerText().trimmed().isEmpty()) {
        ShowMyToast(4, kChooseCustomer);
        // The code stays selected: the next scan replaces it instead of running on from it.
        return refused(kChooseCustomer, DeskFocus::Barcode);
    }
    const QString barcode = barcodeText.trimmed();
    if (barcode.isEmpty()) return ignored(DeskFocus::Lines);  // the window shows the current line
    return guarded("BarcodePick", [&] {
        const QList<GoodsRow> found = FindGoodsByBarcode(ctx_.db, barcode);
        if (found.isEmpty()) {
            // Said briefly: a cashier who hears no line added must know the goods were not charged.
            ShowMyToast(2, kUnknownBarcode);
            return ignored(DeskFocus::Barcode);
        }
        // Several goods on one barcode: the chooseGoods callback picks when it is set, else the
        // first found is taken.
        const GoodsRow row = found.size() > 1 && chooseGoods ? chooseGoods(found) : found.first();
        DeskOutcome out = pickRow(row, false);
        if (out.focus != DeskFocus::Customer) out.focus = DeskFocus::Barcode;  // ready for the next scan
        return out;
    });
}

DeskOutcome DeskSession::PickGoods(qint64 goodsId) {
    return guarded("FastFoodBtnClick", [&] {
        // An unknown goods ID does nothing.
        const auto row = SaleGoodsById(ctx_.db, goodsId);
        if (!row) return ignored();
        return pickRow(*row, true);
    });
}

DeskOutcome DeskSession::TakeSearchPick(const SelectedStuff& s, bool picked) {
    selected_ = s;
    // Only a picked search result sets the without-tax flag from the goods.
    if (picked) tax_.state.withoutTax = static_cast<quint8>(s.withoutTax);
    // Goods with a count in box start at count 0 and focus the box count: countInBox 12 gives
    // count 0 and DeskFocus::BoxCount, countInBox 0 gives count 1 and DeskFocus::Count.
    selected_.count = s.countInBox != 0 ? 0 : 1;
    selected_.boxes = 0;
    emit entryChanged(true);
    return done(s.countInBox != 0 ? DeskFocus::BoxCount : DeskFocus::Count);
}

DeskOutcome DeskSession::AddSelected() {
    return guarded("AddSelectedStuff", [&] {
        // Each refusal sends the keyboard to the box that lacks a value; inserted and merged lines
        // both go on the same way.
        switch (AddSelectedStuff(ctx_, tax_.state, header_.customerId, selected_)) {
        case AddOutcome::NoCustomer: return refused(kChooseCustomer, DeskFocus::Customer);
        case AddOutcome::NoGoods: return refused(QStringLiteral("لطفا کالا را انتخاب نمایید"), DeskFocus::GoodsSearch);
        case AddOutcome::NoCount: return refused(QStringLiteral("لطفا تعداد را وارد نمایید"), DeskFocus::Count);
        case AddOutcome::NoPrice: return refused(QStringLiteral("لطفا مبلغ را وارد نمایید"), DeskFocus::Price);
        case AddOutcome::Inserted:
        case AddOutcome::Merged: break;
        }
        // After any added line the panel's count returns to 1 and the keyboard goes to the barcode
        // box.
        selected_.count = 1;
        emit entryChanged(false);
        recalc();
        DeskOutcome out = done(DeskFocus::Barcode);
        out.lastLine = true;
        return out;
    });
}

DeskOutcome DeskSession::ViewLine(qint64 lineId) {
    return guarded("StuffViewCell", [&] {
        const auto line = ReadLine(ctx_, lineId);
        if (!line) return ignored();
        selected_ = EntryFromLine(ctx_, *line);
        emit entryChanged(false);
        return done();
    });
}

// --- Working lines -------------------------------------------------------------------------------

DeskOutcome DeskSession::OneUnitLess(qint64 lineId) {
    // Line ID 0 means no line is current, and nothing runs.
    if (lineId == 0) return ignored();
    return guarded("OneUnitLess", [&] {
        const UnitChange c = desk::OneUnitLess(ctx_, tax_.state, lineId);
        // Totals are recomputed whatever the change was; only a Changed line is read back into the
        // panel.
        recalc();
        // The entry panel shows the line's new count.
        if (c == UnitChange::Changed)
            if (const auto line = ReadLine(ctx_, lineId)) {
                selected_ = EntryFromLine(ctx_, *line);
                emit entryChanged(false);
            }
        return c == UnitChange::Ignored ? ignored() : done();
    });
}

DeskOutcome DeskSession::TitleClicked(const QString& field, qint64 lineId) {
    if (lineId == 0) return ignored();
    return guarded("TitleClick", [&] {
        // Fields other than the count and name titles leave c Ignored and do nothing.
        UnitChange c = UnitChange::Ignored;
        // The default grid shows the final count, not StuffCount: its title is the count's title.
        if (field == QLatin1String("StuffCount") || field == QLatin1String("FinalCount"))
            c = CountTitleClick(ctx_, tax_.state, lineId);
        else if (field == QLatin1String("StuffName"))
            c = NameTitleClick(ctx_, tax_.state, lineId);
        if (c == UnitChange::Ignored) return ignored();
        recalc();
        return done();
    });
}

DeskOutcome DeskSession::Delete(qint64 lineId) {
    return guarded("DeleteLine", [&] {
        // Nothing to delete, or DeleteLineAsked returning false, leaves the totals as they were.
        if (totals_.lineCount == 0 || !DeleteLineAsked(ctx_, lineId)) return ignored();
        recalc();
        return done(DeskFocus::Barcode);
    });
}

// --- Customer ------------------------------------------------------------------------------------

DeskOutcome DeskSession::ChooseCustomer(qint64 customerId) {
    return guarded("CustomerChange", [&] {
        // An ID outside the customer list is taken as -1, clearing the customer.
        const qint64 id = customerRow(customerId) >= 0 ? customerId : -1;
        // The customer already chosen, found again (the settlement's lookup, leaving the mobile
        // box): the address, name and note the cashier typed stay as they are.
        if (id == header_.customerId) return done();
        header_.customerId = id;
        customerChanged();
        emit headerChanged();
        return done();
    });
}

DeskOutcome DeskSession::MobileLookup(bool withMessages) {
    return guarded("MobileLookup", [&] {
        // A found customer goes through ChooseCustomer, so finding the current one again keeps the
        // typed boxes.
        if (const auto id = desk::MobileLookup(ctx_.db, header_.mobile, withMessages)) return ChooseCustomer(*id);
        // Not found with messages on (desk::MobileLookup already toasted it): refused with no
        // text, focusing the mobile box; this check uses the box's raw text length, not the folded
        // one.
        if (withMessages && header_.mobile.size() == 11) return refused(QString(), DeskFocus::Mobile);
        return ignored();
    });
}

DeskOutcome DeskSession::SetDefaultCustomer() {
    // Not wrapped in guarded; the config write and the toast happen in desk::SetDefaultCustomer,
    // which returns -1 for a customer ≤ 0.
    defaultCustomer_ = desk::SetDefaultCustomer(header_.customerId, customerText());
    return done();
}

DeskOutcome DeskSession::FilterAddresses(const QString& filter) {
    return guarded("FilterAddresses", [&] {
        // The filter replaces the listed addresses; an empty filter lists all of the customer's
        // addresses.
        addresses_ = RecentAddresses(ctx_.db, header_.customerId, filter);
        return done();
    });
}

// --- Discount and tax ----------------------------------------------------------------------------

DeskOutcome DeskSession::SetDiscount(qint64 discount) {
    if (discount < 0) {
        // It would raise the payable above the lines' total.
        ShowMyToast(1, sales::InvoiceDiscountInvalid());
        return refused(sales::InvoiceDiscountInvalid(), DeskFocus::InvoiceDiscount);
    }
    invoiceDiscount_ = discount;
    // A discount above the total leaves the payable as it was; the settlement refuses it.
    if (const auto p = PayableAfterDiscountChange(totals_.DeskTotal, discount)) payable_ = *p;
    emit viewChanged();
    return done();
}

DeskOutcome DeskSession::DiscountFromPercent(const QString& answer) {
    // A reply that gives no discount is ignored; a valid one goes through SetDiscount's checks.
    if (const auto d = desk::DiscountFromPercent(answer, totals_.DeskTotal)) return SetDiscount(*d);
    return ignored();
}

bool DeskSession::PercentConversionOffered() const { return desk::PercentConversionOffered(payable_); }

DeskOutcome DeskSession::ThousandsTrim() {
    // Same path as a typed discount: a value from ThousandsTrim is applied through SetDiscount.
    if (const auto d = desk::ThousandsTrim(payable_)) return SetDiscount(*d);
    return ignored();
}

DeskOutcome DeskSession::ToggleTax() {
    // Only the switch changes: no recalc runs, and only taxSwitchChanged and viewChanged are
    // emitted.
    tax_ = ToggleTaxSwitch(tax_);
    emit taxSwitchChanged(tax_.state.taxSwitch);
    emit viewChanged();
    return done();
}

DeskOutcome DeskSession::SetPrintAfterSave(bool on) {
    return guarded("PrintAfterSave", [&] {
        // On is stored as -1 and off as 0, first in the Settings table and then in the settings
        // cache; if the update throws, the cache keeps its old value.
        const int value = on ? -1 : 0;
        Exec(ctx_.db, QStringLiteral("update Settings set printCheck=:printCheck"), {{"printCheck", value}});
        Settings().update([&](SettingsValues& v) { v.PrintCheck = static_cast<quint8>(value); });
        return done();
    });
}

// --- Saved factors -------------------------------------------------------------------------------

DeskOutcome DeskSession::OpenFactor(qint64 factorId) {
    return guarded("OpenFactor", [&] {
        // An unreadable factor ID does nothing.
        const auto factor = sales::ReadFactorForDesk(ctx_.db, factorId);
        if (!factor) return ignored();
        if (totals_.lineCount > 0 &&
            !ShowMessageBox(QStringLiteral("فاکتور پیشین باز است، مایل به ادامه می باشید؟"), QStringLiteral("هشدار"),
                            true, true, MsgWarning))
            return refused(QString());
        // Clear empties the working lines and proposes a fresh receipt number before the factor's
        // values overwrite the header.
        DeskOutcome cleared = Clear();
        if (cleared.kind == DeskOutcome::Failed) return cleared;
        marks_.FactorID = factor->id;
        marks_.FactorNo = factor->factorNo;
        marks_.SelectFactorID = factor->id;
        marks_.SelectFactorDate = factor->dateStr;
        // loadFromDraft makes customerChanged below keep the factor's address instead of the
        // customer's stored one.
        marks_.loadFromDraft = true;
        marks_.PosID = factor->posId;
        marks_.PosPrice = factor->posSum;
        marks_.PosNaghdPrice = factor->cashSum;
        // The edit caption and a locked receipt number mark an edit, and factorWritten no longer
        // replaces the number.
        saveCaption_ = kEditCaption;
        header_.receiptNoEditable = false;
        header_.address = factor->address;
        header_.description = factor->description;
        header_.buyerName = factor->buyerName;
        header_.tableNo = factor->tableNo;
        // A factor without a guest count keeps the default of 1.
        if (factor->custCount > 0) header_.guestCount = factor->custCount;
        header_.receiptNo = QString::number(factor->fishNo);
        header_.sendType = factor->sendType;
        header_.customerId = customerRow(factor->customerId) >= 0 ? factor->customerId : -1;
        customerChanged();
        // The factor's own mobile wins over the customer's when it has one.
        if (!factor->mobile.isEmpty()) header_.mobile = factor->mobile;
        caption_ = sales::ReopenedCaption(*factor, veskTyp_);
        invoiceDiscount_ = factor->invoiceDiscount;
        emit headerChanged();
        // Lines are copied into this desk's working lines only after the header is set, then
        // totals are recomputed from them.
        sales::CopyFactorLinesToWorkingLines(ctx_.db, factor->id, ctx_.tempId, ctx_.userId, sales::SaleClock::Now());
        recalc();
        return done(DeskFocus::Barcode);
    });
}

DeskOutcome DeskSession::OpenByReceiptNo(const QString& receiptNo) {
    return guarded("OpenByReceiptNo", [&] {
        bool ok = false;
        const qint64 fish = receiptNo.trimmed().toLongLong(&ok);
        // Non-numeric or non-positive text gives 0 without a query; the search covers today's
        // factors of this veskTyp.
        const qint64 id = ok && fish > 0 ? sales::FindFactorByFishNo(ctx_.db, fish, ctx_.today(), veskTyp_) : 0;
        if (id == 0) return ignored();
        return OpenFactor(id);
    });
}

// --- Held invoices and web drafts ------------------------------------------------------------------

DeskOutcome DeskSession::HoldOrDelete() {
    return guarded("Button6Click", [&] {
        // Two modes: an invoice resumed from a held one is deleted after confirmation and the desk
        // cleared; otherwise the current invoice is held.
        if (marks_.IWFaktorsID != 0) {
            if (!ShowMessageBox(held::DeleteQuestion(), held::WarningCaption(), true, true, MsgWarning))
                return ignored();
            DeleteHeldInvoice(ctx_.db, marks_.IWFaktorsID);
            return Clear();
        }
        if (totals_.lineCount == 0) {
            ShowMyToast(1, held::EmptyListToast());
            return refused(held::EmptyListToast(), DeskFocus::Barcode);
        }
        if (!ShowMessageBox(held::HoldQuestion(), held::HoldQuestionCaption(), true, true, MsgQuestion))
            return ignored();
        // A web draft held here is the desk's now: its slot is emptied with the hold.
        const qint64 id = SaveFactor_Draft(ctx_, saleInput(), Settings().snapshot().StoreId, marks_.fromWebDraft);
        if (id <= 0) {
            // Nothing was written (the cause is in the log); the invoice stays on the desk.
            const QString text = QStringLiteral("عملیات با خطا مواجه شد");
            ShowMessageBox(text, QStringLiteral("خطا"), false, false, MsgError);
            return DeskOutcome{DeskOutcome::Failed, DeskFocus::Barcode, text};
        }
        // The desk is cleared before the held toast, so a failed Clear returns its failure without
        // the toast.
        DeskOutcome cleared = Clear();
        if (cleared.kind == DeskOutcome::Failed) return cleared;
        ShowMyToast(4, held::HeldToast(id));
        return cleared;
    });
}

QList<HeldInvoiceItem> DeskSession::HeldInvoices() const {
    // A database error gives an empty menu and a log line instead of a failed outcome.
    try {
        return HeldInvoiceMenu(ctx_.db, marks_.IWFaktorsID, Settings().snapshot().CurrencyName);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("MainFrm PopupMenuSaved> ") + e.text());
        return {};
    }
}

DeskOutcome DeskSession::ResumeHeld(qint64 id) {
    // Held ID 0 means none was picked.
    if (id == 0) return ignored();
    return guarded("ShowFactor_Draft", [&] {
        const auto h = ReadHeldInvoice(ctx_.db, id);
        if (!h) return ignored();
        if (totals_.lineCount > 0 &&
            !ShowMessageBox(held::ResumeQuestion(), held::WarningCaption(), true, true, MsgWarning))
            return refused(QString());
        // Clear empties the working lines that ResumeHeldLines then fills.
        DeskOutcome cleared = Clear();
        if (cleared.kind == DeskOutcome::Failed) return cleared;
        if (!ResumeHeldLines(ctx_, id)) {
            // The working lines are as Clear left them: an empty new invoice.
            const QString text = QStringLiteral("عملیات با خطا مواجه شد");
            ShowMessageBox(text, QStringLiteral("خطا"), false, false, MsgError);
            return DeskOutcome{DeskOutcome::Failed, DeskFocus::Barcode, text};
        }
        // Locking the receipt number keeps factorWritten from replacing the held invoice's number.
        header_.receiptNoEditable = false;
        marks_.IWFaktorsID = id;
        caption_ = HeldInvoiceLabel(id, h->sumPrice, Settings().snapshot().CurrencyName);
        // Fields the held invoice left empty keep what Clear set.
        if (!h->description.isEmpty()) header_.description = h->description;
        if (!h->buyerName.isEmpty()) header_.buyerName = h->buyerName;
        if (h->tableNo) header_.tableNo = *h->tableNo;
        if (h->guestCount) header_.guestCount = *h->guestCount;
        if (h->receiptNo) header_.receiptNo = QString::number(*h->receiptNo);
        // Stored as a list position: index 2 becomes sendType 3.
        if (h->sendTypeIndex) header_.sendType = *h->sendTypeIndex + 1;
        // Clearing first lets a known customer's stored address win through customerChanged; when
        // that gives nothing, the held invoice's address fills the box below.
        header_.address.clear();
        // An account gone from the customers leaves the customer ClearForm chose (the default,
        // or none); the invoice keeps its own address.
        const bool customerKnown = customerRow(h->custId) >= 0;
        if (customerKnown) {
            header_.customerId = h->custId;
            customerChanged();
        }
        if (header_.address.isEmpty()) header_.address = h->address;
        if (!h->mobile.isEmpty()) header_.mobile = h->mobile;
        // The earlier payment split comes back with the invoice.
        marks_.PosPrice = h->posPrice;
        marks_.PosNaghdPrice = h->cashPrice;
        marks_.PosID = h->posId;
        invoiceDiscount_ = h->invoiceDiscount;
        if (h->editFactorId != 0)
            if (const auto factor = sales::ReadFactorForDesk(ctx_.db, h->editFactorId)) {
                // A saved factor held while it was edited comes back as that factor: its save
                // rewrites it instead of selling it again.
                marks_.FactorID = factor->id;
                marks_.FactorNo = factor->factorNo;
                marks_.SelectFactorID = factor->id;
                marks_.SelectFactorDate = factor->dateStr;
                saveCaption_ = kEditCaption;
                header_.receiptNo = QString::number(factor->fishNo);
            }
        emit headerChanged();
        recalc();
        if (!customerKnown) {
            // customerId above 0 here means Clear kept a default customer; the toast and the focus
            // follow from that.
            const bool withDefault = header_.customerId > 0;
            ShowMyToast(4, held::CustomerMissingToast(withDefault));
            return done(withDefault ? DeskFocus::Barcode : DeskFocus::Customer);
        }
        return done(DeskFocus::Barcode);
    });
}

DeskOutcome DeskSession::LoadWebDraft() {
    return guarded("load_invoice_drafts", [&] {
        // Checked before Clear, so the desk is untouched when no draft waits.
        if (!WebDraftPending(ctx_.db)) return ignored();
        // Clear first: it empties the working lines the draft's lines go into.
        DeskOutcome cleared = Clear();
        if (cleared.kind == DeskOutcome::Failed) return cleared;
        const auto h = desk::LoadWebDraft(ctx_);
        // A draft that fails to load after Clear leaves the cleared desk.
        if (!h) return ignored();
        header_.receiptNoEditable = false;
        // These marks let a later customerChanged keep the draft's address and let the save or the
        // hold empty the draft's slot.
        marks_.loadFromDraft = true;
        marks_.fromWebDraft = true;
        header_.address = h->address;
        header_.description = h->description;
        header_.tableNo = h->tableNo;
        // A guest count that is blank, non-numeric or ≤ 0 keeps 1.
        if (const int guests = h->guestCount.trimmed().toInt(); guests > 0) header_.guestCount = guests;
        header_.receiptNo = h->receiptNo;
        header_.mobile = h->mobile;
        header_.buyerName = h->buyerName;
        if (h->sendTypeIndex) header_.sendType = *h->sendTypeIndex + 1;
        // customerChanged is not called: mobile and address come from the draft, and recent
        // addresses are read here directly.
        header_.customerId = customerRow(h->customerKey) >= 0 ? h->customerKey : -1;
        addresses_ = RecentAddresses(ctx_.db, header_.customerId, QString());
        emit headerChanged();
        recalc();
        // A draft the web sent became the invoice: the cashier is told what arrived.
        const QString notice = OrderNoticeText(OrderChannel::Web, false, header_.tableNo, QString(), payable_,
                                               Settings().snapshot().CurrencyName);
        ShowMyToast(4, notice);
        emit orderArrived(notice);
        return done(DeskFocus::Barcode);
    });
}

SettlementInput DeskSession::Settlement() const {
    SettlementInput in;
    try {
        // Card readers that fail to load are logged, and the settlement goes on with whatever
        // in.readers held, which SettlementOpeningRefusal gets as a count.
        in.readers = sales::LoadCardReaders(ctx_.db);
    } catch (const DbError& e) {
        WriteErrorLog(QStringLiteral("MainFrm LoadCardReaders> ") + e.text());
    }
    in.refusal = sales::SettlementOpeningRefusal(totals_.DeskTotal, invoiceDiscount_, int(in.readers.size()),
                                                 totals_.lineCount, customerText());
    // The focus is chosen by comparing the refusal's text with the known messages: the discount
    // box, the customer box, else the barcode box.
    if (in.refusal)
        in.refusalFocus = in.refusal->text == sales::InvoiceDiscountInvalid() ? DeskFocus::InvoiceDiscount
                          : in.refusal->text == kChooseCustomer              ? DeskFocus::Customer
                                                                             : DeskFocus::Barcode;
    in.payable = payable_;
    in.state.PosID = marks_.PosID;
    in.state.PosPrice = marks_.PosPrice;
    in.state.PosNaghdPrice = marks_.PosNaghdPrice;
    in.mobile = header_.mobile;
    in.buyerName = header_.buyerName;
    in.saveCaption = saveCaption_;
    return in;
}

DeskOutcome DeskSession::Save(const sales::SettlementState& split, const sales::SaleClock& clock,
                              sales::SavedFactor* savedFactor) {
    return guarded("SaveFactor", [&] {
        // A negative amount is refused before it becomes the desk's split.
        if (const auto negative = sales::NegativeSplitRefusal(split.PosNaghdPrice, split.PosPrice)) {
            ShowMyToast(static_cast<quint8>(negative->seconds), negative->text);
            return refused(negative->text, DeskFocus::Barcode);
        }
        // The split becomes the desk's marks before saleInput, so remain is computed from it; a
        // later refusal keeps these marks.
        marks_.PosID = split.PosID;
        marks_.PosPrice = split.PosPrice;
        marks_.PosNaghdPrice = split.PosNaghdPrice;
        marks_.PanelPrice = split.PanelPrice;
        sales::DeskSaleInput in = saleInput();
        // The held invoice and the web draft the lines came from are sold with the factor, in its
        // transaction: either all of it happens or none.
        const qint64 held = marks_.IWFaktorsID;
        const bool webDraft = marks_.fromWebDraft;
        if (held != 0 || webDraft)
            in.beforeCommit = [held, webDraft](const sales::SavedFactor&, const QSqlDatabase& db) {
                if (held != 0) DeleteHeldRows(db, held);
                if (webDraft) ClearWebDraft(db);
            };
        const sales::DeskSaveOutcome out =
            sales::SaveFactor(in, identity(), totals_.lineCount, header_.customerId, in.customerText, clock);
        switch (out.kind) {
        // After a refusal or a failure the keyboard is where the cashier acts next: the box to
        // correct, else the barcode box (the invoice is still on the desk).
        case sales::DeskSaveOutcome::Refused:
            ShowMyToast(static_cast<quint8>(out.seconds), out.message);
            // A refusal names the customer box through out.focus, the discount message focuses its
            // own box, and anything else the barcode box.
            return refused(out.message, out.focus == QLatin1String("customer")      ? DeskFocus::Customer
                                        : out.message == sales::InvoiceDiscountInvalid() ? DeskFocus::InvoiceDiscount
                                                                                        : DeskFocus::Barcode);
        case sales::DeskSaveOutcome::Failed:
            ShowMessageBox(out.message, QStringLiteral("خطا"), false, false, MsgError);
            return DeskOutcome{DeskOutcome::Failed, DeskFocus::Barcode, out.message};
        case sales::DeskSaveOutcome::Saved: break;
        }
        // Recorded before control returns to the event loop, so the queued factorWritten for this
        // save is skipped.
        ownWrites_.insert(out.saved.id);
        // savedFactor is optional; a null pointer just skips the copy.
        if (savedFactor) *savedFactor = out.saved;
        ShowMyToast(static_cast<quint8>(out.seconds), out.message);
        emit factorSaved(out.saved.id);
        // Clear after a save proposes the next receipt number; its failure replaces the saved
        // outcome, though the factor is already written.
        DeskOutcome cleared = Clear();
        if (cleared.kind == DeskOutcome::Failed) return cleared;
        // The saved outcome carries the save's message for the window.
        DeskOutcome saved = done(DeskFocus::Barcode);
        saved.message = out.message;
        return saved;
    });
}

}  // namespace tolka::desk
