// What the cashier waits on, timed through the windows' own handlers (offscreen), each against a
// floor doing the same work by the simplest direct means in the same run: a bare line edit whose
// textChanged runs one raw LIKE statement into a QSqlQueryModel shown in a bare QTableView; a bare
// dialog listing the day's factors; a raw sqlite3 update of the line and one cell set in a
// QStandardItemModel. A sample is the key event (or the construction) and every event it left
// behind, the paint of the grid included; wall time and the processor time of all the process's
// threads in the same interval.
//  - a goods search keystroke in GoodsSearchDialog's nameSearchEdit over 100,000 goods, as it is,
//    right after a sale and right after a waiter order (each on another connection);
//  - a customer search keystroke in CustomerSearchDialog over 50,000 customers;
//  - opening the recent factors (F7) with 2,000 factors of the day: made, shown, first rows painted;
//  - a scan on the desk with 180 lines: the barcode's Enter in barcodeEdit, merging into a line.
#include "BenchStore.h"
#include "Figures.h"
#include "common/Jalali.h"
#include "common/ui/AppFont.h"
#include "desk/ui/DeskWindow.h"
#include "dialogs/GoodsSearch.h"
#include "dialogs/ui/CustomerSearchDialog.h"
#include "dialogs/ui/GoodsSearchDialog.h"
#include "dialogs/ui/RecentFactorsDialog.h"
#include "sales/DeskSale.h"
#include "sales/FactorWriter.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Goods get IDs 1 to kGoods, and each one's barcode is derived from its ID, so barcodeOf(n) below
// always finds goods n.
constexpr int kGoods = 100000;
constexpr int kCustomers = 50000;
constexpr int kFactors = 2000;
// The history takes factor IDs 1 to kHistory, so the day's factors continue from kHistory + 1 and
// never collide with it.
constexpr int kHistory = 100000;  // factors of the days before
// The number of lines on the desk before timing starts; the scans cycle over goods 1 to kLines, so
// every sample merges into a line that already exists.
constexpr int kLines = 180;

// The goods samples type the prefixes of this text that end on a non-space character; each sample
// adds the last character of one prefix to the prefix before it.
const QString kTypedGoods = QStringLiteral("شیر پاستوریزه کم");
const QString kTypedCustomer = QStringLiteral("سارا مشتری 12");

