#include "sync/SyncRoutines.h"

#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "sync/Background.h"
#include "sync/FactorUpload.h"
#include "sync/MasterData.h"
#include "sync/Requests.h"

#include <QPointer>

namespace tolka {

namespace {

// One download; returns the status line to keep showing when it was not applied because it was
// suspicious ("" otherwise).
QString RunMasterSync(const sync::ServiceContext& services, DataModule& dm, int table, bool showMsg,
                      QObject* loaderBtn) {
    const auto t = static_cast<MasterTable>(table);
    const MasterTableInfo& info = InfoOf(t);
    std::atomic<int>* guard = t == MasterTable::Customers ? &Running().CustomerSyncRunning
                              : t == MasterTable::Stuff   ? &Running().StuffSyncRunning
                                                          : nullptr;
    // A second press while one runs does nothing.
    if (guard && guard->exchange(1) == 1) return {};

    emit dm.syncStatus(QString::fromUtf8(info.splashText), QString::fromUtf8(info.deskText));
    if (loaderBtn) loaderBtn->setProperty("enabled", false);

    DownloadResult r;
    RunBlocking([&r, &services, t] { r = DownloadMasterTable(services, t); }, 50);

    if (guard) *guard = 0;
    if (t == MasterTable::Stuff) dm.LoadFirst = false;
    if (loaderBtn) loaderBtn->setProperty("enabled", true);
    // A suspicious answer stays on the status lines: the shop sees that its data was not renewed.
    const QString warning = r.suspicious ? SuspiciousDownloadText(t) : QString();
    emit dm.syncStatus(warning, warning);
    if (r.replaced) emit dm.tableReloaded(QLatin1String(info.table));
    if (r.failed || r.suspicious) {
        // The service was unreachable, refused or answered what cannot be right, or the store
        // failed: the table is as it was.
        if (showMsg) ShowMyToast(4, QStringLiteral("بروزرسانی با خطا مواجه شد"));
        WriteErrorLog(QLatin1String(info.routine) + QStringLiteral("> ") + r.error);
    } else if (showMsg) {
        ShowMyToast(4, QStringLiteral("بروزرسانی با موفقیت انجام شد"));
    }
    return warning;
}

void RunFirstLoad(const sync::ServiceContext& services, DataModule& dm, std::function<bool()> sessionCheck) {
    DataModule* module = &dm;
    RunInBackground([services, module, sessionCheck = std::move(sessionCheck)] {
        // The windows stay usable meanwhile: the offline desk may open and sell while this runs.
        if (!sessionCheck || sessionCheck()) {
            QString warning;
            for (MasterTable t : {MasterTable::UsersTbl, MasterTable::PosBank, MasterTable::StuffDetails,
                                  MasterTable::Customers, MasterTable::Stuff}) {
                if (BackgroundStopping()) break;
                const QString w = RunMasterSync(services, *module, int(t), false, nullptr);
                if (!w.isEmpty()) warning = w;
            }
            // The next download's lines replaced it: shown again once all have ended.
            if (!warning.isEmpty()) emit module->syncStatus(warning, warning);
        }
        CloseThreadConnection();
        QMetaObject::invokeMethod(module, [module] { module->finishFirstLoad(); }, Qt::QueuedConnection);
    });
}

}  // namespace

void InstallSyncRoutines(DataModule& dm, const sync::ServiceContext& services) {
    // Told on the upload's thread; the windows hear it on theirs. The module may be gone (a test's).
    QPointer<DataModule> module(&dm);
    SetUploadBacklogListener([module](UploadBacklog b) {
        DataModule* m = module.data();
        if (!m) return;
        QMetaObject::invokeMethod(m, [m, b] { emit m->uploadBacklog(b.pending, b.failed); }, Qt::QueuedConnection);
    });
    DataModuleRoutines r;
    r.masterSync = [services](DataModule& m, int table, bool showMsg, QObject* loaderBtn) {
        RunMasterSync(services, m, table, showMsg, loaderBtn);
    };
    r.syncFactors = [services](DataModule&) { StartFactorUpload(services); };
    r.firstLoad = [services](DataModule& m, std::function<bool()> sessionCheck) {
        RunFirstLoad(services, m, std::move(sessionCheck));
    };
    dm.setRoutines(std::move(r));
}

}  // namespace tolka
