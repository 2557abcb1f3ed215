/*
 * Reads and writes single values of an INI file under the key name/name, and serialises each
 * QSettings use in this process through one mutex. The typed readers work on Config.ini and fall
 * back to the caller's default.
 */
#include "store/ConfigIni.h"

#include "store/Paths.h"

#include <QFileInfo>
#include <QMutex>
#include <QSettings>

namespace tolka {
namespace {
// QSettings objects for one file must not be used from two threads at once.
QMutex g_iniLock;
}

// A missing file yields the empty text without taking the lock. EndPosID, for example, is read
// from section EndPosID, key EndPosID.
QString ReadConfigValue(const QString& path, const QString& name) {
    if (!QFileInfo::exists(path)) return {};
    QMutexLocker l(&g_iniLock);
    QSettings ini(path, QSettings::IniFormat);
    return ini.value(name + QLatin1Char('/') + name).toString();
}

// sync writes the file before the lock is released, so the next read sees the value.
void WriteConfigValue(const QString& path, const QString& name, const QString& value) {
    QMutexLocker l(&g_iniLock);
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(name + QLatin1Char('/') + name, value);
    ini.sync();
}

// Surrounding spaces are ignored; empty or non-numeric text gives def.
int ReadConfigInt(const QString& name, int def) {
    bool ok = false;
    const int v = ReadConfigValue(ConfigIniPath(), name).trimmed().toInt(&ok);
    return ok ? v : def;
}

// "true" and "false" match in any case; "yes" or empty text gives def.
bool ReadConfigBool(const QString& name, bool def) {
    const QString t = ReadConfigValue(ConfigIniPath(), name).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v != 0 : def;
}

}  // namespace tolka
