// The goods group pages: two groups of 25,000 goods first (the page the desk opens on, and the
// tab switched to), then 2,000 goods in 20 small groups. Each run ends with the page control
// painted once, as the cashier would see it. Floor: a bare QListView of the same 25,000 goods
// (read by the same query), shown and painted.
#include "common/ui/AppFont.h"
#include "BenchStore.h"
#include "Figures.h"
#include "desk/ui/GoodsPages.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QStringListModel>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// Fills a temporary store with two groups of 25,000 goods and twenty groups of 100, then times
// four ways of putting them on screen against a bare QListView fed by the same query. Each
// benchmark builds the store once through store(), shows a 600 by 700 widget, and passes each
// measured step to timed(), which keeps the milliseconds and reports them as the iteration's
// manual time. Millis::report turns the samples into counters and records them under a name, and
// main later prints each desk figure as a ratio against the floor's recorded name, so the names
// passed to report must match those in PrintRatios.
constexpr int kGoods = 2000;
constexpr int kGroups = 20;
constexpr int kBigGroup = 25000;

struct Store {
    // The folder and the store file in it live as long as the static Store, which is the whole
    // run.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/desk-pages-XXXXXX")};
    Store() {
        bench::FreshStore(dir.path());
        tolka::WriteTransaction tx;
        tolka::Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) "
                                            "values(900,'غذای اصلی',8,-1,-1),(901,'نوشیدنی',8,-1,-1)"));
        for (int g = 1; g <= kGroups; ++g)
            tolka::Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) "
                                                "values(:i,:n,8,-1,-1)"),
                        {{"i", 1000 + g}, {"n", QStringLiteral("گروه %1").arg(g)}});
        QSqlQuery ins = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_GRP) values(:i,:c,:n,:p,:g)"));
        for (int i = 1; i <= kGoods; ++i) {
            ins.bindValue(QStringLiteral(":i"), i);
            ins.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
            ins.bindValue(QStringLiteral(":n"), QStringLiteral("ساندویچ ویژه شماره %1").arg(i));
            ins.bindValue(QStringLiteral(":p"), 45000 + i * 10);
            // i % kGroups + 1 spreads the 2,000 goods evenly over groups 1001 to 1020, 100 each: i
            // = 1 goes to 1002 and i = 20 to 1001.
            ins.bindValue(QStringLiteral(":g"), 1000 + i % kGroups + 1);
            tolka::ExecPrepared(ins);
        }
        // IDs start at 100001, clear of the small goods' IDs 1 to 2000.
        for (int i = 1; i <= 2 * kBigGroup; ++i) {
            ins.bindValue(QStringLiteral(":i"), 100000 + i);
            ins.bindValue(QStringLiteral(":c"), QStringLiteral("B%1").arg(i));
            ins.bindValue(QStringLiteral(":n"), QStringLiteral("پیتزا مخصوص خانواده %1").arg(i));
            ins.bindValue(QStringLiteral(":p"), 150000 + i * 10);
            // Alternates the goods between the two big groups: i = 1 goes to 901, i = 2 to 900,
            // giving 25,000 each.
            ins.bindValue(QStringLiteral(":g"), 900 + i % 2);
            tolka::ExecPrepared(ins);
        }
        // Everything is written in a single transaction and becomes visible only at this commit.
        tx.commit();
    }
};

// The function-local static fills the store on the first call only; each benchmark calls it before
// its loop so the filling is never timed.
Store& store() {
    static Store s;
    return s;
}

struct Millis {
    std::vector<double> ms;
    void report(benchmark::State& state, const std::string& name) {
        const double p50 = bench::Percentile(ms, 50), p95 = bench::Percentile(ms, 95);
        state.counters["p50_ms"] = p50;
        state.counters["p95_ms"] = p95;
        state.counters["max_ms"] = ms.back();
        bench::Record(name + ".p50", p50);
        bench::Record(name + ".p95", p95);
    }
};

template <typename F>
void timed(benchmark::State& state, Millis& m, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    // Milliseconds as a double, so sub-millisecond paints are not rounded away.
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    m.ms.push_back(ms);
    // Benchmarks are registered with UseManualTime, so this value, converted to seconds, is the
    // time the library reports.
    state.SetIterationTime(ms / 1000.0);
}

// What the desk does when it opens: every page, the goods of the first (25,000) shown.
void BM_OpenOnBigGroup(benchmark::State& state) {
    store();
    tolka::GoodsPages pages;
    pages.resize(600, 700);
    pages.show();
    Millis m;
    for (auto _ : state) {
        // The fetch and the grab are timed together, and grab() forces a full paint into a pixmap
        // so the cost of drawing is included.
        timed(state, m, [&] {
            pages.fetchScrollBoxBtns(tolka::Db());
            benchmark::DoNotOptimize(pages.grab());
        });
    }
    m.report(state, "open_big");
    // BENCH_SHOT=file.png keeps a picture of the page as painted, to look at.
    if (qEnvironmentVariableIsSet("BENCH_SHOT")) pages.grab().save(qEnvironmentVariable("BENCH_SHOT"));
}

