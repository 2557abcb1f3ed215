// The desk's save while 20 phones order as fast as they can: every phone on its own connection
// and thread, taking its turn among the phones and then in the process's writer queue as the
// waiter server does, each order a 5-line factor through the shared factor writer. Measured:
// the desk's save (p50/p99) and how many phone orders committed while one desk save waited.
// Floor: the same desk save with no phone ordering, in the same run on the same store.
#include "BenchStore.h"
#include "Figures.h"
#include "sales/DeskSale.h"
#include "sales/FactorWriter.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kPhones = 20;
constexpr int kLines = 20;

struct Store {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/writer-queue-XXXXXX")};
    Store() {
        bench::FreshStore(dir.path());
        bench::AddDeskSaleLines(kLines);
    }
};

Store& store() {
    static Store s;
    return s;
}

const tolka::sales::SaleClock kClock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};

// A phone's order as the waiter channel writes it: its own columns, no stock move, no receipt.
tolka::sales::FactorSave phoneOrder(int phone) {
    using tolka::sales::ColumnValues;
    tolka::sales::FactorSave f;
    f.issueReceiptNo = false;
    f.moveStock = false;
    f.userId = 1;
    f.deviceGuid = QStringLiteral("bench");
    f.columns = {{QStringLiteral("FC_SumPrice"), 5000}, {QStringLiteral("FC_GarsonID"), phone + 1},
                 {QStringLiteral("FC_Des"), QStringLiteral("میز %1").arg(phone + 1)}};
    for (int i = 1; i <= 5; ++i)
        f.lines.append(ColumnValues{{QStringLiteral("StuffID"), i}, {QStringLiteral("CountNo"), 1.0},
                                    {QStringLiteral("UnitPrice"), 1000}, {QStringLiteral("SumPrice"), 1000},
                                    {QStringLiteral("FinalCount"), 1.0}});
    return f;
}

struct DeskRun {
    std::vector<double> ms;
    std::vector<double> ordersDuring;
};

DeskRun deskSaves(benchmark::State& state, const std::atomic<long>* phoneCommits) {
    const tolka::sales::DeskIdentity id = bench::BenchDesk();
    const tolka::sales::DeskSaleInput in = bench::BenchCashSale();
    DeskRun run;
    for (auto _ : state) {
        const long before = phoneCommits ? phoneCommits->load() : 0;
        const auto t0 = std::chrono::steady_clock::now();
        if (tolka::sales::saveFactorDB(in, id, kClock) < 0) state.SkipWithError("save failed");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        run.ms.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        if (phoneCommits) run.ordersDuring.push_back(double(phoneCommits->load() - before));
        // A cashier scans between saves.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        state.ResumeTiming();
    }
    return run;
}

void report(benchmark::State& state, DeskRun& run, const std::string& name) {
    const double p50 = bench::Percentile(run.ms, 50), p99 = bench::Percentile(run.ms, 99);
    state.counters["p50_ms"] = p50;
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = run.ms.back();
    bench::Record(name + ".p50", p50);
    bench::Record(name + ".p99", p99);
    if (!run.ordersDuring.empty()) {
        const double most = bench::Percentile(run.ordersDuring, 100);
        state.counters["orders_during_save_max"] = most;
        bench::Record(name + ".orders_max", most);
    }
}

void BM_DeskSaveAlone(benchmark::State& state) {
    store();
    DeskRun run = deskSaves(state, nullptr);
    report(state, run, "alone");
    tolka::CloseThreadConnection();
}

void BM_DeskSaveAmong20Phones(benchmark::State& state) {
    store();
    std::atomic<bool> stop{false};
    std::atomic<long> commits{0};
    std::atomic<long> failures{0};
    tolka::FifoLock phones;  // the waiter server's turn among phones
    std::vector<std::thread> threads;
    for (int p = 0; p < kPhones; ++p) {
        threads.emplace_back([&, p] {
            while (!stop) {
                try {
                    tolka::FifoLock::Turn turn(phones);
                    tolka::sales::WriteFactor(phoneOrder(p), kClock, tolka::Db());
                    ++commits;
                } catch (const std::exception&) {
                    ++failures;
                }
            }
            tolka::CloseThreadConnection();
        });
    }
    while (commits < kPhones) std::this_thread::yield();  // every phone is ordering
    DeskRun run = deskSaves(state, &commits);
    stop = true;
    for (auto& t : threads) t.join();
    report(state, run, "phones");
    state.counters["phone_orders"] = double(commits.load());
    state.counters["phone_failures"] = double(failures.load());
    tolka::CloseThreadConnection();
}

}  // namespace

BENCHMARK(BM_DeskSaveAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DeskSaveAmong20Phones)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintRatios({
        {"desk save among 20 ordering phones (p50 ms)", "phones.p50", "alone.p50"},
        {"desk save among 20 ordering phones (p99 ms)", "phones.p99", "alone.p99"},
    });
    std::printf("  phone orders committed during one desk save, at most: %.0f\n",
                bench::Figures().count("phones.orders_max") ? bench::Figures()["phones.orders_max"] : -1.0);
    return 0;
}
