/*
 * Replaces the program and its module by copying each new file to a hidden temporary file beside
 * the target, then renaming it over the target. ReplaceFileAtomically copies the data, keeps the
 * target's permission bits, syncs, and renames; on any failure it removes the temporary file.
 * ReplaceProgramFiles replaces the module before the program. InstallNewProgram then asks for the
 * program to start again once this process ends.
 */
#include "platform/ProgramReplace.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolka::platform {

namespace {
QString SystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Loops because write may accept fewer bytes than asked. EINTR retries the same chunk, while any
// other error or a zero-byte write returns false and leaves errno for SystemError.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

bool ReplaceFileAtomically(const QString& source, const QString& target, QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return fail(source + QStringLiteral(": ") + in.errorString());
    struct stat old {};
    const QByteArray targetName = QFile::encodeName(target);
    // Masking with 07777 keeps only the permission bits. When stat fails, for example because the
    // target does not exist yet, the copy gets 0755.
    const mode_t mode = ::stat(targetName.constData(), &old) == 0 ? (old.st_mode & 07777) : 0755;

    const QFileInfo t(target);
    // The temporary file sits in the target's own folder, so the rename stays on one file system.
    // mkostemp rewrites the six X in place, which is why temp must be a mutable byte array.
    QByteArray temp = QFile::encodeName(t.absolutePath() + QStringLiteral("/.") + t.fileName() + QStringLiteral(".new-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return fail(t.absolutePath() + QStringLiteral(": ") + SystemError());
    bool ok = true;
    QString why;
    char buf[1 << 16];
    for (;;) {
        const qint64 n = in.read(buf, sizeof buf);
        if (n < 0) {
            ok = false;
            why = source + QStringLiteral(": ") + in.errorString();
            break;
        }
        if (n == 0) break;
        if (!WriteAll(fd, buf, static_cast<size_t>(n))) {
            ok = false;
            why = SystemError();
            break;
        }
    }
    // Mode and sync come before the rename, so the file appearing under the target's name already
    // has its permissions and its data on disk.
    if (ok && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
        ok = false;
        why = SystemError();
    }
    // close is checked because a delayed write error may only show up here. An earlier failure's
    // reason is not overwritten.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = SystemError();
    }
    // Only a complete copy is renamed over the old file; rename replaces it in one step.
    if (ok && ::rename(temp.constData(), targetName.constData()) != 0) {
        ok = false;
        why = SystemError();
    }
    // After any failure the target is left as it was and only the temporary file is removed.
    if (!ok) {
        ::unlink(temp.constData());
        return fail(why);
    }
    // The rename itself reaches the disk with its folder.
    const int dir = ::open(QFile::encodeName(t.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder cannot be opened, the call still succeeds, because the file has already been
    // replaced.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool ReplaceProgramFiles(const QString& newProgram, const QString& runningProgram, QString* error) {
    // The module first: whichever program starts next finds a module of the archive's build
    // beside it, or, when this fails, the old program still with its own.
    const QString newModule = QFileInfo(newProgram).absolutePath() + QLatin1Char('/') + WebShellModuleFileName();
    const QString module = QFileInfo(runningProgram).absolutePath() + QLatin1Char('/') + WebShellModuleFileName();
    // A new build with no module beside it leaves the current module in place.
    if (QFileInfo(newModule).isFile() && !ReplaceFileAtomically(newModule, module, error)) return false;
    return ReplaceFileAtomically(newProgram, runningProgram, error);
}

bool InstallNewProgram(const QString& newProgram, const QString& runningProgram, QString* error) {
    if (!ReplaceProgramFiles(newProgram, runningProgram, error)) return false;
    return StartWhenThisProcessEnds(runningProgram, QStringLiteral("TolkaVeskSoft"), error);
}

}  // namespace tolka::platform
