// The desk with 100,000 goods (25,000 in the first group) and 50,000 customers:
// - opening it (made, shown, painted once) against the same desk over a store without
//   customers (the floor: what the customers add is the difference);
// - opening the customer box's list and one type-to-search keystroke in the box, against a bare
//   QComboBox over the same 50,000 names held in a QStringListModel;
// - resident memory once the desk is open with its first goods page, the customer list opened
//   and searched, against the same process before the desk was made.
#include "BenchStore.h"
#include "Figures.h"
#include "common/ui/AppFont.h"
#include "desk/CustomerListModel.h"
#include "desk/ui/GoodsPages.h"
#include "desk/ui/DeskWindow.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QSqlQuery>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kGoods = 100000;
constexpr int kCustomers = 50000;

// Two stores in one temporary directory with the same groups and goods; only one has customers, so
// the difference in desk-open times is what the customers add.
struct Store {
    // QTemporaryDir replaces the XXXXXX with random characters.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/desk-open-XXXXXX")};
    QString withCustomers, withoutCustomers;
    Store() {
        withCustomers = make(QStringLiteral("with"), kCustomers);
        withoutCustomers = make(QStringLiteral("without"), 0);
    }
    QString make(const QString& name, int customers) {
        const QString path = bench::FreshStore(dir.filePath(name));
        // One write transaction per store, committed below; the connection is then closed so that
        // useStore later opens the chosen file.
        tolka::WriteTransaction tx;
        // Four groups, 900 to 903. Goods take group 900 + i % 4, so group 900 gets the 25,000 IDs
        // divisible by 4.
        tolka::Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values"
                                            "(900,'غذای اصلی',8,-1,-1),(901,'نوشیدنی',8,-1,-1),(902,'پیش غذا',8,-1,-1),"
                                            "(903,'دسر',8,-1,-1)"));
        QSqlQuery goods = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_GRP,STF_Barcode) values(:i,:c,:n,:p,:g,:b)"));
        for (int i = 1; i <= kGoods; ++i) {
            goods.bindValue(QStringLiteral(":i"), i);
            goods.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
            goods.bindValue(QStringLiteral(":n"), QStringLiteral("پیتزا مخصوص خانواده %1").arg(i));
            goods.bindValue(QStringLiteral(":p"), 150000 + i * 10);
            goods.bindValue(QStringLiteral(":g"), 900 + i % 4);
            // Barcode "62" followed by the ID padded to 11 digits; i = 7 gives 6200000000007.
            goods.bindValue(QStringLiteral(":b"), QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')));
            tolka::ExecPrepared(goods);
        }
        const QStringList first = {QStringLiteral("علی"), QStringLiteral("مریم"), QStringLiteral("رضا"),
                                   QStringLiteral("زهرا"), QStringLiteral("حسین"), QStringLiteral("سارا")};
        QSqlQuery cust = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Customers(ID,DTD_Name,mobile,addr,RemainAcc) values(:i,:n,:m,:a,:r)"));
        for (int i = 1; i <= customers; ++i) {
            cust.bindValue(QStringLiteral(":i"), i);
            // Names cycle through six first names by i % 6, so every sixth customer starts with
            // سارا, the one name that begins with the typed سا.
            cust.bindValue(QStringLiteral(":n"), first[i % first.size()] + QStringLiteral(" مشتری %1").arg(i));
            // Mobile numbers are 0912 followed by the ID padded to 7 digits.
            cust.bindValue(QStringLiteral(":m"), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
            cust.bindValue(QStringLiteral(":a"), QStringLiteral("تهران، خیابان %1").arg(i % 300));
            cust.bindValue(QStringLiteral(":r"), i * 100);
            tolka::ExecPrepared(cust);
        }
        tx.commit();
        tolka::CloseThreadConnection();
        return path;
    }
};

Store& store() {
    static Store s;
    return s;
}

// Closes the thread's connection first, so the next query opens on the new path; the settings are
// then replaced as a whole with fixed values.
void useStore(const QString& path) {
    tolka::CloseThreadConnection();
    tolka::SetDatabasePath(path);
    tolka::SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-1");
    s.UserId = 3;
    s.TaxPercent = 9;
    s.CurrencyName = QStringLiteral("ریال");
    tolka::Settings().replace(s);
}