// Built once per process through store() below, so every benchmark searches, lists and scans the
// same rows in the same file.
struct Store {
    // The XXXXXX is filled in by QTemporaryDir; the folder and the store file in it are removed
    // when the static Store is destroyed at process exit.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/desk-wait-XXXXXX")};
    QString path;
    Store() {
        // All the rows below go in through one WriteTransaction that is committed only at the end
        // of the constructor.
        path = bench::FreshStore(dir.path());
        tolka::WriteTransaction tx;
        const QStringList nouns = {QStringLiteral("شیر"),  QStringLiteral("ماست"), QStringLiteral("پنیر"), QStringLiteral("کره"),
                                   QStringLiteral("نان"),  QStringLiteral("برنج"), QStringLiteral("روغن"), QStringLiteral("چای"),
                                   QStringLiteral("قهوه"), QStringLiteral("شکر"),  QStringLiteral("نمک"),  QStringLiteral("کیک"),
                                   QStringLiteral("Cola"), QStringLiteral("Tea")};
        const QStringList kinds = {QStringLiteral("کم چرب"), QStringLiteral("پرچرب"), QStringLiteral("پاستوریزه"),
                                   QStringLiteral("ساده"),   QStringLiteral("ویژه"),  QStringLiteral("خانواده")};
        // A fixed seed gives the same goods names on every run, so the window and its floor search
        // identical rows from run to run.
        QRandomGenerator rng(42);
        QSqlQuery goods = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_BuyPrice,STF_Barcode,STF_Remain) "
            "values(:i,:c,:n,:p,:b,:bc,1000000)"));
        for (int i = 1; i <= kGoods; ++i) {
            goods.bindValue(QStringLiteral(":i"), i);
            goods.bindValue(QStringLiteral(":c"), QStringLiteral("K%1").arg(i));
            // A name is a noun, a kind, a number from 1 to 4999 (bounded's upper bound is
            // exclusive) and a fixed suffix, so a multi-word search matches a spread of rows.
            goods.bindValue(QStringLiteral(":n"), nouns[rng.bounded(nouns.size())] + QLatin1Char(' ') +
                                                      kinds[rng.bounded(kinds.size())] + QLatin1Char(' ') +
                                                      QString::number(rng.bounded(1, 5000)) + QStringLiteral(" گرمی"));
            // The prices cycle with period 700, e.g. i = 1 gives a sale price of 1001 and a buy
            // price of 801, and i = 700 gives 1000 and 800.
            goods.bindValue(QStringLiteral(":p"), 1000 + i % 700);
            goods.bindValue(QStringLiteral(":b"), 800 + i % 700);
            // The prefix 62 followed by i zero-padded to 11 digits, e.g. i = 7 gives
            // 6200000000007; this is the same form barcodeOf builds.
            goods.bindValue(QStringLiteral(":bc"), QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')));
            tolka::ExecPrepared(goods);
        }
        const QStringList first = {QStringLiteral("علی"),  QStringLiteral("مریم"), QStringLiteral("رضا"),
                                   QStringLiteral("زهرا"), QStringLiteral("حسین"), QStringLiteral("سارا")};
        QSqlQuery cust = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Customers(ID,DTD_Name,DTD_FullCode,mobile,addr,RemainAcc) values(:i,:n,:f,:m,:a,:r)"));
        for (int i = 1; i <= kCustomers; ++i) {
            cust.bindValue(QStringLiteral(":i"), i);
            // The first name is chosen by i % 6, e.g. i = 12 takes first[0], and it is followed by
            // a fixed word and i itself.
            cust.bindValue(QStringLiteral(":n"), first[i % first.size()] + QStringLiteral(" مشتری %1").arg(i));
            // The code 1030 followed by i in 6 digits, e.g. i = 5 gives 1030000005; factors refer
            // to customers through this same form.
            cust.bindValue(QStringLiteral(":f"), QStringLiteral("1030%1").arg(i, 6, 10, QLatin1Char('0')));
            cust.bindValue(QStringLiteral(":m"), QStringLiteral("0912%1").arg(i, 7, 10, QLatin1Char('0')));
            cust.bindValue(QStringLiteral(":a"), QStringLiteral("تهران، خیابان %1").arg(i % 300));
            // The customer's balance grows with the ID: i = 3 holds 300.
            cust.bindValue(QStringLiteral(":r"), i * 100);
            tolka::ExecPrepared(cust);
        }
        // A shop's history before today: 50 days of 2,000 factors (the list must read the day
        // asked for, not all of them).
        tolka::Exec(tx.db(), QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < ") + QString::number(kHistory) + QStringLiteral(") "
            "insert into Factor(ID,FC_FactorType,FC_FactorNo,FC_FishNo,FC_DateStr,FC_DateCreated,FC_TimeCreated,FC_AccCode,"
            "FC_SumPrice,FC_NaghdSum,FC_PosSum,FC_SendType,factorSaveTyp,FC_Des,FC_UserCreated,updStatus) "
            "select i, 1, i, i % 2000 + 1, printf('1404/%02d/%02d', 1 + i / 60000, 1 + (i / 2000) % 30), "
            "printf('1404/%02d/%02d', 1 + i / 60000, 1 + (i / 2000) % 30), '12:00:00', "
            "printf('1030%06d', 1 + i % 40), 150000, 150000, 0, 1, 0, '', 1, 4 from n"));
        // The day's factors, a few customers each, some sent by waiters.
        QSqlQuery fac = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Factor(ID,FC_FactorType,FC_FactorNo,FC_FishNo,FC_DateStr,FC_DateCreated,FC_TimeCreated,FC_AccCode,"
            "FC_SumPrice,FC_NaghdSum,FC_PosSum,FC_SendType,factorSaveTyp,FC_Des,FC_UserCreated,updStatus) "
            "values(:i,1,:i,:i,:d,:d,:t,:a,:s,:n,:p,:st,:sv,:des,1,1)"));
        // The same TodayJalali the floor's query binds, so both dialogs ask for the date these
        // rows carry.
        const QString today = tolka::TodayJalali();
        for (int i = 1; i <= kFactors; ++i) {
            // The named parameter :i fills ID, FC_FactorNo and FC_FishNo alike, so for i = 1 all
            // three are kHistory + 1.
            fac.bindValue(QStringLiteral(":i"), kHistory + i);
            fac.bindValue(QStringLiteral(":d"), today);
            // The hour is 8 + i * 14 / kFactors in integer arithmetic: i = 1 gives 08, i = 1000
            // gives 15 and i = 2000 gives 22. The minute is i % 60.
            fac.bindValue(QStringLiteral(":t"), QStringLiteral("%1:%2:00").arg(8 + i * 14 / kFactors, 2, 10, QLatin1Char('0'))
                                                    .arg(i % 60, 2, 10, QLatin1Char('0')));
            // As in the history, the account is customer 1 + i % 40, so the INNER JOIN on
            // Customers in the floor's query finds a customer for every factor.
            fac.bindValue(QStringLiteral(":a"), QStringLiteral("1030%1").arg(1 + i % 40, 6, 10, QLatin1Char('0')));
            fac.bindValue(QStringLiteral(":s"), 150000 + i * 10);
            // An odd i puts the whole sum in FC_NaghdSum and an even i puts it in FC_PosSum; the
            // other column is 0.
            fac.bindValue(QStringLiteral(":n"), i % 2 ? 150000 + i * 10 : 0);
            fac.bindValue(QStringLiteral(":p"), i % 2 ? 0 : 150000 + i * 10);
            // FC_SendType cycles 2, 3, 1 starting from i = 1.
            fac.bindValue(QStringLiteral(":st"), 1 + i % 3);
            // One factor in five (i = 5, 10, …) gets factorSaveTyp 2 and the others get 0.
            fac.bindValue(QStringLiteral(":sv"), i % 5 == 0 ? 2 : 0);
            // One factor in seven gets a description; the rest bind an empty QString.
            fac.bindValue(QStringLiteral(":des"), i % 7 == 0 ? QStringLiteral("بدون پیاز") : QString());
            tolka::ExecPrepared(fac);
        }
        tx.commit();
    }
};