// Switching to a page not shown before: its goods are read and shown then.
void switchTo(benchmark::State& state, int page, const std::string& name) {
    store();
    tolka::GoodsPages pages;
    pages.resize(600, 700);
    pages.show();
    Millis m;
    for (auto _ : state) {
        // The page control is refetched and pending events are flushed outside the measured part,
        // so only the switch and its paint are charged.
        state.PauseTiming();
        pages.fetchScrollBoxBtns(tolka::Db());
        QApplication::processEvents();
        state.ResumeTiming();
        timed(state, m, [&] {
            pages.setCurrentIndex(page);
            benchmark::DoNotOptimize(pages.grab());
        });
    }
    m.report(state, name);
}
// Index 1 is the second 25,000-goods group; index 2 is the first of the 100-goods groups.
void BM_TabSwitchToBigGroup(benchmark::State& state) { switchTo(state, 1, "switch_big"); }
void BM_TabSwitchToSmallGroup(benchmark::State& state) { switchTo(state, 2, "switch_small"); }

// Every page filled at once (all 52,000 goods).
void BM_AllPagesFilled(benchmark::State& state) {
    store();
    tolka::GoodsPages pages;
    pages.resize(600, 700);
    pages.show();
    Millis m;
    for (auto _ : state) {
        timed(state, m, [&] {
            pages.fetchScrollBoxBtns(tolka::Db());
            // Fills every page after the fetch, so the one sample covers all 52,000 goods.
            pages.buildAllPages();
            benchmark::DoNotOptimize(pages.grab());
        });
    }
    m.report(state, "all_pages");
}

// Only reading the 25,000 goods of the page (what every way of showing them pays).
void BM_ReadBigGroup(benchmark::State& state) {
    store();
    Millis m;
    // Group 900 is one of the two 25,000-goods groups filled by Store.
    for (auto _ : state) timed(state, m, [&] { benchmark::DoNotOptimize(tolka::desk::LoadGroupGoods(tolka::Db(), 900)); });
    m.report(state, "read_big");
}

// The floor: the same 25,000 goods read by the same query into a bare QListView, shown and
// painted.
void BM_FloorBareListView(benchmark::State& state) {
    store();
    QListView view;
    QStringListModel model;
    view.resize(600, 700);
    view.show();
    Millis m;
    for (auto _ : state) {
        timed(state, m, [&] {
            QStringList names;
            const auto goods = tolka::desk::LoadGroupGoods(tolka::Db(), 900);
            names.reserve(goods.size());
            for (const auto& g : goods) names.append(g.STF_Name);
            model.setStringList(names);
            // The model is reattached on every iteration, so the view resets as it would for a new
            // list.
            view.setModel(&model);
            benchmark::DoNotOptimize(view.grab());
        });
    }
    m.report(state, "floor_listview");
}

}  // namespace

// Fixed iteration counts give every benchmark the same number of samples, 30 here, to take
// percentiles over.
BENCHMARK(BM_ReadBigGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FloorBareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_OpenOnBigGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_TabSwitchToBigGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_TabSwitchToSmallGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
// Only 10 samples here, because each iteration fills every page.
BENCHMARK(BM_AllPagesFilled)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    // Keeps any platform the caller set and otherwise falls back to offscreen, so the widgets can
    // be shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Right-to-left layout, so the painted pages are laid out as they are for the Persian names.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    tolka::LoadBundledFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Runs after all benchmarks, so every recorded name it reads has already been written by
    // report().
    bench::PrintRatios({
        {"open the desk on a 25,000-goods page (p50 ms)", "open_big.p50", "floor_listview.p50"},
        {"open the desk on a 25,000-goods page (p95 ms)", "open_big.p95", "floor_listview.p95"},
        {"switch to a 25,000-goods page (p50 ms)", "switch_big.p50", "floor_listview.p50"},
        {"switch to a 25,000-goods page (p95 ms)", "switch_big.p95", "floor_listview.p95"},
        {"switch to a 100-goods page (p50 ms)", "switch_small.p50", "floor_listview.p50"},
        {"every page, 52,000 goods (p50 ms)", "all_pages.p50", "floor_listview.p50"},
    });
    // Closes this thread's store connection while the QApplication still exists.
    tolka::CloseThreadConnection();
    return 0;
}
