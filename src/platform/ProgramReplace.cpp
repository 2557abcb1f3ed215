/*
 * Gives the program's and the web shell module's file names for each platform and builds the
 * Windows update script, first as lines and then as code-page bytes that must read back unchanged.
 */
#include "platform/ProgramReplace.h"

#include "common/CodePage.h"

namespace tolka::platform {

namespace {
// cmd expands %...% even inside quotes; a doubled '%' is one literal '%'.
QString ScriptPath(QString path) {
    // cmd paths use backslashes; for example, C:/a%b.exe becomes "C:\a%%b.exe", quoted.
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    path.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QLatin1Char('"') + path + QLatin1Char('"');
}
}  // namespace

QString WebShellModuleFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("tolka_webshell.dll");
#else
    return QStringLiteral("libtolka_webshell.so");
#endif
}

QString ProgramFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("TolkaVesk.exe");
#else
    return QStringLiteral("TolkaVesk");
#endif
}

QStringList UpdateScriptLines(const QString& newProgram, const QString& runningProgram) {
    // The script pauses two seconds before copying, then starts the replaced program and deletes
    // itself through %~f0, its own full path.
    return {QStringLiteral("@echo off"), QStringLiteral("timeout /t 2 /nobreak > nul"),
            QStringLiteral("copy /y ") + ScriptPath(newProgram) + QLatin1Char(' ') + ScriptPath(runningProgram),
            QStringLiteral("start \"\" ") + ScriptPath(runningProgram), QStringLiteral("del \"%~f0\"")};
}

QByteArray UpdateScriptBytes(const QString& newProgram, const QString& runningProgram) {
    // Every line ends with CR LF, the last one included.
    const QString text = UpdateScriptLines(newProgram, runningProgram).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QByteArray bytes = ToAnsi(text);
    // Quotes would end a path early; a letter the code page lacks names another file.
    if (newProgram.contains(QLatin1Char('"')) || runningProgram.contains(QLatin1Char('"')) || FromAnsi(bytes) != text)
        return {};
    return bytes;
}

}  // namespace tolka::platform