// A function-local static, so the 100,000 goods, 50,000 customers and 102,000 factors are written
// on the first call only, and that call falls outside every timed interval.
Store& store() {
    static Store s;
    return s;
}

// Called first by every benchmark. It closes this thread's connection before pointing at the
// store's path, then replaces the cached settings with the desk identity, user, tax and currency
// the windows read.
void useStore() {
    store();
    tolka::CloseThreadConnection();
    tolka::SetDatabasePath(store().path);
    tolka::SettingsValues s;
    s.DeviceGUID = QStringLiteral("DESK-1");
    s.UserId = 1;
    s.TaxPercent = 9;
    s.CurrencyName = QStringLiteral("ریال");
    tolka::Settings().replace(s);
}

// CLOCK_PROCESS_CPUTIME_ID sums the CPU time of all the process's threads, including a writer
// thread or an index refresh; e.g. 1 s and 500,000 ns give 1000.5 ms.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Paints of a widget, to know a sample's interval held the grid's paint.
struct PaintCount : QObject {
    // Grows by one for each Paint event that reaches the watched widget.
    int paints = 0;
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    // Returning false lets every event go on to the widget, so counting never suppresses a paint.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Wall and processor milliseconds of each sample; recorded as <name>.p50/.p95/.p99 and
// <name>.cpu.p50/.cpu.p99.
struct Samples {
    // One entry per sample in each vector, at the same index, filled by stop().
    std::vector<double> wall, cpu;
    std::chrono::steady_clock::time_point w0;
    double c0 = 0;
    // CPU time is read before the wall clock here and after it in stop(), so the CPU interval
    // encloses the wall interval.
    void start() {
        c0 = cpuMs();
        w0 = std::chrono::steady_clock::now();
    }
    // Returns wall milliseconds; callers divide by 1000 because SetIterationTime takes seconds.
    double stop() {
        const double w = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count();
        wall.push_back(w);
        cpu.push_back(cpuMs() - c0);
        return w;
    }
    // The wall time gets p50, p95 and p99 and the CPU time only p50 and p99, both as benchmark
    // counters and through bench::Record under the name given.
    void report(benchmark::State& state, const std::string& name) {
        for (int p : {50, 95, 99}) {
            const double v = bench::Percentile(wall, p);
            state.counters["p" + std::to_string(p) + "_ms"] = v;
            bench::Record(name + ".p" + std::to_string(p), v);
        }
        for (int p : {50, 99}) {
            const double v = bench::Percentile(cpu, p);
            state.counters["cpu_p" + std::to_string(p) + "_ms"] = v;
            bench::Record(name + ".cpu.p" + std::to_string(p), v);
        }
    }
};

// One letter as a keyboard types it (QTest's keyClick knows Latin keys only).
void keyClick(QWidget* w, QChar c) { QTest::sendKeyEvent(QTest::Click, w, Qt::Key(0), QString(c), Qt::NoModifier); }

// The text before the keystroke, put in place outside the timing (its own search runs then).
void typedBefore(QLineEdit* edit, const QString& text) {
    // setText fires textChanged, so the search for the shorter text runs here; processEvents
    // drains it, and its paint, before the timing resumes.
    edit->setText(text);
    QApplication::processEvents();
}

// For "ab c" it yields "a", "ab", "ab c" and skips "ab ", because the text a sample ends on must
// end on the character the keystroke sends.
QStringList prefixes(const QString& typed) {
    QStringList out;
    for (int n = 1; n <= typed.size(); ++n)
        if (!typed.at(n - 1).isSpace()) out.append(typed.left(n));
    return out;
}

// Spins with a 2 ms sleep while a goods index refresh is reported, pumping events so the refresh
// can finish, then drains once more; it is called only outside timed intervals.
void waitForIndexRefresh() {
    while (tolka::dialogs::GoodsIndexRefreshing()) {
        QApplication::processEvents();
        QThread::msleep(2);
    }
    QApplication::processEvents();
}

// A keystroke in `edit`, timed with every event it left behind (the grid's paint among them).
template <class Before>
void keystrokes(benchmark::State& state, QLineEdit* edit, QWidget* grid, const QString& typed, Samples& s, Before&& before) {
    // A single counter for the whole run; each sample compares the count before and after its
    // keystroke.
    PaintCount paints(grid);
    const QStringList texts = prefixes(typed);
    int i = 0, painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The samples cycle through the prefixes; i is incremented before before(i) runs, so the
        // first call receives 1.
        const QString text = texts[i++ % texts.size()];
        // For the text "ab c" the box is set to "ab " and the keystroke below adds "c".
        typedBefore(edit, text.left(text.size() - 1));
        // Runs outside the timing, e.g. a write on another connection that the next keystroke's
        // search has to see.
        before(i);
        const int p0 = paints.paints;
        state.ResumeTiming();
        s.start();
        // The last character goes through the key event path, so the line edit's own insertion and
        // textChanged handling are timed.
        keyClick(edit, text.back());
        QApplication::processEvents();
        state.SetIterationTime(s.stop() / 1000.0);
        // The edit must hold the whole prefix afterwards; otherwise the keystroke never reached
        // the box and the run stops.
        if (edit->text() != text) {
            state.SkipWithError("the keystroke did not reach the box");
            break;
        }
        // Counts samples with at least one paint of the grid inside the timed interval.
        painted += paints.paints > p0;
    }
    // At least 90% of samples must include a paint: with 150 iterations, fewer than 135 painted
    // samples fail the run.
    if (painted * 10 < int(state.iterations()) * 9) state.SkipWithError("the grid was not painted after the keystrokes");
}

