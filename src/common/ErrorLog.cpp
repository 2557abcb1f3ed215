/*
 * Appends timestamped failure lines to log.txt in a folder set at start. One mutex guards both the
 * folder and the writes. Each call opens the file in append mode, writes one Windows-1256 line,
 * and QFile closes it on leaving scope.
 */
#include "common/ErrorLog.h"

#include "common/CodePage.h"
#include "common/Jalali.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace tolka {
namespace {

struct LogState {
    QMutex mutex;
    QString dir;
};
LogState& State() {
    static LogState state;
    return state;
}

QString PathIn(const QString& dir) {
    static const QString kName = QStringLiteral("log.txt");
    // An empty folder gives the bare name, which resolves against the current folder.
    return dir.isEmpty() ? kName : QDir(dir).filePath(kName);
}

}  // namespace

void SetErrorLogDir(const QString& dir) {
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    s.dir = dir;
}

QString ErrorLogPath() {
    LogState& s = State();
    QMutexLocker lock(&s.mutex);
    return PathIn(s.dir);
}

void WriteErrorLog(const QString& message) {
    try {
        const QDateTime now = QDateTime::currentDateTime();
        // The line and its bytes are built before the lock is taken, so formatting does not hold
        // up other writers.
        const QString line = now.date().toString(QStringLiteral("yyyy/MM/dd")) +
                             QLatin1String("  ") + TimeText(now.time()) + QLatin1String(" => ") +
                             message + QLatin1String("\r\n");
        const QByteArray bytes = ToAnsi(line);

        LogState& s = State();
        QMutexLocker lock(&s.mutex);
        QFile file(PathIn(s.dir));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        file.write(bytes);
    } catch (...) {
        // A failing log must not take down the sale that was being logged.
    }
}

}  // namespace tolka
