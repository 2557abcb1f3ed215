/*
 * TempDb copies the template database into a new temporary folder and points the process's store,
 * app, error-log and data paths at it; its destructor closes this thread's connection and clears
 * the store path. Each RecordingSink callback appends one record under the mutex, and messages()
 * returns a copy taken under the same lock.
 */
#include "support/TempDb.h"

#include "common/ErrorLog.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QFile>
#include <stdexcept>

namespace tolka::test {

TempDb::TempDb() {
    if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
    path_ = dir_.path() + QStringLiteral("/Tolka.db");
    if (!QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path_))
        throw std::runtime_error("cannot copy the template database");
    // QFile::copy keeps the template's permissions, so a read-only template would otherwise give a
    // read-only store.
    QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
    CloseThreadConnection();
    SetDatabasePath(path_);
    SetAppDir(dir_.path());
    SetErrorLogDir(dir_.path());
    SetDataDir(dir_.path() + QStringLiteral("/data"));
}

TempDb::~TempDb() {
    CloseThreadConnection();
    SetDatabasePath(QString());
}

// Every question gets the test's chosen answer; both flags are ignored.
bool RecordingSink::messageBox(const QString& text, const QString& caption, bool, bool, int kind) {
    QMutexLocker l(&lock_);
    messages_.append({text, caption, kind, false});
    return answer;
}

int RecordingSink::standardMessage(int kind, const QString& text) {
    QMutexLocker l(&lock_);
    messages_.append({text, QString(), kind, false});
    return MrOk;
}

void RecordingSink::toast(quint8, const QString& text) {
    QMutexLocker l(&lock_);
    messages_.append({text, QString(), 0, true});
}

QList<RecordedMessage> RecordingSink::messages() const {
    QMutexLocker l(&lock_);
    return messages_;
}

}  // namespace tolka::test
