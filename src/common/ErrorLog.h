#pragma once
// The error log: "log.txt" in the program's folder, one Windows-1256 line per failure, read by
// support staff on the shop's computer.
#include <QString>

namespace tolka {

// Folder of log.txt; the store sets the program folder at start. Empty means the current folder.
void SetErrorLogDir(const QString& dir);
QString ErrorLogPath();

// Appends "yyyy/MM/dd  HH:mm:ss => message" (Gregorian date, local clock). Safe from any
// thread; never throws and never reports its own failure (there is nowhere left to report it).
void WriteErrorLog(const QString& message);

}  // namespace tolka
