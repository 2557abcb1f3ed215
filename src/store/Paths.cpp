/*
 * Holds the program's folders and store path behind one mutex, each with a fallback when unset.
 * The app folder defaults to the working directory, the store to Tolka.db beside the executable,
 * and the data folder stays empty. Setting the store path raises a generation that Db() compares
 * to reopen each thread's connection.
 */
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <atomic>

namespace tolka {
namespace {
QMutex g_lock;
QString g_appDir;
QString g_dataDir;
QString g_dbPath;
std::atomic<quint64> g_dbPathGeneration{0};

QString withSlash(const QString& dir) {
    return dir.endsWith(QLatin1Char('/')) ? dir : dir + QLatin1Char('/');
}
}  // namespace

QString AppDir() {
    QMutexLocker l(&g_lock);
    return g_appDir.isEmpty() ? withSlash(QDir::currentPath()) : g_appDir;
}

QString DataDir() {
    QMutexLocker l(&g_lock);
    return g_dataDir;
}

QString ExeDir() {
    if (QCoreApplication::instance()) return withSlash(QCoreApplication::applicationDirPath());
    return withSlash(QDir::currentPath());
}

// The fallback is built after the lock is released and is not stored.
QString DatabasePath() {
    {
        QMutexLocker l(&g_lock);
        if (!g_dbPath.isEmpty()) return g_dbPath;
    }
    return ExeDir() + QStringLiteral("Tolka.db");
}

QString ConfigIniPath() { return AppDir() + QStringLiteral("Config.ini"); }

void SetAppDir(const QString& dir) {
    QMutexLocker l(&g_lock);
    g_appDir = withSlash(QDir(dir).absolutePath());
}

void SetDataDir(const QString& dir) {
    QMutexLocker l(&g_lock);
    g_dataDir = withSlash(QDir(dir).absolutePath());
}

// Stored as given, unlike the folders, and the generation rises even when the path is the same.
void SetDatabasePath(const QString& path) {
    QMutexLocker l(&g_lock);
    g_dbPath = path;
    ++g_dbPathGeneration;
}

quint64 DatabasePathGeneration() { return g_dbPathGeneration.load(std::memory_order_acquire); }

}  // namespace tolka
