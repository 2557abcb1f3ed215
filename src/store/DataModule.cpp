#include "store/DataModule.h"
#include "common/StoredName.h"

#include "common/Cipher.h"
#include "common/ErrorLog.h"
#include "common/Messages.h"
#include "platform/Platform.h"
#include "store/ConfigIni.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SchemaUpgrade.h"
#include "store/SettingsCache.h"

#include <QDir>

namespace tolka {

namespace {
DataModule* g_dm = nullptr;
}

RunningFlags& Running() {
    static RunningFlags flags;
    return flags;
}

DataModule* DataModuleInstance() { return g_dm; }
void SetDataModuleInstance(DataModule* dm) { g_dm = dm; }

DataModule::DataModule(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DataModule"));
    SetStoredName(this, QStringLiteral("DataModule1"));
}

bool DataModule::DataModuleCreate() {
    AppUpdNo = kAppUpdNo;
    SetAppDir(QDir::currentPath());
    SetErrorLogDir(AppDir());
    QString roaming = platform::RoamingAppDataDir();
    if (roaming.isEmpty()) roaming = QDir::homePath();
    const QString data = QDir(roaming).filePath(QStringLiteral("TolkaVeskData"));
    QDir().mkpath(data);
    SetDataDir(data);

    // The cipher keys are settings of the installation; absent ones keep their shipped values.
    SetCipherKeys(ReadConfigValue(ConfigIniPath(), QStringLiteral("accountCipherKey")).trimmed(),
                  ReadConfigValue(ConfigIniPath(), QStringLiteral("waiterCipherKey")).trimmed());

    // Before anything opens the store: a shop's older store is brought up to date, a newer one
    // or a failed upgrade stops the start with the store as it was.
    const UpgradeOutcome up = UpgradeStore(DatabasePath());
    if (!up.ok) {
        WriteErrorLog(QStringLiteral("Upgrade> ") + DatabasePath() + QStringLiteral(": ") + up.detail);
        ShowMessageBox(up.message, QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
    if (!ConnectAndLoadSettings()) return false;

    Running().StuffSyncRunning = 0;
    Running().CustomerSyncRunning = 0;
    Running().FactorSyncRunning = 0;
    return true;
}

bool DataModule::ConnectAndLoadSettings() {
    try {
        const SettingsValues v = LoadSettingsRow(Db());
        Settings().replace(v);
        tolkaId = v.tolkaId;
        return true;
    } catch (const DbError& e) {
        ShowMessageBox(QStringLiteral("خطا در اتصال به پایگاه داده") + QStringLiteral("\r\r") + e.text(),
                       QStringLiteral("خطا"), false, false, MsgError);
        return false;
    }
}

// The routines are reached through what their subsystems installed; without them (a test of the
// store alone) the names do nothing.
void DataModule::runMasterSync(int table, bool showMsg, QObject* loaderBtn) {
    if (routines_.masterSync) routines_.masterSync(*this, table, showMsg, loaderBtn);
}

void DataModule::syncCustomers(bool showMsg, QObject* loaderBtn) { runMasterSync(0, showMsg, loaderBtn); }
void DataModule::syncStuffs(bool showMsg, QObject* loaderBtn) { runMasterSync(1, showMsg, loaderBtn); }
void DataModule::syncStuffDetails(bool showMsg, QObject* loaderBtn) { runMasterSync(2, showMsg, loaderBtn); }
void DataModule::syncPosBank(bool showMsg, QObject* loaderBtn) { runMasterSync(3, showMsg, loaderBtn); }
void DataModule::syncUsers(bool showMsg, QObject* loaderBtn) { runMasterSync(4, showMsg, loaderBtn); }

void DataModule::syncFactors() {
    if (routines_.syncFactors) routines_.syncFactors(*this);
}

void DataModule::startFirstLoad(std::function<bool()> sessionCheck) {
    if (firstLoadRunning_.exchange(true)) return;
    LoadFirst = true;
    if (routines_.firstLoad) routines_.firstLoad(*this, std::move(sessionCheck));
    else finishFirstLoad();
}

void DataModule::finishFirstLoad() {
    LoadFirst = false;
    firstLoadRunning_ = false;
    emit firstLoadEnded();
    syncFactors();  // runs on in the background
}

}  // namespace tolka
