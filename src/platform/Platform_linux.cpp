#include "platform/Platform.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace tolka::platform {

struct SingleInstanceLock::Impl {
    int fd = -1;
};

SingleInstanceLock::SingleInstanceLock() : d(std::make_unique<Impl>()) {}

SingleInstanceLock::~SingleInstanceLock() {
    // Kept for the whole run on purpose: the process end releases it.
    if (d->fd >= 0) ::close(d->fd);
}

bool SingleInstanceLock::tryAcquire(const QString& name) {
    if (d->fd >= 0) return true;
    // The runtime folder is per user session; fall back to a per-user name in the temp folder.
    QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    QString file;
    if (!dir.isEmpty() && QDir(dir).exists())
        file = dir + QLatin1Char('/') + name + QStringLiteral(".lock");
    else
        file = QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') +
               QString::number(::getuid()) + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(file);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // flock is dropped by the kernel when the holder dies: an abandoned lock counts as free.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    d->fd = fd;
    return true;
}

bool SingleInstanceLock::held() const { return d->fd >= 0; }

QString ComputerName() {
    char buf[256] = {};
    if (::gethostname(buf, sizeof buf - 1) != 0) return {};
    return QString::fromLocal8Bit(buf);
}

QString RoamingAppDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool ActivatePersianKeyboard() { return false; }

void Beep() {
    std::fputc('\a', stderr);
    std::fflush(stderr);
}

}  // namespace tolka::platform