// Stores p50 and p95 both as benchmark counters and in the shared figures used for the ratios.
void record(benchmark::State& state, std::vector<double>& ms, const std::string& name) {
    const double p50 = bench::Percentile(ms, 50), p95 = bench::Percentile(ms, 95);
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = p95;
    bench::Record(name + ".p50", p50);
    bench::Record(name + ".p95", p95);
}

// Persian letters typed into a widget (QTest's key helpers know Latin keys only).
void typeInto(QWidget* w, const QString& text) {
    // Each character goes out as a press and a release with key code 0 and the character as the
    // event text; sendEvent delivers them at once, so the search finishes before the timer is
    // read.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
    }
}

double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Made, shown and painted once; the group pages come by their own timer later.
void openDesk(benchmark::State& state, const QString& path, const std::string& name) {
    useStore(path);
    std::vector<double> ms;
    for (auto _ : state) {
        // The time covers construction, show, and a grab that paints the window once.
        const auto t0 = std::chrono::steady_clock::now();
        auto desk = std::make_unique<tolka::DeskWindow>();
        desk->resize(1200, 800);
        desk->show();
        benchmark::DoNotOptimize(desk->grab());
        const double t = since(t0);
        ms.push_back(t);
        state.SetIterationTime(t / 1000.0);
        // Destroying the desk and handling its pending events fall outside the figure put into
        // SetIterationTime.
        state.PauseTiming();
        desk.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    record(state, ms, name);
}
void BM_OpenDeskWithoutCustomers(benchmark::State& state) { openDesk(state, store().withoutCustomers, "desk_empty"); }
void BM_OpenDeskWith50kCustomers(benchmark::State& state) { openDesk(state, store().withCustomers, "desk_50k"); }

// The box's list shown and painted, then a type-to-search keystroke in the closed box.
void listAndSearch(benchmark::State& state, QComboBox& box, const std::string& name) {
    std::vector<double> open, search;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        box.showPopup();
        // Grabbing the popup's window forces the list to be painted.
        benchmark::DoNotOptimize(box.view()->window()->grab());
        double t = since(t0);
        open.push_back(t);
        state.PauseTiming();
        box.hidePopup();
        // Back to the first entry before the next search.
        box.setCurrentIndex(0);
        QApplication::processEvents();
        QTest::qWait(600);  // past the box's type-to-search interval: a fresh search
        state.ResumeTiming();
        t0 = std::chrono::steady_clock::now();
        typeInto(&box, QStringLiteral("سا"));
        search.push_back(since(t0));
        // The iteration time is the list opening plus the search.
        state.SetIterationTime((t + search.back()) / 1000.0);
    }
    record(state, open, name + "_list");
    record(state, search, name + "_search");
}

// The desk is shown and its events handled before the loop; the box is found by its object name.
void BM_CustomerBoxOnTheDesk(benchmark::State& state) {
    useStore(store().withCustomers);
    tolka::DeskWindow desk;
    desk.resize(1200, 800);
    desk.show();
    QApplication::processEvents();
    listAndSearch(state, *desk.findChild<QComboBox*>(QStringLiteral("customerBox")), "box");
    // If the box's text is empty after the run, the typed letters matched no customer.
    if (desk.findChild<QComboBox*>(QStringLiteral("customerBox"))->currentText().isEmpty()) state.SkipWithError("type-to-search found nobody");
}

// The floor: a bare combo box over the same names held in memory.
void BM_FloorBareComboBox(benchmark::State& state) {
    useStore(store().withCustomers);
    QStringList names;
    // Names are read in ID order into memory; the model keeps its own copy.
    QSqlQuery q = tolka::Exec(tolka::Db(), QStringLiteral("select DTD_Name from Customers order by ID"));
    while (q.next()) names.append(q.value(0).toString());
    QStringListModel model(names);
    QComboBox box;
    box.setModel(&model);
    box.resize(300, 30);
    box.show();
    QApplication::processEvents();
    listAndSearch(state, box, "floor_box");
}

