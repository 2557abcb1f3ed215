// The data module's background routines: downloads of the master tables and the upload.
#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "sync/Background.h"
#include "sync/FactorUpload.h"
#include "sync/MasterData.h"
#include "sync/Requests.h"

namespace tolka {

void TDataModule1::runMasterSync(int table, bool showMsg, QObject* loaderBtn) {
    const auto t = static_cast<MasterTable>(table);
    const MasterTableInfo& info = InfoOf(t);
    std::atomic<int>* guard = t == MasterTable::Customers ? &Running().CustomerSyncRunning
                              : t == MasterTable::Stuff   ? &Running().StuffSyncRunning
                                                          : nullptr;
    // A second press while one runs does nothing.
    if (guard && guard->exchange(1) == 1) return;

    emit syncStatus(QString::fromUtf8(info.splashText), QString::fromUtf8(info.deskText));
    if (loaderBtn) loaderBtn->setProperty("enabled", false);

    DownloadResult r;
    RunBlocking([&r, t] { r = DownloadMasterTable(t); }, 50);

    if (guard) *guard = 0;
    if (t == MasterTable::Stuff) LoadFirst = false;
    if (loaderBtn) loaderBtn->setProperty("enabled", true);
    emit syncStatus(QString(), QString());
    if (r.replaced) emit tableReloaded(QLatin1String(info.table));
    if (r.failed) {
        // The service was unreachable or refused, or the store failed: the table is as it was.
        if (showMsg) ShowMyToast(4, QStringLiteral("بروزرسانی با خطا مواجه شد"));
        WriteErrorLog(QLatin1String(info.routine) + QStringLiteral("> ") + r.error);
    } else if (showMsg) {
        ShowMyToast(4, QStringLiteral("بروزرسانی با موفقیت انجام شد"));
    }
}

void TDataModule1::syncCustomers(bool showMsg, QObject* loaderBtn) {
    runMasterSync(int(MasterTable::Customers), showMsg, loaderBtn);
}
void TDataModule1::syncStuffs(bool showMsg, QObject* loaderBtn) {
    runMasterSync(int(MasterTable::Stuff), showMsg, loaderBtn);
}
void TDataModule1::syncStuffDetails(bool showMsg, QObject* loaderBtn) {
    runMasterSync(int(MasterTable::StuffDetails), showMsg, loaderBtn);
}
void TDataModule1::syncPosBank(bool showMsg, QObject* loaderBtn) {
    runMasterSync(int(MasterTable::PosBank), showMsg, loaderBtn);
}
void TDataModule1::syncUsers(bool showMsg, QObject* loaderBtn) {
    runMasterSync(int(MasterTable::UsersTbl), showMsg, loaderBtn);
}

void TDataModule1::syncFactors() {
    if (!watchingUploads_) {
        watchingUploads_ = true;
        // Told on the upload's thread; the windows hear it on theirs.
        SetUploadBacklogListener([this](UploadBacklog b) {
            QMetaObject::invokeMethod(this, [this, b] { emit uploadBacklog(b.pending, b.failed); }, Qt::QueuedConnection);
        });
    }
    StartFactorUpload();
}

void TDataModule1::startFirstLoad(std::function<bool()> sessionCheck) {
    if (firstLoadRunning_.exchange(true)) return;
    LoadFirst = true;
    RunInBackground([this, sessionCheck = std::move(sessionCheck)] {
        // The windows stay usable meanwhile: the offline desk may open and sell while this runs.
        if (!sessionCheck || sessionCheck()) {
            for (MasterTable t : {MasterTable::UsersTbl, MasterTable::PosBank, MasterTable::StuffDetails,
                                  MasterTable::Customers, MasterTable::Stuff}) {
                if (BackgroundStopping()) break;
                runMasterSync(int(t), false, nullptr);
            }
        }
        CloseThreadConnection();
        QMetaObject::invokeMethod(
            this,
            [this] {
                LoadFirst = false;
                firstLoadRunning_ = false;
                emit firstLoadEnded();
                syncFactors();  // runs on in the background
            },
            Qt::QueuedConnection);
    });
}

}  // namespace tolka
