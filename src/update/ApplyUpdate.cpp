/*
 * Verifies, unpacks and installs a downloaded update archive. UnpackUpdate reads the archive and
 * its ".sig" with size caps and checks the signature before anything is unpacked. It then extracts
 * into a temporary staging folder beside the unpack folder, requires a program file and an update
 * number above the running one, and moves every staged file into the unpack folder. ApplyUpdate
 * passes the new program to the install step; only after that succeeds does it remove the archive,
 * its signature and their folder when empty. Every refusal goes through Refused, which logs the
 * reason.
 */
#include "update/ApplyUpdate.h"

#include "common/ErrorLog.h"
#include "platform/ProgramReplace.h"
#include "store/DataModule.h"
#include "store/Paths.h"
#include "sync/HttpClient.h"
#include "update/UpdateSignature.h"
#include "waiter/WebPackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace tolka::update {

namespace {

const QString kNoArchive = QStringLiteral("فایل بسته بروزرسانی یافت نشد؛ لطفا دوباره دانلود کنید");
const QString kBadSignature = QStringLiteral(
    "امضای بسته بروزرسانی معتبر نیست؛ این بسته از ناشر برنامه نیست یا در راه تغییر کرده است و نصب نشد");
const QString kDamaged = QStringLiteral("بسته بروزرسانی آسیب دیده است و نصب نشد");
const QString kNoProgram = QStringLiteral("فایل برنامه در بسته بروزرسانی وجود ندارد و چیزی نصب نشد");
const QString kNotNewer = QStringLiteral("بسته بروزرسانی از نسخه فعلی برنامه جدیدتر نیست و نصب نشد");
const QString kNotReplaced =
    QStringLiteral("جایگزینی برنامه انجام نشد و نسخه فعلی برنامه بدون تغییر باقی ماند");

// The user sees `message`; the log gets `reason` with an "ApplyUpdate> " prefix.
ApplyOutcome Refused(ApplyStatus status, const QString& message, const QString& reason) {
    WriteErrorLog(QStringLiteral("ApplyUpdate> ") + reason);
    return {status, message, reason};
}

bool ReadCapped(const QString& path, qint64 cap, QByteArray* out) {
    QFile f(path);
    // The size is checked before readAll, so a file over the cap is never read into memory. An
    // empty file passes with `out` empty.
    if (!f.open(QIODevice::ReadOnly) || f.size() > cap) return false;
    *out = f.readAll();
    // A short read counts as failure.
    return out->size() == f.size();
}

bool Inside(const QString& canonicalRoot, const QString& canonicalPath) {
    // The '/' after the root keeps "/a/update-x" from counting as inside "/a/update". An empty
    // path, which canonicalFilePath gives for a missing file, is never inside.
    return !canonicalPath.isEmpty() &&
           (canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/')));
}

// The nearest existing folder on the way to `folder` lies inside `canonicalRoot` (a link already
// in the unpack folder could lead elsewhere).
bool LeadsInside(const QString& canonicalRoot, const QString& folder) {
    QFileInfo f(folder);
    while (!f.exists() && f.absolutePath() != f.absoluteFilePath()) f = QFileInfo(f.absolutePath());
    return Inside(canonicalRoot, f.canonicalFilePath());
}

// Moves every unpacked file from `staging` into `dir`, replacing files of the same names; every
// destination is checked before the first file moves.
bool MoveInto(const QString& staging, const QString& dir, QString* why) {
    // The folder is made first because canonicalFilePath is empty for a path that does not exist.
    if (!QDir().mkpath(dir)) {
        *why = QStringLiteral("cannot create ") + dir;
        return false;
    }
    const QString root = QFileInfo(dir).canonicalFilePath();
    QList<QPair<QString, QString>> moves;
    // Hidden files and files in subfolders are included, so each unpacked file is placed.
    QDirIterator it(staging, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // For example, "/p/update-staging-ab12/lib/x.so" maps to "/p/update/lib/x.so".
        const QString to = dir + QLatin1Char('/') + QDir(staging).relativeFilePath(from);
        // A destination that is an existing folder, or whose parent resolves outside the root,
        // refuses the whole move before any file is touched.
        if (!LeadsInside(root, QFileInfo(to).absolutePath()) || QFileInfo(to).isDir()) {
            *why = QStringLiteral("cannot place ") + to;
            return false;
        }
        moves.append({from, to});
    }
    for (const auto& [from, to] : moves) {
        // QFile::rename does not overwrite an existing file, so the old one is removed first.
        QFile::remove(to);
        if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::rename(from, to)) {
            *why = QStringLiteral("cannot move into ") + to;
            return false;
        }
    }
    return true;
}

}  // namespace

