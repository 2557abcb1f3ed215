// The goods group pages for 2,000 goods in 20 groups: what the desk builds when it opens (the
// pages, with the buttons of the page in view) and what building every page at once would cost,
// against the floor of making 2,000 bare child widgets. Each run ends with the page control
// painted once, as the cashier would see it.
#include "common/ui/AppFont.h"
#include "desk/ui/GoodsPages.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kGoods = 2000;
constexpr int kGroups = 20;

struct Store {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/desk-pages-XXXXXX")};
    Store() {
        const QString path = dir.filePath(QStringLiteral("Tolka.db"));
        QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        tolka::CloseThreadConnection();
        tolka::SetDatabasePath(path);
        tolka::WriteTransaction tx;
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
            ins.bindValue(QStringLiteral(":g"), 1000 + i % kGroups + 1);
            tolka::ExecPrepared(ins);
        }
        tx.commit();
    }
};

Store& store() {
    static Store s;
    return s;
}

struct Millis {
    std::vector<double> ms;
    void report(benchmark::State& state) {
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
    }
};

template <typename F>
void timed(benchmark::State& state, Millis& m, F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    m.ms.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
}

// What the desk does: every page, the buttons of the first page.
void BM_GroupPagesAsBuilt(benchmark::State& state) {
    store();
    tolka::GoodsPages pages;
    pages.resize(600, 700);
    pages.show();
    Millis m;
    for (auto _ : state) {
        timed(state, m, [&] {
            pages.fetchScrollBoxBtns(tolka::Db());
            benchmark::DoNotOptimize(pages.grab());
        });
    }
    m.report(state);
}

// Every button of every page made at once.
void BM_GroupPagesAllButtons(benchmark::State& state) {
    store();
    tolka::GoodsPages pages;
    pages.resize(600, 700);
    pages.show();
    Millis m;
    for (auto _ : state) {
        timed(state, m, [&] {
            pages.fetchScrollBoxBtns(tolka::Db());
            pages.buildAllPages();
            benchmark::DoNotOptimize(pages.grab());
        });
    }
    m.report(state);
}

// Opening another page of the desk: its buttons are made then.
void BM_GroupPagesOpenAnotherPage(benchmark::State& state) {
    store();
    tolka::GoodsPages pages;
    pages.resize(600, 700);
    pages.show();
    Millis m;
    int next = 1;
    for (auto _ : state) {
        state.PauseTiming();
        pages.fetchScrollBoxBtns(tolka::Db());
        state.ResumeTiming();
        timed(state, m, [&] {
            pages.setCurrentIndex(next);
            benchmark::DoNotOptimize(pages.grab());
        });
        next = next % (kGroups - 1) + 1;
    }
    m.report(state);
}

// The floor: 2,000 bare child widgets placed on 20 pages, painted once.
void BM_FloorBareWidgets(benchmark::State& state) {
    QTabWidget tabs;
    tabs.resize(600, 700);
    tabs.show();
    Millis m;
    for (auto _ : state) {
        timed(state, m, [&] {
            while (tabs.count() > 0) {
                QWidget* w = tabs.widget(0);
                tabs.removeTab(0);
                delete w;
            }
            for (int g = 0; g < kGroups; ++g) {
                auto* page = new QWidget;
                for (int i = 0; i < kGoods / kGroups; ++i) (new QWidget(page))->setGeometry((i % 7) * 90, (i / 7) * 90, 90, 90);
                tabs.addTab(page, QString::number(g));
            }
            benchmark::DoNotOptimize(tabs.grab());
        });
    }
    m.report(state);
}

}  // namespace

BENCHMARK(BM_FloorBareWidgets)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_GroupPagesAsBuilt)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_GroupPagesOpenAnotherPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_GroupPagesAllButtons)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    tolka::LoadBundledFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tolka::CloseThreadConnection();
    return 0;
}
