#pragma once
// The start-up window's version check: what the update-information service says, and what
// the window does with it.
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "sync/ServiceContext.h"

namespace tolka {

struct UpdateInfo {
    int n = -1;                  // -1: no usable answer; 0: current; > 0: number of new updates
    bool updForce = false;       // the update is mandatory
    bool disableOnline = false;  // the online mode stays closed for this run
    QStringList notes;           // release notes, one line each
};

// The answer object's text (the array brackets already removed).
UpdateInfo LoadUpdJson(const QString& text);

// "/api?cmd=getAppSett&appId=3&updNo=<n>&tolkaId=<id>" under the update-information service.
QString VersionCheckUrl(const ServiceAddresses& addresses, int appUpdNo, qint64 tolkaId);
// Blocking: asks the service; the answer with its first and last character removed, as the
// service wraps its object in an array. Empty on any failure.
QString FetchVersionAnswer(const sync::ServiceContext& services, int appUpdNo, qint64 tolkaId);

enum class StatusColour { Navy, Red, Green, Orange };

struct VersionOutcome {
    QString status;
    StatusColour colour = StatusColour::Navy;
    bool enableOnline = false;
    bool enableOffline = false;
    bool enableSettings = false;
    bool showRefresh = false;
    bool offerDownload = false;  // notes box, bouncing download button
    int storeMfu = -1;           // -1: leave it; 0 or 1: write it
    bool lockModes = false;      // every mode closes until the update is installed
};

// What the window shows and allows after a check, given the pending-update mark `mfu`. A
// mandatory update locks the terminal only when it can update itself (`selfUpdate`); until
// then the desk stays open for selling offline and the status says so.
VersionOutcome DecideVersionOutcome(const UpdateInfo& info, int mfu, bool selfUpdate = false);

int ReadMfu(const QSqlDatabase& db);
void StoreMfu(const QSqlDatabase& db, int mfu);

}  // namespace tolka
