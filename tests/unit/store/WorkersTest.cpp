// Background workers: jobs in order on a queue of one, a bounded pool whatever the number of jobs,
// a job posted while the others are busy gets a thread of its own, and shutDown awaits the work.
#include "store/Workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace tolka;

TEST(Workers, OneThreadRunsJobsInTheOrderTheyCame) {
    Workers q("test-order", 1);
    std::mutex lock;
    std::vector<int> ran;
    for (int i = 0; i < 200; ++i)
        q.post([&, i] {
            std::lock_guard l(lock);
            ran.push_back(i);
        });
    ASSERT_TRUE(q.waitIdle(10000));
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[i], i);
    EXPECT_EQ(q.threadCount(), 1);
}

TEST(Workers, APoolNeverGrowsPastItsSizeAndAwaitsItsJobs) {
    std::atomic<int> done{0}, running{0}, most{0};
    {
        Workers pool("test-pool", 3);
        for (int i = 0; i < 300; ++i)
            pool.post([&] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
                ++done;
            });
        EXPECT_LE(pool.threadCount(), 3);
    }  // the destructor runs what was queued, then ends the threads
    EXPECT_EQ(done, 300);
    EXPECT_LE(most, 3);
}

// Two jobs posted back to back to a pool with one idle thread, the first waiting for the second:
// the second must not queue behind the first on the thread that was merely woken for it.
TEST(Workers, AJobPostedWhileTheOthersAreBusyGetsAThreadOfItsOwn) {
    for (int round = 0; round < 20; ++round) {
        Workers pool("test-wake", 4);
        pool.post([] {});
        ASSERT_TRUE(pool.waitIdle(5000));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the thread waits again
        std::mutex lock;
        std::condition_variable cv;
        bool secondRan = false;
        std::atomic<bool> firstSawIt{false};
        pool.post([&] {
            std::unique_lock l(lock);
            firstSawIt = cv.wait_for(l, std::chrono::seconds(3), [&] { return secondRan; });
        });
        pool.post([&] {
            std::lock_guard l(lock);
            secondRan = true;
            cv.notify_all();
        });
        ASSERT_TRUE(pool.waitIdle(20000));
        ASSERT_TRUE(firstSawIt) << "round " << round;
    }
}

TEST(Workers, NothingIsTakenAfterShutDownUntilReopened) {
    Workers q("test-shut", 2);
    std::atomic<int> ran{0};
    q.post([&] { ++ran; });
    EXPECT_TRUE(q.shutDown(5000));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(q.threadCount(), 0);
    EXPECT_FALSE(q.post([&] { ++ran; }));
    q.reopen();
    EXPECT_TRUE(q.post([&] { ++ran; }));
    EXPECT_TRUE(q.waitIdle(5000));
    EXPECT_EQ(ran, 2);
}
