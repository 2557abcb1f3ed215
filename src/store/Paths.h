#pragma once
#include <QString>

namespace tolka {

// The working folder at start: Config.ini, log.txt, Reports and the update folder live here.
QString AppDir();
// Per-user files: the waiter web root, pictures, the web shell's profile.
QString DataDir();
// The folder of the executable: Tolka.db lives here, wherever the program was started from.
QString ExeDir();
QString DatabasePath();
QString ConfigIniPath();

void SetAppDir(const QString& dir);
void SetDataDir(const QString& dir);
// Tests and tools point the store at another file.
void SetDatabasePath(const QString& path);
// Moves on at every SetDatabasePath: a thread that outlives a test's store opens the next one.
quint64 DatabasePathGeneration();

}  // namespace tolka
