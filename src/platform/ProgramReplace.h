#pragma once
// Putting a new program file in place of the running one, and starting it once this process has
// ended. Windows cannot replace a running program's file, so there a small script does it after
// the program has exited; elsewhere the file is replaced at once by an atomic rename.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tolka::platform {

// The program file's name in the program folder and in an update archive.
QString ProgramFileName();
// The online mode's module (the web shell and its browser), beside the program and in an update
// archive beside the program file.
QString WebShellModuleFileName();

// "run_update.bat": waits, copies the new file over the running one, starts it, deletes itself.
// Paths are written with backslashes; '%' is doubled so that cmd reads the path as it is.
QStringList UpdateScriptLines(const QString& newProgram, const QString& runningProgram);
// The lines in the ANSI code page, each ended by CR LF; empty when a path holds a letter the code
// page cannot write (the script would copy to another file).
QByteArray UpdateScriptBytes(const QString& newProgram, const QString& runningProgram);

// Puts `newProgram` (and the web shell's module beside it) in place of `runningProgram` and arranges for it to start after this
// process has ended (the caller then ends the program). The running program's file stays as it
// was until the new one is complete; false with the reason when nothing was replaced.
bool InstallNewProgram(const QString& newProgram, const QString& runningProgram, QString* error);

#ifndef Q_OS_WIN
// Copies `source` beside `target` (same folder, so the same file system), flushes it to disk
// with `target`'s permissions, and renames it over `target`: `target` is always either the old
// file or the new one, whole. False with the reason; the old file is then untouched.
bool ReplaceFileAtomically(const QString& source, const QString& target, QString* error);
// The program file and, when the new program's folder holds one, the web shell's module beside
// it, each replaced as ReplaceFileAtomically does (the module first).
bool ReplaceProgramFiles(const QString& newProgram, const QString& runningProgram, QString* error);
// Starts `program` once this process has ended and the single-instance lock `instanceLock`
// (the name given to SingleInstanceLock) is free again.
bool StartWhenThisProcessEnds(const QString& program, const QString& instanceLock, QString* error);
#endif

}  // namespace tolka::platform