// Another connection writes, as the sale's writer or a waiter's phone does.
void onAnotherConnection(const std::function<void()>& write) {
    // The write runs on its own thread with its own connection to the same file. It is joined
    // before returning, so the write has committed before the keystroke; capturing write by
    // reference is therefore valid.
    std::thread([&] {
        tolka::SetDatabasePath(store().path);
        write();
        // The thread's connection is closed before the thread ends.
        tolka::CloseThreadConnection();
    }).join();
}

// A fixed date and time for every write, so the rows written by the benchmarks do not depend on
// when they run.
const tolka::sales::SaleClock kClock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};

// Five working lines under tempId 'bench' with goods 1 + (i * 5 + g) % 1000, e.g. i = 1 uses goods
// 7 to 11. Then the sale is saved through saveFactorDB; 5 lines of 1000 plus 90 tax give the
// payable 5450.
void deskSale(int i) {
    onAnotherConnection([i] {
        tolka::WriteTransaction tx;
        for (int g = 1; g <= 5; ++g)
            tolka::Exec(tx.db(), QStringLiteral("insert into StuffListTemp(StuffID, StuffCount, StuffPrice, TaxPrice, tempId, "
                                                "StuffUnit, DateCreated, TimeCreated) values (:i, 1, 1000, 90, 'bench', 'عدد', "
                                                "'1403/05/10', '10:00:00')"),
                        {{"i", 1 + (i * 5 + g) % 1000}});
        tx.commit();
        tolka::sales::DeskSaleInput in = bench::BenchCashSale();
        in.payable = in.cashPrice = 5450;
        tolka::sales::saveFactorDB(in, bench::BenchDesk(), kClock);
    });
}

// A factor with five lines of goods 1 to 5, with no receipt number and no stock movement, written
// by WriteFactor on the writer thread's own Db(); its description carries i % 20.
void waiterOrder(int i) {
    onAnotherConnection([i] {
        using tolka::sales::ColumnValues;
        tolka::sales::FactorSave f;
        f.issueReceiptNo = false;
        f.moveStock = false;
        f.userId = 1;
        f.deviceGuid = QStringLiteral("bench");
        f.columns = {{QStringLiteral("FC_SumPrice"), 5000}, {QStringLiteral("FC_GarsonID"), 1},
                     {QStringLiteral("FC_Des"), QStringLiteral("میز %1").arg(i % 20)}};
        for (int g = 1; g <= 5; ++g)
            f.lines.append(ColumnValues{{QStringLiteral("StuffID"), g}, {QStringLiteral("CountNo"), 1.0},
                                        {QStringLiteral("UnitPrice"), 1000}, {QStringLiteral("SumPrice"), 1000},
                                        {QStringLiteral("FinalCount"), 1.0}});
        tolka::sales::WriteFactor(f, kClock, tolka::Db());
    });
}

