/*
 * Fills the shared DefaultDeskHooks table with the functions the desk calls for its dialogs,
 * downloads, uploads, printing and per-session wiring. Hooks that need the data module or the
 * waiter server look it up through its instance accessor when they run, and do nothing when none
 * is set. InstallDeskHooks must run before a desk session calls a hook; main calls it before the
 * start-up window can open the desk.
 */
#include "app/ui/DeskWiring.h"

#include "dayclose/ui/DayReportWindow.h"
#include "desk/DeskSession.h"
#include "desk/ui/DeskWindow.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "dialogs/ui/WorkingHoursDialog.h"
#include "printing/PrintJob.h"
#include "printing/ReceiptFill.h"
#include "printing/ui/PrintSettingsDialog.h"
#include "printing/ui/ReportDesigner.h"
#include "sales/ui/SettlementDialog.h"
#include "store/DataModule.h"
#include "store/SettingsCache.h"
#include "waiter/WaiterServerHost.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace tolka {

namespace {

// Returns the dialog's state only when the cashier asked to save; any other close gives nullopt.
// The link callbacks write mobile or name edits back into the session while the dialog is open,
// each keeping the other field from the session header. They hold the session by reference, which
// is valid because the dialog ends inside this call.
std::optional<sales::SettlementState> Settle(QWidget* parent, desk::DeskSession& session,
                                             const desk::SettlementInput& input) {
    SettlementDialog::DeskLink link;
    link.mobileChanged = [&session](const QString& t) {
        session.updateMobileAndName(t, session.header().buyerName);
    };
    link.nameChanged = [&session](const QString& t) { session.updateMobileAndName(session.header().mobile, t); };
    link.mobileLookup = [&session] { session.MobileLookup(false); };
    SettlementDialog dlg(input.payable, input.state, input.readers, input.mobile, input.buyerName, input.saveCaption, link,
                parent);
    dlg.exec();
    if (!dlg.saveRequested()) return std::nullopt;
    return dlg.result();
}

void RecentFactors(QWidget* parent, desk::DeskSession& session) {
    RecentFactorsDialog dlg(Settings().snapshot().VeskTyp, parent);
    // Reports whether the session finished opening the chosen factor.
    dlg.openOnDesk = [&session](qint64 id) { return session.OpenFactor(id).done(); };
    dlg.exec();
}

// What the designer previews: the desk as it stands.
printing::DeskPrintState PrintState(const desk::DeskSession& session) {
    const desk::DeskInvoice inv = session.invoice();
    const desk::DeskMarks& m = session.marks();
    printing::DeskPrintState st;
    st.savedFactor = m.FactorID != 0;
    st.veskTyp = session.veskTyp();
    // Number and date come only from a saved factor (nonzero FactorID); an unsaved desk leaves
    // them empty.
    if (m.FactorID != 0) {
        st.factorNo = QString::number(m.FactorNo);
        st.factorDate = m.SelectFactorDate;
    }
    st.fishNo = inv.receiptNo;
    st.mobile = inv.mobile;
    st.customer = inv.customerText;
    st.tableNo = inv.tableNo;
    st.custCount = QString::number(inv.guestCount);
    const QStringList sendTypes = desk::SendTypeNames();
    // sendType counts from 1 into SendTypeNames: with three names, 2 gives the second name, and 0
    // or anything past the list gives an empty text.
    st.sendType = inv.sendType >= 1 && inv.sendType <= sendTypes.size() ? sendTypes.at(inv.sendType - 1) : QString();
    st.nameFamily = inv.buyerName;
    st.des = inv.description;
    st.addr = inv.address;
    st.lineDiscount = inv.totals.lineDiscountTotal;
    st.invoiceDiscount = inv.invoiceDiscount;
    st.tax = inv.totals.DeskTaxTotal;
    st.payable = inv.payable;
    st.lines = printing::DeskLinesDataSet(session.context().tempId);
    return st;
}

void PrintFactor(qint64 factorId, qint64 printId) {
    if (auto* dm = DataModuleInstance()) dm->printFactor(factorId, printId);
}

}  // namespace

