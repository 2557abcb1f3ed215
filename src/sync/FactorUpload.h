#pragma once
// The upload of saved factors to the online service as accounting documents. Factors wait in
// the local store with their upload state; each run sends the pending ones, newest first, and
// records the outcome per factor.
#include <QSqlQuery>
#include <QString>
#include <functional>

#include "sync/ServiceContext.h"

namespace tolka {

struct UploadRunResult {
    int selected = 0;
    int accepted = 0;
    int deleted = 0;
    int failed = 0;
    int skipped = 0;  // no lines: left pending
    int unanswered = 0;  // no answer came: left pending, not counted as a try
};

// The query text ("api=saveDoc&...") of the factor in the current row of `factor`.
QString BuildDocumentQuery(const QSqlQuery& factor);
// The JSON body: the items list and, when anything was paid, the payments list.
// Throws DbError when a line cannot be read. Empty when the factor has no lines.
QByteArray BuildDocumentBody(const QSqlDatabase& db, const QSqlQuery& factor);
// Shortest decimal text of a real, "." as separator.
QString ShortestReal(double v);

// Tries (answers of the service refusing a factor) after which it is no longer sent by itself.
inline constexpr int kMaxUploadTries = 15;

// Factors not yet accepted by the service: still sent by each run, and given up after
// kMaxUploadTries refusals until the cashier sends them again.
struct UploadBacklog {
    int pending = 0;
    int failed = 0;
    bool operator==(const UploadBacklog&) const = default;
};
UploadBacklog CountUploadBacklog(const QSqlDatabase& db);
// The condition (on table Factor) of each kind, for lists that filter by it.
QString PendingUploadCondition();
QString FailedUploadCondition();
// Gives given-up factors their tries back (`factorId` 0: all of them); returns how many.
int ResetUploadTries(const QSqlDatabase& db, qint64 factorId = 0);
// The status bar's text of the backlog ("" when there is none).
QString UploadBacklogText(UploadBacklog b);
// The cashier's "send again": with given-up factors, asks first and gives them their tries back.
// True when an upload should run now. A store failure is shown and logged (false).
bool ResendFailedUploads();

// One run on the calling (worker) thread.
UploadRunResult RunFactorUpload(const sync::ServiceContext& services);

// Starts a run on a worker thread and returns at once. A call during a run asks for one more
// run when it ends, so a factor saved meanwhile does not wait for the next save. The store has
// one upload worker at a time, whoever asks: the running worker keeps the services it started
// with.
void StartFactorUpload(const sync::ServiceContext& services);
// Told the backlog after every run, on the upload's thread (the data module forwards it to the
// windows). Set once at start.
void SetUploadBacklogListener(std::function<void(UploadBacklog)> listener);
// For tests and shutdown: waits until no run is under way or asked for (false on time-out).
bool WaitFactorUploadIdle(int timeoutMs);

}  // namespace tolka