UpdateFiles DefaultUpdateFiles(const QString& runningProgram) {
    // An empty AppDir falls back to the current directory.
    const QString appDir = QDir(AppDir().isEmpty() ? QDir::currentPath() : AppDir()).absolutePath();
    const QString exeDir = QFileInfo(runningProgram).absolutePath();
    // The archive sits under AppDir, while the unpack folder sits beside the running executable;
    // the two folders can differ.
    return {appDir + QStringLiteral("/update/TolkaVesk.zip"), exeDir + QStringLiteral("/update"), runningProgram, kAppUpdNo};
}

QString ArchiveUrl(const ServiceAddresses& addresses) {
    return addresses.downloadServer + QStringLiteral("/updateacc/TolkaVesk.zip");
}

QString SignaturePath(const QString& archive) { return archive + QStringLiteral(".sig"); }

ApplyOutcome UnpackUpdate(const UpdateFiles& files, const QByteArray& publicKey, QString* newProgram) {
    QByteArray archive;
    // An empty archive is treated the same as a missing one.
    if (!ReadCapped(files.archive, tolka::kMaxArchiveBytes, &archive) || archive.isEmpty())
        return Refused(ApplyStatus::NoArchive, kNoArchive, QStringLiteral("cannot read ") + files.archive);
    QByteArray signature;
    // Nothing of the archive is read as an archive before its signature holds.
    if (!ReadCapped(SignaturePath(files.archive), 4096, &signature) || !VerifySignature(archive, signature, publicKey)) {
        // Of no use to anyone: the next download starts clean.
        QFile::remove(files.archive);
        QFile::remove(SignaturePath(files.archive));
        return Refused(ApplyStatus::BadSignature, kBadSignature, QStringLiteral("the archive's signature does not verify"));
    }

    const QString dir = QDir::cleanPath(files.unpackDir);
    // The staging folder is created beside the unpack folder. QTemporaryDir removes it when it
    // goes out of scope, so staging is cleared on every return.
    QTemporaryDir staging(dir + QStringLiteral("-staging-XXXXXX"));
    if (!staging.isValid()) return Refused(ApplyStatus::NotReplaced, kNotReplaced, staging.errorString());
    QString why;
    if (!waiter::ExtractZipArchive(archive, staging.path(), &why)) return Refused(ApplyStatus::Damaged, kDamaged, why);
    const QFileInfo program(staging.path() + QLatin1Char('/') + platform::ProgramFileName());
    // The program file must be a regular, non-empty file, not a link.
    if (!program.isFile() || program.isSymLink() || program.size() == 0)
        return Refused(ApplyStatus::NoProgram, kNoProgram, QStringLiteral("no program file in the archive"));
    {
        const QString numberPath = staging.path() + QLatin1Char('/') + QLatin1String(kUpdateNumberEntry);
        QByteArray text;
        bool ok = false;
        // An unreadable entry, or one over 32 bytes, leaves ok false. "42\n" trims to 42: with
        // running number 41 it passes, with 42 it is refused.
        const int number = ReadCapped(numberPath, 32, &text) ? text.trimmed().toInt(&ok) : 0;
        if (!ok || number <= files.runningUpdNo)
            return Refused(ApplyStatus::NotNewer, kNotNewer,
                           QStringLiteral("the archive's update number '%1' is not above the running %2")
                               .arg(QString::fromUtf8(text.trimmed().left(32)))
                               .arg(files.runningUpdNo));
        // Removed here so that MoveInto does not carry it into the unpack folder.
        QFile::remove(numberPath);  // a statement about the archive, not a file to install
    }
    if (!MoveInto(staging.path(), dir, &why)) return Refused(ApplyStatus::NotReplaced, kNotReplaced, why);
    if (newProgram) *newProgram = dir + QLatin1Char('/') + platform::ProgramFileName();
    return {ApplyStatus::Replaced, {}, {}};
}

ApplyOutcome ApplyUpdate(const UpdateFiles& files, const QByteArray& publicKey, const InstallStep& install) {
    QString newProgram;
    ApplyOutcome o = UnpackUpdate(files, publicKey, &newProgram);
    if (!o.ok()) return o;
    QString why;
    // A missing install step is a refusal, just as a failed one is.
    if (!install || !install(newProgram, files.runningProgram, &why))
        return Refused(ApplyStatus::NotReplaced, kNotReplaced, why);
    QFile::remove(files.archive);
    QFile::remove(SignaturePath(files.archive));
    // QDir::rmdir only removes an empty folder.
    QDir().rmdir(QFileInfo(files.archive).absolutePath());  // only when nothing else is in it
#ifndef Q_OS_WIN
    // The new file is already in place; on Windows the script still copies it from here.
    QDir(files.unpackDir).removeRecursively();
#endif
    // Returns UnpackUpdate's Replaced outcome unchanged.
    return o;
}

}  // namespace tolka::update
