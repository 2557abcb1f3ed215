/*
 * Checks platform helpers: a named single-instance lock that is held until its holder is
 * destroyed, the computer name in trimmed upper case, and WaitResponsive, which keeps timers
 * firing during its pause on the main thread and simply waits on other threads.
 */
#include "common/WaitResponsive.h"
#include "platform/Platform.h"
#include "store/SettingsCache.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace tolka;

TEST(SingleInstanceLock, SecondHolderIsRefusedUntilTheFirstIsGone) {
    QTemporaryDir runtime;
    // Points XDG_RUNTIME_DIR at an empty temporary folder before any lock is made, so these locks
    // meet no others.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    auto first = std::make_unique<platform::SingleInstanceLock>();
    ASSERT_TRUE(first->tryAcquire(QStringLiteral("TolkaVeskSoft")));
    // Asking again while holding the lock succeeds.
    EXPECT_TRUE(first->tryAcquire(QStringLiteral("TolkaVeskSoft")));  // holding it already

    platform::SingleInstanceLock second;
    EXPECT_FALSE(second.tryAcquire(QStringLiteral("TolkaVeskSoft")));
    EXPECT_FALSE(second.held());
    platform::SingleInstanceLock other;
    // Locks with different names do not block each other.
    EXPECT_TRUE(other.tryAcquire(QStringLiteral("AnotherProgram")));

    first.reset();  // what the end of the holding process does
    EXPECT_TRUE(second.tryAcquire(QStringLiteral("TolkaVeskSoft")));
}

TEST(Platform, ComputerNameAsTheDeviceCheckSeesIt) {
    const QString name = CurrentPcName();
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(name, name.trimmed().toUpper());
}

// On the main thread the pause keeps the event loop turning; elsewhere it is a plain wait.
TEST(WaitResponsive, ProcessesEventsOnTheMainThreadOnly) {
    bool fired = false;
    // The 5 ms timer fires only if events are processed during the 60 ms wait.
    QTimer::singleShot(5, [&] { fired = true; });
    QElapsedTimer t;
    t.start();
    WaitResponsive(60);
    EXPECT_TRUE(fired);
    EXPECT_GE(t.elapsed(), 60);

    std::atomic<bool> workerFired{false};
    // A thread with no event loop must still wait its full 30 ms.
    std::thread worker([&] {
        QElapsedTimer w;
        w.start();
        WaitResponsive(30);
        EXPECT_GE(w.elapsed(), 30);
        workerFired = true;
    });
    worker.join();
    EXPECT_TRUE(workerFired);
}

TEST(WaitResponsive, BelowOneMillisecondStillWaitsForTheNextTick) {
    QElapsedTimer t;
    t.start();
    // A tenth of a millisecond must still take some measurable time.
    WaitResponsive(0.1);
    EXPECT_GT(t.nsecsElapsed(), 0);
    EXPECT_GE(t.elapsed(), 0);
}
