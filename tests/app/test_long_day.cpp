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

// Orders from `phones` at once, `each` per phone, with the menu read before each; the most
// threads seen while they ran, and their names then.
struct Rush {
    int failed = 0;
    ProcessResources peak;
    QString namesAtPeak;
};

Rush rush(RunningTerminal& t, std::vector<std::unique_ptr<RunningTerminal::Phone>>& phones, int first, int each) {
    Rush out;
    std::atomic<int> failed{0};
    std::atomic<bool> running{true};
    std::vector<std::thread> orders;
    for (size_t p = 0; p < phones.size(); ++p)
        orders.emplace_back([&, p] {
            for (int n = first; n < first + each; ++n)
                if (!phones[p]->readMenu(n) || !phones[p]->order(n)) ++failed;
        });
    std::thread watch([&] {
        while (running) {
            const ProcessResources now = t.resources();
            if (now.threads > out.peak.threads) {
                out.peak = now;
                out.namesAtPeak = t.threadNames();
            }
            QThread::msleep(20);
        }
    });
    for (auto& o : orders) o.join();
    running = false;
    watch.join();
    out.failed = failed;
    return out;
}

int named(const QString& names, const QString& name) {
    for (const QString& part : names.split(QStringLiteral(", ")))
        if (part.startsWith(name + QStringLiteral("×"))) return part.mid(name.size() + 1).toInt();
    return 0;
}

}  // namespace

TEST(LongDay, ARushOfOrdersGivesBackItsThreadsAndFiles) {
    constexpr int kPhones = 4;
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
    }
    // A first rush starts what lives as long as the program (each printer's queue, the
    // server's store workers); a second, three times longer, may start nothing more.
    const Rush first = rush(t, phones, 0, 25);
    ASSERT_EQ(first.failed, 0) << phones[0]->lastAnswer().toStdString();
    ASSERT_TRUE(printsCaughtUp(t, 120000));
    QThread::msleep(500);
    const ProcessResources before = t.resources();
    const QString namesBefore = t.threadNames();

    const Rush second = rush(t, phones, 25, 75);
    ASSERT_TRUE(printsCaughtUp(t, 120000)) << t.pdfCount() << " of " << t.factors() << " printed";
    QThread::msleep(1000);
    const ProcessResources after = t.resources();

    EXPECT_EQ(second.failed, 0);
    EXPECT_EQ(t.factors(), kPhones * 100);
    // No work runs on a thread of its own: a thread started by the server's event threads
    // would carry their name.
    EXPECT_LE(named(first.namesAtPeak, QStringLiteral("MHD-worker")), 4) << first.namesAtPeak.toStdString();
    EXPECT_LE(named(second.namesAtPeak, QStringLiteral("MHD-worker")), 4) << second.namesAtPeak.toStdString();
    // Nothing grows with the orders, during the rush or after it.
    EXPECT_LE(second.peak.threads, before.threads + 1) << "before: " << namesBefore.toStdString()
                                                       << "\nat the peak: " << second.namesAtPeak.toStdString();
    EXPECT_LE(after.threads, before.threads + 1) << t.threadNames().toStdString();
    EXPECT_LE(after.openFiles, before.openFiles + 3) << before.openFiles << " → " << after.openFiles;
}