// --- goods search -------------------------------------------------------------------------------

void goodsSearch(benchmark::State& state, const std::string& name, void (*write)(int)) {
    // The dialog is built after useStore, so it reads the store's file and the settings just set.
    useStore();
    tolka::GoodsSearchDialog dlg(tolka::Db());
    dlg.resize(1200, 800);
    dlg.show();
    // Waits for the dialog's first index load to finish before taking reads0, so goods_reads
    // counts only reads made during the samples.
    waitForIndexRefresh();
    const int reads0 = tolka::dialogs::GoodsIndexReads();
    Samples s;
    // With no write function the hook does nothing. Otherwise it lets the previous sample's
    // refresh finish, then writes on another connection, so the keystroke meets a fresh change.
    keystrokes(state, dlg.nameSearchEdit, dlg.goodsGrid->viewport(), kTypedGoods, s, [&](int i) {
        if (!write) return;
        waitForIndexRefresh();
        write(i);
    });
    // Lets a refresh set off by the last write finish, so its read is counted in goods_reads.
    waitForIndexRefresh();
    s.report(state, name);
    // How many times the goods index was read over the run, e.g. 0 when no write ever prompted a
    // refresh.
    state.counters["goods_reads"] = tolka::dialogs::GoodsIndexReads() - reads0;
}
void BM_GoodsKeystroke(benchmark::State& state) { goodsSearch(state, "goods", nullptr); }
void BM_GoodsKeystrokeAfterSale(benchmark::State& state) { goodsSearch(state, "goods_after_sale", deskSale); }
void BM_GoodsKeystrokeAfterWaiterOrder(benchmark::State& state) { goodsSearch(state, "goods_after_waiter", waiterOrder); }

// The floor of a keystroke: the box's text as one LIKE per word, run into a query model of a
// bare grid.
struct BareSearch {
    // The window owns edit and grid as their parent; the model is a plain member that the grid
    // points at.
    QWidget window;
    QLineEdit* edit = new QLineEdit(&window);
    QTableView* grid = new QTableView(&window);
    QSqlQueryModel model;
    BareSearch(const QString& select, const QString& column, const QString& order) {
        auto* l = new QVBoxLayout(&window);
        l->addWidget(edit);
        l->addWidget(grid);
        grid->setModel(&model);
        window.resize(1200, 800);
        // For the text "ab c" the query becomes select … WHERE 1=1 AND column LIKE ? AND column
        // LIKE ? ORDER BY order DESC, bound to %ab% and %c%. Empty text has no words and lists
        // every row.
        QObject::connect(edit, &QLineEdit::textChanged, &window, [=, this](const QString& text) {
            const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            QString sql = select + QStringLiteral(" WHERE 1=1");
            for (int w = 0; w < words.size(); ++w) sql += QStringLiteral(" AND %1 LIKE ?").arg(column);
            QSqlQuery q(tolka::Db());
            q.prepare(sql + QStringLiteral(" ORDER BY ") + order + QStringLiteral(" DESC"));
            for (const QString& w : words) q.addBindValue(QLatin1Char('%') + w + QLatin1Char('%'));
            q.exec();
            // The model takes the already executed query by move and fetches its first rows for
            // the grid.
            model.setQuery(std::move(q));
        });
        window.show();
        QApplication::processEvents();
    }
};

// The same 150 keystrokes over the same goods, with no write hook, in a bare window of the same
// size.
void BM_FloorGoodsKeystroke(benchmark::State& state) {
    useStore();
    BareSearch bare(QStringLiteral("SELECT STF_Code, STF_Name, STF_SalePrice, STF_Remain FROM Stuff"), QStringLiteral("STF_Name"),
                    QStringLiteral("ID"));
    Samples s;
    keystrokes(state, bare.edit, bare.grid->viewport(), kTypedGoods, s, [](int) {});
    s.report(state, "floor_goods");
}

// --- customer search ----------------------------------------------------------------------------

void BM_CustomerKeystroke(benchmark::State& state) {
    useStore();
    // Built over the store's connection and shown at the same size as the floor's window; its own
    // first search is drained before sampling.
    tolka::CustomerSearchDialog dlg(tolka::Db());
    dlg.resize(1200, 800);
    dlg.show();
    QApplication::processEvents();
    Samples s;
    keystrokes(state, dlg.searchEdit, dlg.customersGrid->viewport(), kTypedCustomer, s, [](int) {});
    s.report(state, "customer");
}

