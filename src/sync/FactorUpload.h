#pragma once
// The upload of saved factors to the online service as accounting documents. Factors wait in
// the local store with their upload state; each run sends the pending ones, newest first, and
// records the outcome per factor.
#include <QSqlQuery>
#include <QString>

namespace tolka {

struct UploadRunResult {
    int selected = 0;
    int accepted = 0;
    int deleted = 0;
    int failed = 0;
    int skipped = 0;  // no lines: left pending
};

// The query text ("api=saveDoc&...") of the factor in the current row of `factor`.
QString BuildDocumentQuery(const QSqlQuery& factor);
// The JSON body: the items list and, when anything was paid, the payments list.
// Throws DbError when a line cannot be read. Empty when the factor has no lines.
QByteArray BuildDocumentBody(const QSqlDatabase& db, const QSqlQuery& factor);
// Shortest decimal text of a real, "." as separator.
QString ShortestReal(double v);

// One run on the calling (worker) thread.
UploadRunResult RunFactorUpload();

// Starts a run on a worker thread and returns at once. A call during a run asks for one more
// run when it ends, so a factor saved meanwhile does not wait for the next save.
void StartFactorUpload();
// For tests and shutdown: waits until no run is under way or asked for (false on time-out).
bool WaitFactorUploadIdle(int timeoutMs);

}  // namespace tolka
