#include "app/ui/DeskWiring.h"

#include "common/Messages.h"
#include "common/ui/FlashControl.h"
#include "common/ui/MoneyEdit.h"
#include "desk/Customers.h"
#include "desk/ui/MainFrm.h"
#include "desk/WorkingLinesModel.h"
#include "dialogs/FactorSearch.h"
#include "dialogs/ui/SearchFactorFrm.h"
#include "dialogs/ui/TimeWorkFrm.h"
#include "platform/Platform.h"
#include "sales/DeskSale.h"
#include "sales/ReopenFactor.h"
#include "sales/Settlement.h"
#include "sales/ui/PosFrm.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/SettingsCache.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>

namespace tolka {

namespace {

sales::DeskIdentity Identity() {
    const SettingsValues s = Settings().snapshot();
    sales::DeskIdentity id;
    id.userId = s.UserId;
    id.fundId = s.FundId;
    id.storeId = s.StoreId;
    id.deviceGuid = s.DeviceGUID;
    id.veskTyp = s.VeskTyp;
    return id;
}

// The customer's account columns, as the factor records them.
void FillCustomer(sales::DeskSaleInput& in, qint64 customerId) {
    const auto c = desk::LoadCustomer(Db(), customerId);
    if (!c) return;
    in.accGrp = c->accGrp;
    in.ldr = c->ldr;
    in.dpt = c->dpt;
    in.dtd = c->dtd;
    in.accCode = c->DTD_FullCode;
}

void SaveAfterSettlement(TMainFrm& f) {
    const desk::DeskInvoice inv = f.Invoice();
    sales::DeskSaleInput in;
    in.factorId = f.Marks.FactorID;
    in.tax = inv.tax.applies() ? inv.taxPercent : 0;
    in.posId = f.Marks.PosID;
    in.customerText = inv.customerText;
    in.description = inv.description;
    in.mobile = inv.mobile;
    in.address = inv.address;
    in.buyerName = inv.buyerName;
    in.tableNo = inv.tableNo;
    in.custCount = inv.guestCount;
    in.sendType = inv.sendType;
    in.lineDiscountTotal = inv.totals.lineDiscountTotal;
    in.invoiceDiscount = inv.invoiceDiscount;
    in.taxTotal = inv.totals.DeskTaxTotal;
    in.payable = inv.payable;
    in.posPrice = f.Marks.PosPrice;
    in.cashPrice = f.Marks.PosNaghdPrice;
    in.remain = inv.payable - (f.Marks.PosPrice + f.Marks.PosNaghdPrice + f.Marks.PanelPrice);
    try {
        FillCustomer(in, inv.customerId);
    } catch (const DbError&) {
    }

    f.SetBusy(true);
    const sales::DeskSaveOutcome out =
        sales::SaveFactor(in, Identity(), inv.totals.lineCount, inv.customerId, inv.customerText, sales::SaleClock::Now());
    if (out.kind != sales::DeskSaveOutcome::Refused)
        if (auto* dm = DataModule1()) dm->syncFactors();
    f.SetBusy(false);
    switch (out.kind) {
        case sales::DeskSaveOutcome::Refused:
            ShowMyToast(static_cast<quint8>(out.seconds), out.message);
            if (out.focus == QLatin1String("customer")) f.CustomerBox->setFocus();
            return;
        case sales::DeskSaveOutcome::Failed:
            ShowMessageBox(out.message, QStringLiteral("خطا"), false, false, MsgError);
            return;
        case sales::DeskSaveOutcome::Saved:
            break;
    }
    ShowMyToast(static_cast<quint8>(out.seconds), out.message);
    if (f.Marks.IWFaktorsID != 0) {
        try {
            WriteTransaction tx;
            Exec(tx.db(), QStringLiteral("delete from Factor_Draft where ID=:ID"), {{"ID", f.Marks.IWFaktorsID}});
            Exec(tx.db(), QStringLiteral("delete from StuffList_Draft where FactorID=:FactorID"),
                 {{"FactorID", f.Marks.IWFaktorsID}});
            tx.commit();
        } catch (const DbError&) {
        }
    }
    f.ClearForm();
}

void SettleAndSave(TMainFrm& f) {
    const desk::DeskInvoice inv = f.Invoice();
    QList<sales::CardReader> readers;
    try {
        readers = sales::LoadCardReaders(Db());
    } catch (const DbError&) {
    }
    if (auto refusal = sales::SettlementOpeningRefusal(inv.payable, inv.invoiceDiscount, int(readers.size()),
                                                       inv.totals.lineCount, inv.customerText)) {
        ShowMyToast(static_cast<quint8>(refusal->seconds), refusal->text);
        return;
    }
    sales::SettlementState state;
    state.PosID = f.Marks.PosID;
    state.PosPrice = f.Marks.PosPrice;
    state.PosNaghdPrice = f.Marks.PosNaghdPrice;
    TPosFrm::DeskLink link;
    link.mobileChanged = [&f](const QString& t) { f.MobileEdt->setText(t); };
    link.nameChanged = [&f](const QString& t) { f.BuyerNameEdt->setText(t); };
    link.mobileLookup = [&f] { f.MobileLookup(false); };
    TPosFrm dlg(inv.payable, state, readers, inv.mobile, inv.buyerName, f.SaveBtn->text(), link, &f);
    dlg.exec();
    if (!dlg.saveRequested()) return;
    f.Marks.PosID = dlg.result().PosID;
    f.Marks.PosPrice = dlg.result().PosPrice;
    f.Marks.PosNaghdPrice = dlg.result().PosNaghdPrice;
    f.Marks.PanelPrice = dlg.result().PanelPrice;
    SaveAfterSettlement(f);
}

void RecentFactors(TMainFrm& f) {
    f.FactorSearchAct->setEnabled(false);
    TSearchFactorFrm dlg(Settings().snapshot().VeskTyp, &f);
    dlg.openOnDesk = [&f](qint64 id) { return OpenFactorOnDesk(f, id); };
    dlg.exec();
    f.FactorSearchAct->setEnabled(true);
}

void OpenByReceiptNo(TMainFrm& f) {
    bool ok = false;
    const qint64 fish = f.FishNoEdt->text().trimmed().toLongLong(&ok);
    qint64 id = 0;
    if (ok && fish > 0) {
        try {
            id = FindFactorByFishNo(Db(), fish, TodayJalali(), Settings().snapshot().VeskTyp);
        } catch (const DbError&) {
        }
    }
    if (id != 0 && OpenFactorOnDesk(f, id)) return;
    if (id != 0) return;  // the cashier kept the open invoice
    platform::Beep();
    FlashControl(f.FishNoEdt, QColor(Qt::red), QColor(Qt::white));
}

}  // namespace

bool OpenFactorOnDesk(TMainFrm& f, qint64 factorId) {
    std::optional<sales::ReopenedFactor> factor;
    try {
        factor = sales::ReadFactorForDesk(Db(), factorId);
    } catch (const DbError& e) {
        ShowMessageBox(e.text(), QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
    if (!factor) return false;
    if (f.Invoice().totals.lineCount > 0 &&
        !ShowMessageBox(QStringLiteral("فاکتور پیشین باز است، مایل به ادامه می باشید؟"), QStringLiteral("هشدار"), true,
                        true, MsgWarning))
        return false;
    f.ClearForm();
    f.FishNoEdt->setEnabled(false);
    f.Marks.FactorID = factor->id;
    f.Marks.FactorNo = factor->factorNo;
    f.Marks.SelectFactorID = factor->id;
    f.Marks.SelectFactorDate = factor->dateStr;
    f.Marks.loadFromDraft = true;
    f.SaveBtn->setText(QStringLiteral("(F12) ویرایش"));
    f.AddressEdt->setText(factor->address);
    f.DescriptionEdt->setText(factor->description);
    f.BuyerNameEdt->setText(factor->buyerName);
    f.TableNoEdt->setText(factor->tableNo);
    if (factor->custCount > 0) f.GuestCountSpin->setValue(factor->custCount);
    f.FishNoEdt->setText(QString::number(factor->fishNo));
    f.Marks.PosID = factor->posId;
    f.SendTypeCombo->setCurrentIndex(factor->sendType - 1);
    f.SetCustomerKey(factor->customerId);
    try {
        sales::CopyFactorLinesToWorkingLines(Db(), factor->id, f.Ctx.tempId, f.Ctx.userId, sales::SaleClock::Now());
    } catch (const DbError& e) {
        ShowMessageBox(e.text(), QStringLiteral("خطا"), false, false, MsgError);
    }
    f.RefreshLines();
    f.setWindowTitle(sales::ReopenedCaption(*factor, Settings().snapshot().VeskTyp));
    if (!factor->mobile.isEmpty()) f.MobileEdt->setText(factor->mobile);
    f.Marks.PosPrice = factor->posSum;
    f.Marks.PosNaghdPrice = factor->cashSum;
    f.SetInvoiceDiscount(factor->invoiceDiscount);
    f.CalcList();
    return true;
}

void InstallDeskHooks() {
    DeskHooks& h = DefaultDeskHooks();
    h.settleAndSave = &SettleAndSave;
    h.recentFactors = &RecentFactors;
    h.openByReceiptNo = &OpenByReceiptNo;
    h.workingHours = [](TMainFrm& f) {
        TTimeWorkFrm dlg(&f);
        dlg.exec();
    };
    h.proposeReceiptNo = [](TMainFrm&) {
        try {
            return sales::ProposeFishNo(Db(), Settings().snapshot().VeskTyp);
        } catch (const DbError&) {
            return QStringLiteral("1");
        }
    };
    h.downloadGoods = [](TMainFrm&, QPushButton* b) {
        if (auto* dm = DataModule1()) dm->syncStuffs(true, b);
    };
    h.downloadCustomers = [](TMainFrm&, QPushButton* b) {
        if (auto* dm = DataModule1()) dm->syncCustomers(true, b);
    };
}

}  // namespace tolka