// The same keystroke loop over the customers' name column.
void BM_FloorCustomerKeystroke(benchmark::State& state) {
    useStore();
    BareSearch bare(QStringLiteral("SELECT DTD_Name, RemainAcc, mobile FROM Customers"), QStringLiteral("DTD_Name"), QStringLiteral("ID"));
    Samples s;
    keystrokes(state, bare.edit, bare.grid->viewport(), kTypedCustomer, s, [](int) {});
    s.report(state, "floor_customer");
}

// --- recent factors -----------------------------------------------------------------------------

// Made, shown and its first rows painted.
template <class Make>
void openAndPaint(benchmark::State& state, Make&& make, const std::string& name) {
    // Each sample covers building the dialog, showing it, draining its events and grabbing it into
    // an image. The grab paints the widget, so the first rows are drawn inside the interval.
    Samples s;
    for (auto _ : state) {
        s.start();
        std::unique_ptr<QDialog> dlg = make();
        dlg->show();
        QApplication::processEvents();
        const QImage shot = dlg->grab().toImage();
        state.SetIterationTime(s.stop() / 1000.0);
        benchmark::DoNotOptimize(shot.isNull());
        state.PauseTiming();
        // Counted after the wall interval, from the first QTableView in the dialog.
        const int rows = dlg->findChild<QTableView*>()->model()->rowCount();
        // The dialog is destroyed and its pending events are drained outside the timing, so one
        // sample's teardown does not land in the next.
        dlg.reset();
        QApplication::processEvents();
        // Every sample must list all kFactors rows of the day.
        if (rows != kFactors) {
            state.SkipWithError("not every factor of the day listed");
            break;
        }
        state.ResumeTiming();
    }
    s.report(state, name);
}

void BM_RecentFactorsOpen(benchmark::State& state) {
    useStore();
    openAndPaint(state, [] { return std::make_unique<tolka::RecentFactorsDialog>(0); }, "factors");
}

// The floor: a bare dialog with one grid over the columns the cashier reads of the day's factors,
// fetched whole.
void BM_FloorRecentFactorsOpen(benchmark::State& state) {
    useStore();
    openAndPaint(state, [] {
        auto dlg = std::make_unique<QDialog>();
        dlg->resize(1100, 640);
        auto* grid = new QTableView(dlg.get());
        (new QVBoxLayout(dlg.get()))->addWidget(grid);
        // Parented to the dialog, so it is freed with it.
        auto* model = new QSqlQueryModel(dlg.get());
        QSqlQuery q(tolka::Db());
        // The INNER JOIN keeps only factors whose FC_AccCode matches a customer's DTD_FullCode;
        // every factor of the day uses 1030000001 to 1030000040, so none is lost. The LEFT JOIN
        // keeps factors that have no matching user.
        q.prepare(QStringLiteral("select Factor.ID, FC_SendType, FC_DateCreated, FC_TimeCreated, FC_FactorNo, FC_FishNo, "
                                 "Customers.DTD_Name, FC_SumPrice, FC_NaghdSum, FC_PosSum, FC_Des, UsersTbl.Usr_UN from Factor "
                                 "INNER JOIN Customers ON Factor.FC_AccCode = Customers.DTD_FullCode LEFT JOIN UsersTbl ON "
                                 "Factor.FC_UserCreated = UsersTbl.ID where Factor.FC_DateStr = ? ORDER BY Factor.ID DESC"));
        q.addBindValue(tolka::TodayJalali());
        q.exec();
        model->setQuery(std::move(q));
        while (model->canFetchMore()) model->fetchMore();
        grid->setModel(model);
        return dlg;
    }, "floor_factors");
}

// --- a scan on the desk -------------------------------------------------------------------------

QByteArray barcodeOf(int goods) { return QStringLiteral("62%1").arg(goods, 11, 10, QLatin1Char('0')).toLatin1(); }

// Used only by the floor: it replaces the DESK-1 working lines with goods 1 to kLines at count 1,
// copying code, name and sale price from Stuff in one transaction.
void deskLines() {
    tolka::WriteTransaction tx;
    tolka::Exec(tx.db(), QStringLiteral("delete from StuffListTemp where tempId='DESK-1'"));
    for (int g = 1; g <= kLines; ++g)
        tolka::Exec(tx.db(), QStringLiteral("insert into StuffListTemp(StuffID, StuffCode, StuffName, StuffCount, StuffPrice, TaxPrice, "
                                            "tempId, StuffUnit, StuffPriceSum, DateCreated, TimeCreated) select ID, STF_Code, STF_Name, 1, "
                                            "STF_SalePrice, 0, 'DESK-1', 'عدد', STF_SalePrice, '1403/05/10', '10:00:00' from Stuff "
                                            "where ID=:i"),
                    {{"i", g}});
    tx.commit();
}

