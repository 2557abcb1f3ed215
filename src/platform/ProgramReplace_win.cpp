/*
 * Installs an update by writing a batch script beside the running program and launching it hidden.
 * The script bytes come from UpdateScriptBytes. An empty result is treated as paths the code page
 * cannot hold, so the 8.3 short paths are tried once before giving up.
 */
#include "platform/ProgramReplace.h"

#include <QFileInfo>
#include <QSaveFile>

#include <windows.h>
#include <shellapi.h>

namespace tolka::platform {

namespace {
// The 8.3 form of an existing path: plain ASCII, which every code page can write.
QString ShortPath(const QString& path) {
    const std::wstring wide = path.toStdWString();
    wchar_t buf[MAX_PATH * 2] = {};
    // On success the returned length excludes the terminator; when buf is too small, the needed
    // size is returned instead. Only 0 < n < buffer size is used, and anything else yields an
    // empty string.
    const DWORD n = ::GetShortPathNameW(wide.c_str(), buf, DWORD(std::size(buf)));
    return (n > 0 && n < std::size(buf)) ? QString::fromWCharArray(buf, int(n)) : QString();
}
}  // namespace

bool InstallNewProgram(const QString& newProgram, const QString& runningProgram, QString* error) {
    QByteArray script = UpdateScriptBytes(newProgram, runningProgram);
    if (script.isEmpty()) script = UpdateScriptBytes(ShortPath(newProgram), ShortPath(runningProgram));
    if (script.isEmpty()) {
        if (error) *error = QStringLiteral("the program folder's name cannot be written in the system code page");
        return false;
    }
    const QString scriptPath = QFileInfo(runningProgram).absolutePath() + QStringLiteral("/run_update.bat");
    QSaveFile out(scriptPath);
    // QSaveFile writes to a temporary file and replaces run_update.bat only on commit, so a short
    // write leaves any earlier script whole.
    if (!out.open(QIODevice::WriteOnly) || out.write(script) != script.size() || !out.commit()) {
        if (error) *error = out.errorString();
        return false;
    }
    // Backslashes give the shell a native path.
    const std::wstring file = QString(scriptPath).replace(QLatin1Char('/'), QLatin1Char('\\')).toStdWString();
    // ShellExecuteW signals success with a value above 32. A value of 32 or less is an error code,
    // which is put into the message.
    const auto rc = reinterpret_cast<INT_PTR>(::ShellExecuteW(nullptr, L"open", file.c_str(), nullptr, nullptr, SW_HIDE));
    if (rc <= 32) {
        if (error) *error = QStringLiteral("the update script could not be started (%1)").arg(qint64(rc));
        return false;
    }
    return true;
}

}  // namespace tolka::platform