// Reads the named line of /proc/self/status and converts its first number from kB to MB: "VmRSS:
// 204800 kB" gives 200.0. Returns 0 if the file cannot be read or the field is missing.
double residentMb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Resident memory of the desk as the cashier has it: open, first goods page shown (the page
// timers have run), the customer list opened and searched once. Runs in a fresh process of
// this program, so building the stores does not count.
void measureResidentMemory(const QString& path) {
    useStore(path);
    // Read after useStore but before any desk exists.
    const double before = residentMb("VmRSS:");
    {
        tolka::DeskWindow desk;
        desk.resize(1200, 800);
        desk.show();
        // Lets the desk's page timers run so the first goods page is filled.
        QTest::qWait(500);
        auto* box = desk.findChild<QComboBox*>(QStringLiteral("customerBox"));
        auto* customers = qobject_cast<tolka::desk::CustomerListModel*>(box->model());
        auto* pages = desk.findChild<tolka::GoodsPages*>(QStringLiteral("goodsPages"));
        box->showPopup();
        QApplication::processEvents();
        box->hidePopup();
        typeInto(box, QStringLiteral("سا"));
        QApplication::processEvents();
        // 0 when page 0 has no grid.
        const int shown = pages->gridOf(0) ? pages->gridOf(0)->goods()->count() : 0;
        const double at = residentMb("VmRSS:");
        // The parent parses this "rss" line; it records the first number as rss.desk and the
        // second as rss.before.
        std::printf("rss %.3f %.3f\n", at, before);
        std::printf("\nResident memory: %.1f MB with the desk open (%d goods on its first page, %d customers, "
                    "%d names read); %.1f MB before the desk (Qt, fonts, no store read); peak %.1f MB\n",
                    at, shown, customers->rowCount(), customers->namesRead(), before,
                    residentMb("VmHWM:"));
    }
}

}  // namespace

BENCHMARK(BM_OpenDeskWithoutCustomers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_OpenDeskWith50kCustomers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_FloorBareComboBox)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CustomerBoxOnTheDesk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    // Keeps the caller's platform, otherwise offscreen.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The whole app, the bare floor box included, lays out right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    tolka::LoadBundledFonts();
    // Child mode: the same program with BENCH_MEMORY_OF set only measures memory on that store and
    // exits, running no benchmarks.
    if (qEnvironmentVariableIsSet("BENCH_MEMORY_OF")) {
        measureResidentMemory(qEnvironmentVariable("BENCH_MEMORY_OF"));
        tolka::CloseThreadConnection();
        return 0;
    }
    // The stores are built here in the parent, so the child's memory does not include building
    // them.
    store();
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("BENCH_MEMORY_OF"), store().withCustomers);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        // Waits up to 120 s for the child.
        child.waitForFinished(120000);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("rss "))) {
                bench::Record("rss.desk", line.section(QLatin1Char(' '), 1, 1).toDouble());
                bench::Record("rss.before", line.section(QLatin1Char(' '), 2, 2).toDouble());
            } else if (!line.isEmpty()) {
                // The child's other non-empty lines, such as its summary, are passed through.
                std::printf("%s\n", qPrintable(line));
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintRatios({
        {"open the desk, 50,000 customers vs none (p50 ms)", "desk_50k.p50", "desk_empty.p50"},
        {"open the desk, 50,000 customers vs none (p95 ms)", "desk_50k.p95", "desk_empty.p95"},
        {"open the customer list (p50 ms)", "box_list.p50", "floor_box_list.p50"},
        {"open the customer list (p95 ms)", "box_list.p95", "floor_box_list.p95"},
        {"type-to-search in the customer box (p95 ms)", "box_search.p95", "floor_box_search.p95"},
        {"resident memory at the desk (MB) vs before it", "rss.desk", "rss.before"},
    });
    auto& f = bench::Figures();
    // The difference is printed only when both figures were recorded, for example when a benchmark
    // filter skipped one of the two.
    if (f.count("desk_50k.p50") && f.count("desk_empty.p50"))
        std::printf("  what 50,000 customers add to opening the desk: %.2f ms (p50)\n", f["desk_50k.p50"] - f["desk_empty.p50"]);
    tolka::CloseThreadConnection();
    return 0;
}