// The desk reads its device from the DESK-1 setting that useStore writes.
void BM_DeskScan(benchmark::State& state) {
    useStore();
    tolka::DeskWindow desk;
    desk.resize(1366, 768);
    desk.show();
    QTest::qWait(300);  // the goods pages' timers
    // The widgets are found by object name; if any is missing the run is skipped instead of
    // sampling.
    auto* customer = desk.findChild<QWidget*>(QStringLiteral("customerBox"));
    auto* barcode = desk.findChild<QLineEdit*>(QStringLiteral("barcodeEdit"));
    auto* grid = desk.findChild<QTableView*>(QStringLiteral("linesGrid"));
    if (!customer || !barcode || !grid) {
        state.SkipWithError("desk widgets not found");
        return;
    }
    QTest::keyClick(customer, Qt::Key_Down);  // the first customer
    QApplication::processEvents();
    // Builds the invoice through the real scan path: goods 1 to kLines, one Enter each, so the
    // desk ends up with kLines distinct lines.
    for (int g = 1; g <= kLines; ++g) {  // the invoice so far, scanned line by line
        barcode->setFocus();
        barcode->setText(QString::fromLatin1(barcodeOf(g)));
        QTest::keyClick(barcode, Qt::Key_Return);
    }
    QApplication::processEvents();
    PaintCount paints(grid->viewport());
    int i = 0, painted = 0;
    Samples s;
    for (auto _ : state) {
        state.PauseTiming();
        barcode->setFocus();
        // Goods 1 + (i * 37) % kLines: i = 0 gives 1, i = 1 gives 38 and i = 5 gives 6. Since 37
        // and 180 share no factor, the first 180 samples hit every line once.
        barcode->setText(QString::fromLatin1(barcodeOf(1 + (i++ * 37) % kLines)));  // the scanner's characters
        QApplication::processEvents();
        // The row count before the scan is kept so a merge can be told apart from an added line.
        const int rows = grid->model()->rowCount(), p0 = paints.paints;
        state.ResumeTiming();
        s.start();
        QTest::keyClick(barcode, Qt::Key_Return);
        QApplication::processEvents();
        state.SetIterationTime(s.stop() / 1000.0);
        painted += paints.paints > p0;
        // A merge leaves the desk at exactly kLines rows. Anything else means the scan added or
        // dropped a line, and the row counts and the chosen customer are printed before stopping.
        if (grid->model()->rowCount() != rows || rows != kLines) {
            std::fprintf(stderr, "rows %d -> %d, customer '%s'\n", rows, grid->model()->rowCount(),
                         qPrintable(customer->property("currentText").toString()));
            state.SkipWithError("the scan did not merge into its line");
            break;
        }
    }
    // The same 90% paint rule as the keystroke loop, over the lines grid.
    if (painted * 10 < int(state.iterations()) * 9) state.SkipWithError("the lines were not painted after the scans");
    s.report(state, "scan");
}

