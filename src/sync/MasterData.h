#pragma once
// Downloads of the master tables (customers, goods, goods details, card readers, users). Each
// replaces its whole table in one short write transaction once every record is in: the desk
// sees the old rows until then, a download that fails half-way leaves the old table as it was,
// and a service that sends slowly never keeps a sale waiting for the store.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include "sync/ServiceContext.h"

namespace tolka {

enum class MasterTable { Customers, Stuff, StuffDetails, PosBank, UsersTbl };

struct MasterTableInfo {
    const char* routine;     // "syncCustomers" ...
    const char* path;        // under the online service address
    const char* command;
    const char* table;
    bool dropLast;           // the customer and goods lists end with an element that is not a record
    const char* splashText;  // status line of the start-up window
    const char* deskText;    // status bar of the desk
    const char* name;        // what the table holds, in the user's words ("مشتریان" ...)
};
const MasterTableInfo& InfoOf(MasterTable t);

struct DownloadResult {
    bool replaced = false;  // the table now holds the downloaded rows
    bool failed = false;    // nothing changed because of a failure (service or store)
    // Nothing changed because the answer would have emptied a table that has rows, and the
    // service did not state that its list is empty (the summary of a customer or goods list
    // with "recCount" 0; the other lists have no summary, so they never empty a table).
    bool suspicious = false;
    int stored = 0;
    int skipped = 0;
    QString error;          // why it failed, or why it was not applied
};

// The status line shown after a download that was not applied because it was suspicious.
QString SuspiciousDownloadText(MasterTable t);

// The record members stored and their columns, in insert order (after "ID").
QList<QPair<QByteArray, QByteArray>> MasterTableFields(MasterTable t);

// Asks the service and replaces the table when the answer is a record list; a large list is
// read record by record while it arrives, never held whole. Blocking: call on a worker thread.
DownloadResult DownloadMasterTable(const sync::ServiceContext& services, MasterTable t);

// Replaces the table from an answer text (a JSON record list); what the download does once the
// answer is in. Exposed for tests and benchmarks.
DownloadResult ReplaceMasterTable(MasterTable t, const class Answer& answer);
// The same from a list's bytes in one pass, without a tree of the whole list: what a large
// download does with the bytes as they arrive.
DownloadResult ReplaceMasterTableFromBytes(MasterTable t, const QByteArray& utf8);

}  // namespace tolka
