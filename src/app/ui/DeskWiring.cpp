#include "app/ui/DeskWiring.h"

#include "desk/DeskSession.h"
#include "desk/ui/MainFrm.h"
#include "dialogs/ui/SearchFactorFrm.h"
#include "dialogs/ui/TimeWorkFrm.h"
#include "sales/ui/PosFrm.h"
#include "store/DataModule.h"
#include "store/SettingsCache.h"
#include "waiter/FormServer.h"

#include <QPushButton>

namespace tolka {

namespace {

std::optional<sales::SettlementState> Settle(QWidget* parent, desk::DeskSession& session,
                                             const desk::SettlementInput& input) {
    TPosFrm::DeskLink link;
    link.mobileChanged = [&session](const QString& t) {
        session.updateMobileAndName(t, session.header().buyerName);
    };
    link.nameChanged = [&session](const QString& t) { session.updateMobileAndName(session.header().mobile, t); };
    link.mobileLookup = [&session] { session.MobileLookup(false); };
    TPosFrm dlg(input.payable, input.state, input.readers, input.mobile, input.buyerName, input.saveCaption, link,
                parent);
    dlg.exec();
    if (!dlg.saveRequested()) return std::nullopt;
    return dlg.result();
}

void RecentFactors(QWidget* parent, desk::DeskSession& session) {
    TSearchFactorFrm dlg(Settings().snapshot().VeskTyp, parent);
    dlg.openOnDesk = [&session](qint64 id) { return session.OpenFactor(id).done(); };
    dlg.exec();
}

}  // namespace

void InstallDeskHooks() {
    DeskHooks& h = DefaultDeskHooks();
    h.settle = &Settle;
    h.recentFactors = &RecentFactors;
    h.workingHours = [](QWidget* parent) {
        TTimeWorkFrm dlg(parent);
        dlg.exec();
    };
    h.downloadGoods = [](QPushButton* b) {
        if (auto* dm = DataModule1()) dm->syncStuffs(true, b);
    };
    h.downloadCustomers = [](QPushButton* b) {
        if (auto* dm = DataModule1()) dm->syncCustomers(true, b);
    };
    h.attach = [](desk::DeskSession& session) {
        // A saved factor goes to the online service at once.
        QObject::connect(&session, &desk::DeskSession::factorSaved, &session, [] {
            if (auto* dm = DataModule1()) dm->syncFactors();
        });
        // Waiters' prices follow the desk's tax switch.
        if (auto* server = FormServer())
            QObject::connect(&session, &desk::DeskSession::taxSwitchChanged, server, &TFormServer::setTaxSwitch);
    };
}

}  // namespace tolka
