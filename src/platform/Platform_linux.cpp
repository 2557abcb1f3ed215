#include "platform/Platform.h"
#include "platform/ProgramReplace.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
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

namespace {
// The runtime folder is per user session; fall back to a per-user name in the temp folder.
QString LockFile(const QString& name) {
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (!dir.isEmpty() && QDir(dir).exists()) return dir + QLatin1Char('/') + name + QStringLiteral(".lock");
    return QDir::tempPath() + QLatin1Char('/') + name + QLatin1Char('-') + QString::number(::getuid()) +
           QStringLiteral(".lock");
}
}  // namespace

bool SingleInstanceLock::tryAcquire(const QString& name) {
    if (d->fd >= 0) return true;
    const QByteArray path = QFile::encodeName(LockFile(name));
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

bool StartWhenThisProcessEnds(const QString& program, const QString& instanceLock, QString* error) {
    // Everything the child needs is prepared here: after fork only async-signal-safe calls.
    const QByteArray exe = QFile::encodeName(program);
    const QByteArray lock = QFile::encodeName(LockFile(instanceLock));
    char* const argv[] = {const_cast<char*>(exe.constData()), nullptr};
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) ::_exit(0);  // the grandchild belongs to no one, so nobody waits on it
        // Keep only the read end (as 3): an inherited copy of the instance lock would hold it.
        ::dup2(ends[0], 3);
        ::close_range(4, ~0U, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            if (null > 3) ::close(null);
        }
        sigset_t none;
        ::sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // The write end closes when this process has ended, whichever way it ends.
        char b;
        while (::read(3, &b, 1) < 0 && errno == EINTR) {
        }
        ::close(3);
        // The lock goes with the process; wait (bounded) until the kernel has let it go.
        for (int i = 0; i < 600; ++i) {
            const int fd = ::open(lock.constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0) break;
            const int held = ::flock(fd, LOCK_EX | LOCK_NB);
            ::close(fd);
            if (held == 0) break;
            const timespec pause{0, 50 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ::close(ends[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // ends[1] stays open on purpose until this process ends (close-on-exec keeps it from others).
    return true;
}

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
