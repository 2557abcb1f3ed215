/*
 * Keeps a process-wide TFormServer pointer that SetFormServer sets and FormServer returns.
 * FormCreate brings the stored update number up to kAppUpdNo: the Settings row is rewritten in a
 * write transaction, and the in-memory settings are changed only after the commit succeeds.
 */
#include "waiter/FormServer.h"

#include "common/ErrorLog.h"
#include "store/DataModule.h"
#include "store/Database.h"
#include "store/SettingsCache.h"

namespace tolka {

namespace {
// Null until SetFormServer is called.
TFormServer* g_fs = nullptr;
}

TFormServer* FormServer() { return g_fs; }
void SetFormServer(TFormServer* fs) { g_fs = fs; }

TFormServer::TFormServer(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("FormServer"));
}

bool TFormServer::FormCreate() {
    const SettingsValues s = Settings().snapshot();
    if (s.UpdNo != kAppUpdNo) {
        try {
            WriteTransaction tx;
            Exec(tx.db(), QStringLiteral("update Settings set updNo=:updNo"), {{"updNo", kAppUpdNo}});
            tx.commit();
            // Reached only after a successful commit. If the write throws, the cached UpdNo stays
            // old, the error is logged and FormCreate returns false.
            Settings().update([](SettingsValues& v) { v.UpdNo = kAppUpdNo; });
        } catch (const DbError& e) {
            WriteErrorLog(QStringLiteral("FormServer> ") + e.text());
            return false;
        }
    }
    return true;
}

}  // namespace tolka
