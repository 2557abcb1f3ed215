#include "common/WaitResponsive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>

namespace tolka {

void WaitResponsive(double milliseconds) {
    // A monotonic nanosecond clock: no wrap-around to handle, and a request below one
    // millisecond still waits a short, non-zero time.
    QElapsedTimer clock;
    clock.start();
    const qint64 wantedNs = milliseconds > 0 ? static_cast<qint64>(milliseconds * 1e6) : 0;
    QCoreApplication* app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    for (;;) {
        const qint64 passed = clock.nsecsElapsed();
        if (passed > 0 && passed >= wantedNs) return;
        if (mainThread) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 leftUs = (wantedNs - clock.nsecsElapsed()) / 1000;
        if (leftUs > 0) QThread::usleep(static_cast<unsigned long>(mainThread ? std::min<qint64>(leftUs, 1000) : leftUs));
    }
}

}  // namespace tolka
