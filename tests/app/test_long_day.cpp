// A restaurant's evening against the real program: phones order over the shop network and every
// order prints. Whatever the program takes for an order (a thread, a store connection, a print
// job) it gives back: after the rush, threads and open files are where they were before it.
#include "store/Database.h"
#include "support/RunningTerminal.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tolka;
using namespace tolka::test;

namespace {

// Waits until every saved factor has printed on the counter (which takes every factor).
bool printsCaughtUp(RunningTerminal& t, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (t.pdfCount(QStringLiteral("counter")) >= t.factors()) return true;
        QThread::msleep(100);
    }
    return false;
}

}  // namespace

TEST(LongDay, ARushOfOrdersGivesBackItsThreadsAndFiles) {
    constexpr int kPhones = 4;
    constexpr int kOrdersPerPhone = 75;
    RunningTerminal t({});
    // A kitchen and a bar for two of the groups, and the counter for the whole factor.
    {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into Printers(PrinterName,PrintCount,PrintFile,PrintName,StuffGrpID) values "
                                     "('kitchen',1,'Kitchen','',100),('bar',1,'Kitchen','',101),('counter',1,'','',0)"));
        tx.commit();
    }
    ASSERT_TRUE(t.start()) << t.error().toStdString();

    std::vector<std::unique_ptr<RunningTerminal::Phone>> phones;
    for (int p = 1; p <= kPhones; ++p) {
        phones.push_back(std::make_unique<RunningTerminal::Phone>(t.port(), p));
        ASSERT_TRUE(phones.back()->login()) << phones.back()->lastAnswer().toStdString();
        // The first orders, one from each group, start what lives as long as the program.
        for (int g = 0; g < 4; ++g) {
            ASSERT_TRUE(phones.back()->readMenu(g)) << phones.back()->lastAnswer().toStdString();
            ASSERT_TRUE(phones.back()->order(g)) << phones.back()->lastAnswer().toStdString();
        }
    }
    ASSERT_TRUE(printsCaughtUp(t, 60000));
    QThread::msleep(500);
    const ProcessResources before = t.resources();
    const QString namesBefore = t.threadNames();

    std::atomic<int> failed{0};
    std::atomic<bool> rushing{true};
    std::vector<std::thread> rush;
    for (int p = 0; p < kPhones; ++p)
        rush.emplace_back([&, p] {
            for (int n = 4; n < 4 + kOrdersPerPhone; ++n)
                if (!phones[p]->readMenu(n) || !phones[p]->order(n)) ++failed;
        });
    ProcessResources peak = before;
    QString namesAtPeak;
    std::thread watch([&] {
        while (rushing) {
            const ProcessResources now = t.resources();
            if (now.threads > peak.threads) {
                peak = now;
                namesAtPeak = t.threadNames();
            }
            QThread::msleep(20);
        }
    });
    for (auto& r : rush) r.join();
    ASSERT_TRUE(printsCaughtUp(t, 120000)) << t.pdfCount() << " of " << t.factors() << " printed";
    rushing = false;
    watch.join();
    QThread::msleep(1000);
    const ProcessResources after = t.resources();

    EXPECT_EQ(failed, 0);
    EXPECT_EQ(t.factors(), kPhones * (kOrdersPerPhone + 4));
    // The work never costs a thread per order, during the rush or after it.
    EXPECT_LE(peak.threads, before.threads + 2) << "before: " << namesBefore.toStdString()
                                                << "\nat the peak: " << namesAtPeak.toStdString();
    EXPECT_LE(after.threads, before.threads + 2) << t.threadNames().toStdString();
    EXPECT_LE(after.openFiles, before.openFiles + 4) << before.openFiles << " → " << after.openFiles;
}
