/*
 * Turns a name suggested by a page into a plain file name that is still free in the target folder,
 * builds the path of a page printed to PDF from the current time, and supplies the toast texts.
 * PrintedPagePath goes through DownloadFileName, so two prints stamped with the same millisecond
 * still get two files.
 */
#include "webshell/Downloads.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tolka::webshell {

QString DownloadFileName(const QString& dir, const QString& suggested) {
    // The last part of either kind of path only: a name never climbs out of the folder.
    QString name = suggested.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // Characters Windows refuses in names, and control characters 0x00-0x1F, each become "_".
    static const QRegularExpression refused(QStringLiteral("[<>:\"|?*\\x00-\\x1F]"));
    name.replace(refused, QStringLiteral("_"));
    name = name.trimmed();
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' '))) name.chop(1);
    while (name.startsWith(QLatin1Char('.'))) name.remove(0, 1);
    if (name.isEmpty()) name = QStringLiteral("download");
    // A device name matches with or without an extension: "con" and "CON.txt" become "_con" and
    // "_CON.txt".
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch()) name.prepend(QLatin1Char('_'));

    const QDir folder(dir);
    if (!QFileInfo::exists(folder.filePath(name))) return name;
    const QFileInfo info(name);
    // "report.pdf" gives base "report" and suffix ".pdf", so the next candidate is "report
    // (2).pdf". "a.tar.gz" gives "a.tar (2).gz", and "README" gives "README (2)".
    const QString base = info.completeBaseName().isEmpty() ? name : info.completeBaseName();
    const QString suffix = info.completeBaseName().isEmpty() || info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    // Counts up from 2 and stops at the first name no file in the folder has.
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(folder.filePath(candidate))) return candidate;
    }
}

QString PrintedPagePath(const QString& dir) {
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
    return QDir(dir).filePath(DownloadFileName(dir, QStringLiteral("page-%1.pdf").arg(stamp)));
}

QString DownloadSavedText(const QString& fileName) {
    return QStringLiteral("فایل «%1» در پوشه دانلودها ذخیره شد").arg(fileName);
}

QString DownloadFailedText(const QString& fileName) { return QStringLiteral("دریافت فایل «%1» انجام نشد").arg(fileName); }

QString PagePrintFailedText() { return QStringLiteral("چاپ صفحه انجام نشد"); }

}  // namespace tolka::webshell