// The floor: the goods read by barcode, the line's count raised and the totals summed in raw
// SQLite, then the line's cells set in a bare grid of the same rows.
void BM_FloorDeskScan(benchmark::State& state) {
    useStore();
    // The working lines must be in the file, since the floor's update matches them by StuffID.
    deskLines();
    // The thread's Qt connection is closed first, so the only connection open on the file during
    // sampling is the raw one below.
    tolka::CloseThreadConnection();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(store().path).constData(), &db);
    sqlite3_stmt *find = nullptr, *bump = nullptr, *sum = nullptr;
    sqlite3_prepare_v2(db, "select ID, STF_SalePrice from Stuff where STF_Barcode=?", -1, &find, nullptr);
    // RETURNING yields the raised count in the same step as the update, so no separate read is
    // needed.
    sqlite3_prepare_v2(db, "update StuffListTemp set StuffCount=StuffCount+1, StuffPriceSum=StuffPriceSum+StuffPrice "
                           "where tempId='DESK-1' and StuffID=? returning ID, StuffCount", -1, &bump, nullptr);
    sqlite3_prepare_v2(db, "select count(*), sum(StuffPriceSum) from StuffListTemp where tempId='DESK-1'", -1, &sum, nullptr);
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* total = new QLineEdit(&window);
    auto* grid = new QTableView(&window);
    // 180 rows by 4 columns, standing in for the desk's lines; only column 2 changes during a
    // sample.
    QStandardItemModel model(kLines, 4);
    for (int r = 0; r < kLines; ++r) {
        model.setItem(r, 0, new QStandardItem(QStringLiteral("K%1").arg(r + 1)));
        model.setItem(r, 1, new QStandardItem(QStringLiteral("نام کالا %1").arg(r + 1)));
        model.setItem(r, 2, new QStandardItem(QStringLiteral("1")));
        model.setItem(r, 3, new QStandardItem(QStringLiteral("1,000")));
    }
    grid->setModel(&model);
    auto* l = new QVBoxLayout(&window);
    l->addWidget(edit);
    l->addWidget(grid);
    l->addWidget(total);
    window.resize(1366, 768);
    window.show();
    QApplication::processEvents();
    // On Enter: find the goods by barcode, and stop if there is none. Then raise its line in an
    // immediate transaction, re-sum the totals, and update the one cell and the current row in the
    // grid.
    QObject::connect(edit, &QLineEdit::returnPressed, &window, [&] {
        const QByteArray code = edit->text().toLatin1();
        sqlite3_bind_text(find, 1, code.constData(), int(code.size()), SQLITE_STATIC);
        if (sqlite3_step(find) != SQLITE_ROW) return;
        const sqlite3_int64 goods = sqlite3_column_int64(find, 0);
        sqlite3_reset(find);
        sqlite3_exec(db, "begin immediate", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(bump, 1, goods);
        double count = 0;
        if (sqlite3_step(bump) == SQLITE_ROW) count = sqlite3_column_double(bump, 1);
        sqlite3_reset(bump);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_step(sum);
        total->setText(QString::number(sqlite3_column_int64(sum, 1)));
        sqlite3_reset(sum);
        // Goods n sits in row n - 1, because deskLines and the model both list goods 1 to kLines
        // in order, e.g. the barcode of goods 38 updates row 37.
        const int row = int(goods) - 1;
        model.item(row, 2)->setText(QString::number(count));
        grid->setCurrentIndex(model.index(row, 0));
        // Selecting the text leaves the box ready for the next scan to overwrite it.
        edit->selectAll();
    });
    PaintCount paints(grid->viewport());
    int i = 0, painted = 0;
    Samples s;
    for (auto _ : state) {
        state.PauseTiming();
        edit->setFocus();
        // The same barcode sequence as BM_DeskScan, so both touch the same lines in the same
        // order.
        edit->setText(QString::fromLatin1(barcodeOf(1 + (i++ * 37) % kLines)));
        QApplication::processEvents();
        const int p0 = paints.paints;
        state.ResumeTiming();
        s.start();
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        state.SetIterationTime(s.stop() / 1000.0);
        painted += paints.paints > p0;
    }
    if (painted * 10 < int(state.iterations()) * 9) state.SkipWithError("the lines were not painted after the scans");
    s.report(state, "floor_scan");
    // Every statement is finalized before the connection is closed.
    for (sqlite3_stmt* st : {find, bump, sum}) sqlite3_finalize(st);
    sqlite3_close(db);
}

}  // namespace

// Benchmarks run in registration order, each floor before its window. Manual time with fixed
// iteration counts means only the sampled intervals count, not setup such as the first build of
// the store.
BENCHMARK(BM_FloorGoodsKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_GoodsKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_GoodsKeystrokeAfterSale)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_GoodsKeystrokeAfterWaiterOrder)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_FloorCustomerKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_CustomerKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(120);
BENCHMARK(BM_FloorRecentFactorsOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_RecentFactorsOpen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_FloorDeskScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(BM_DeskScan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(150);

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when QT_QPA_PLATFORM is unset or empty, so the
    // windows need no display.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // Every widget, both the windows' and the floors', lays out right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    tolka::LoadBundledFonts();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each entry pairs a window's recorded name with its floor's recorded name under a label.
    bench::PrintGoals({
        {"goods search keystroke, 100,000 goods", "goods", "floor_goods", 10},
        {"goods search keystroke right after a sale", "goods_after_sale", "floor_goods", 10},
        {"goods search keystroke right after a waiter order", "goods_after_waiter", "floor_goods", 10},
        {"customer search keystroke, 50,000 customers", "customer", "floor_customer", 10},
        {"recent factors (F7) opened, 2,000 of the day", "factors", "floor_factors", 50},
        {"a scan on the desk, 180 lines", "scan", "floor_scan", 5},
    });
    // The main thread's connection is closed before the process exits.
    tolka::CloseThreadConnection();
    return 0;
}
