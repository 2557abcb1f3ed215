#include "common/WaitResponsive.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <cmath>
#include <cstdint>

namespace tolka {
namespace {
// A 32-bit millisecond tick, so the difference is taken modulo 2^32 like the platform counter
// and a pause spanning the wrap-around still ends.
std::uint32_t tick() {
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return static_cast<std::uint32_t>(clock.elapsed());
}
}  // namespace

void WaitResponsive(double milliseconds) {
    const std::uint32_t start = tick();
    const double wanted = milliseconds <= 0 ? 0.0 : milliseconds;
    QCoreApplication* app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    for (;;) {
        const std::uint32_t passed = tick() - start;
        if (passed >= wanted && (wanted >= 1.0 || passed > 0)) return;
        if (mainThread) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        } else {
            const double left = wanted - passed;
            QThread::usleep(left >= 2.0 ? 1000 : 200);
        }
    }
}
}  // namespace tolka