void InstallDeskHooks() {
    DeskHooks& h = DefaultDeskHooks();
    h.settle = &Settle;
    h.recentFactors = &RecentFactors;
    h.workingHours = [](QWidget* parent) {
        WorkingHoursDialog dlg(parent);
        dlg.exec();
    };
    h.downloadGoods = [](QPushButton* b) {
        if (auto* dm = DataModuleInstance()) dm->syncStuffs(true, b);
    };
    h.downloadCustomers = [](QPushButton* b) {
        if (auto* dm = DataModuleInstance()) dm->syncCustomers(true, b);
    };
    h.printFactor = &PrintFactor;
    h.printSettings = [](QWidget* parent) {
        PrintSettingsDialog dlg(parent);
        dlg.exec();
    };
    h.dayReport = [](QWidget* parent) {
        // Read at each opening. The user name falls back to AccountUser when UserNameFamily is
        // empty, and pdfDir stays empty unless TOLKA_PRINT_TO_PDF_DIR is set.
        const SettingsValues s = Settings().snapshot();
        dayclose::DaySessionEnv env;
        env.userId = s.UserId;
        env.userName = s.UserNameFamily.isEmpty() ? s.AccountUser : s.UserNameFamily;
        env.deviceGuid = s.DeviceGUID;
        env.reportsDir = printing::ReportsDir();
        env.header = {s.ShopName, s.CurrencyName};
        env.pdfDir = qEnvironmentVariable("TOLKA_PRINT_TO_PDF_DIR");
        env.startUpload = [] {
            if (auto* dm = DataModuleInstance()) dm->syncFactors();
        };
        DayReportWindow dlg(env, parent);
        dlg.exec();
    };
    h.fillPrintMenu = [](desk::DeskSession& session, QMenu* menu) {
        for (const printing::PrintMenuEntry& e : printing::PrintMenuEntries(printing::ReportsDir())) {
            // printId is copied per entry, so each action prints its own template. FactorID is
            // read when the action fires, so the factor printed is the one on the desk at that
            // moment.
            const qint64 printId = e.printId;
            QObject::connect(menu->addAction(e.caption), &QAction::triggered, menu, [&session, printId] {
                PrintFactor(session.marks().FactorID, printId);
            });
        }
    };
    h.fillDesignMenu = [](QWidget* parent, desk::DeskSession& session, QMenu* menu) {
        for (const printing::PrintMenuEntry& e : printing::DesignMenuEntries(printing::ReportsDir())) {
            const QString path = e.templatePath;
            QObject::connect(menu->addAction(e.caption), &QAction::triggered, menu, [parent, &session, path] {
                session.Guard("ReportDesigner", [&] {
                    // If the session is destroyed while the designer is open, the preview gets an
                    // empty DeskPrintState through the QPointer.
                    QPointer<desk::DeskSession> desk(&session);
                    OpenReportDesigner(
                        path, [desk] { return desk ? PrintState(*desk) : printing::DeskPrintState(); }, parent);
                    return desk::DeskOutcome{};
                });
            });
        }
    };
    // The session or the server is each connection's context, so a connection ends when either is
    // destroyed. With no waiter server, the tax switch is not forwarded.
    h.attach = [](desk::DeskSession& session) {
        // A saved factor goes to the online service at once.
        QObject::connect(&session, &desk::DeskSession::factorSaved, &session, [] {
            if (auto* dm = DataModuleInstance()) dm->syncFactors();
        });
        // Waiters' prices follow the desk's tax switch.
        if (auto* server = WaiterServerHostInstance())
            QObject::connect(&session, &desk::DeskSession::taxSwitchChanged, server, &WaiterServerHost::setTaxSwitch);
    };
}

}  // namespace tolka
