#include "store/Database.h"
#include "support/TempDb.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

using namespace tolka;

namespace {

bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

}  // namespace

// Writers that queue behind a long write get their turn in the order they arrived, each on its
// own connection, and a writer that arrives last is served last however many wait before it.
TEST(WriterQueue, WritersTakeTurnsInArrivalOrder) {
    test::TempDb db;
    constexpr int kWriters = 6;
    std::vector<std::thread> writers;
    {
        WriteTransaction holder;
        ASSERT_EQ(WritersQueued(), 1);
        for (int i = 0; i < kWriters; ++i) {
            writers.emplace_back([i] {
                WriteTransaction tx;
                Exec(tx.db(), QStringLiteral("insert into tempText(tempName, btnName) values(:n, 'q')"),
                     {{"n", QString::number(i)}});
                tx.commit();
                CloseThreadConnection();
            });
            // The next writer starts only once this one stands in the queue.
            ASSERT_TRUE(waitUntil([&] { return WritersQueued() == i + 2; }));
        }
        Exec(holder.db(), QStringLiteral("insert into tempText(tempName, btnName) values('holder', 'q')"));
        holder.commit();
    }
    for (auto& w : writers) w.join();
    EXPECT_EQ(WritersQueued(), 0);
    QSqlQuery q = Exec(Db(), QStringLiteral("select tempName from tempText where btnName = 'q' order by rowid"));
    QStringList order;
    while (q.next()) order << q.value(0).toString();
    QStringList expected{QStringLiteral("holder")};
    for (int i = 0; i < kWriters; ++i) expected << QString::number(i);
    EXPECT_EQ(order, expected);
}

// A failed or abandoned write hands the turn on: the next writer is not kept waiting.
TEST(WriterQueue, RolledBackWriteHandsTheTurnOn) {
    test::TempDb db;
    {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into tempText(tempName, btnName) values('lost', 'q')"));
    }
    EXPECT_EQ(WritersQueued(), 0);
    EXPECT_THROW(
        {
            WriteTransaction tx;
            Exec(tx.db(), QStringLiteral("insert into NoSuchTable(x) values(1)"));
        },
        DbError);
    EXPECT_EQ(WritersQueued(), 0);
    std::thread other([] {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into tempText(tempName, btnName) values('kept', 'q')"));
        tx.commit();
        CloseThreadConnection();
    });
    other.join();
    QSqlQuery q = Exec(Db(), QStringLiteral("select group_concat(tempName) from tempText where btnName = 'q'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("kept"));
}

// A turn not given within its time-out fails like SQLite's busy wait and leaves the queue.
TEST(WriterQueue, TurnNotGivenInTimeFailsAndLeavesTheQueue) {
    FifoLock lock;
    FifoLock::Turn held(lock);
    std::thread late([&lock] { EXPECT_THROW(FifoLock::Turn(lock, 50), DbError); });
    late.join();
    EXPECT_EQ(lock.queued(), 1);
    held.release();
    EXPECT_EQ(lock.queued(), 0);
    FifoLock::Turn next(lock, 50);
    EXPECT_EQ(lock.queued(), 1);
}
