// A barcode pick at the desk over a store of 100,000 goods with a 200-line invoice: find the
// goods, propose the count, fill the panel, add or merge the line in its own transaction and
// recompute the totals. The floor is raw sqlite3 running the same statements, prepared once,
// on the same kind of file (WAL, synchronous=FULL).
#include "desk/Goods.h"
#include "desk/WorkingLines.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

// Builds one store of 100,000 goods with a 200-line working invoice, then times a single barcode
// pick two ways: through the desk's own calls in pick(), and through Raw, which runs hand-prepared
// sqlite3 statements on the same file. Each way is measured both merging into a line that is
// already on the invoice and adding a new line, which is deleted again outside the measured part.
// Latencies stores per-pick microseconds, timed by start() and stop(), and reports p50 and p99 as
// counters.
constexpr int kGoods = 100000;
constexpr int kInvoiceLines = 200;
// Both sides write their lines under this tempId, so the raw side merges into the same 200 lines
// that Store created through the desk.
const char* const kTempId = "BENCH-DESK";

struct Latencies {
    std::vector<double> us;
    std::chrono::steady_clock::time_point t0;
    void start() { t0 = std::chrono::steady_clock::now(); }
    void stop() { us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count()); }
    void report(benchmark::State& state) {
        if (us.empty()) return;
        std::sort(us.begin(), us.end());
        // Samples are sorted ascending; p50 is the middle sample, and p99 is the sample at index
        // size*99/100, capped at the last index. With 2,000 samples that is index 1980.
        state.counters["p50_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    }
};

// "62" followed by the ID zero-padded to 11 digits, so ID 7 becomes "6200000000007"; each ID gives
// exactly one barcode.
QString barcodeOf(int id) { return QStringLiteral("62%1").arg(id, 11, 10, QLatin1Char('0')); }

// The store's folder: the system's temporary folder, or BENCH_DB_DIR (a tmpfs there takes the
// disk's flush out of both sides and leaves the cost of the logic).
QString benchDir() {
    const QString d = qEnvironmentVariable("BENCH_DB_DIR");
    // QTemporaryDir replaces the XXXXXX with a unique name and removes the folder when Store is
    // destroyed.
    return (d.isEmpty() ? QDir::tempPath() : d) + QStringLiteral("/desk-bench-XXXXXX");
}

// One store for the whole run: 100,000 goods in 20 groups, two units, and 200 working lines.
struct Store {
    QTemporaryDir dir{benchDir()};
    QString path;
    Store() {
        path = dir.filePath(QStringLiteral("Tolka.db"));
        QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
        // The copy is made readable and writable by the owner, because the file is written to from
        // here on.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // Drops this thread's connection before the path changes, so the writes that follow go to
        // the new file.
        tolka::CloseThreadConnection();
        tolka::SetDatabasePath(path);
        tolka::WriteTransaction tx;
        // Unit 1 and unit 2 are the part and total units of every goods row below; the raw pick
        // binds the same two names and the box count of 12.
        tolka::Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ) values(1,'عدد',2),(2,'کارتن',2)"));
        QSqlQuery ins = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_BuyPrice,STF_Barcode,STF_GRP,STF_PartUnit,"
            "STF_TotalUnit,STF_BoxCount,STF_BarcodePerc,STF_Remain) values(:i,:c,:n,:p,:b,:bc,:g,1,2,12,5,100)"));
        for (int i = 1; i <= kGoods; ++i) {
            ins.bindValue(QStringLiteral(":i"), i);
            ins.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
            ins.bindValue(QStringLiteral(":n"), QStringLiteral("کالای شماره %1").arg(i));
            // Prices repeat every 500 IDs: i = 3 sells at 1,750 and buys at 800.
            ins.bindValue(QStringLiteral(":p"), 1000 + (i % 500) * 250);
            ins.bindValue(QStringLiteral(":b"), 500 + (i % 500) * 100);
            ins.bindValue(QStringLiteral(":bc"), barcodeOf(i));
            ins.bindValue(QStringLiteral(":g"), i % 20 + 1);
            tolka::ExecPrepared(ins);
        }
        tx.commit();
        // After the commit, goods 1 to 200 are each added once with a count of 1 through the
        // desk's own add path, so the merge benchmarks always find their line on the invoice.
        const tolka::desk::DeskContext c = ctx();
        for (int i = 1; i <= kInvoiceLines; ++i) {
            const auto row = tolka::desk::FindGoodsByBarcode(c.db, barcodeOf(i)).value(0);
            tolka::desk::AddSelectedStuff(c, {true, 0}, 1,
                                          tolka::desk::SelectedFromGoods(c.db, row, tolka::desk::PickSource::DeskList, 1));
        }
    }
    static tolka::desk::DeskContext ctx() {
        tolka::desk::DeskContext c;
        c.db = tolka::Db();
        c.tempId = QString::fromLatin1(kTempId);
        c.userId = 1;
        c.taxPercent = 9;
        return c;
    }
};

Store& store() {
    static Store s;
    return s;
}

// What Enter in the barcode box does, without the window.
void pick(const tolka::desk::DeskContext& c, const QString& barcode) {
    // first() needs at least one row; every barcode passed in is built by barcodeOf for an ID that
    // Store inserted.
    const auto found = tolka::desk::FindGoodsByBarcode(c.db, barcode);
    const auto& row = found.first();
    const double count = tolka::desk::ProposeCount(c, row.STF_Code);
    const auto s = tolka::desk::SelectedFromGoods(c.db, row, tolka::desk::PickSource::DeskList, count);
    tolka::desk::AddSelectedStuff(c, {true, 0}, 1, s);
    benchmark::DoNotOptimize(tolka::desk::CalcList(c));
}

void BM_DeskPickMerge(benchmark::State& state) {
    store();
    const auto c = Store::ctx();
    Latencies lat;
    int i = 0;
    for (auto _ : state) {
        // Cycles through IDs 1 to 200, all already on the invoice, so each pick takes the merge
        // path.
        const QString barcode = barcodeOf(i++ % kInvoiceLines + 1);
        lat.start();
        pick(c, barcode);
        lat.stop();
    }
    lat.report(state);
}

void BM_DeskPickAdd(benchmark::State& state) {
    store();
    const auto c = Store::ctx();
    Latencies lat;
    int i = 0;
    for (auto _ : state) {
        // IDs start at 201, past the invoice lines, and wrap after 99,800; with 2,000 iterations
        // only IDs 201 to 2200 are used.
        const int id = kInvoiceLines + 1 + (i++ % (kGoods - kInvoiceLines));
        lat.start();
        pick(c, barcodeOf(id));
        lat.stop();
        // The added line is deleted so the next pick again sees 200 lines; Latencies brackets only
        // the pick, so the delete never reaches its counters.
        state.PauseTiming();  // back to 200 lines
        tolka::Exec(c.db, QStringLiteral("delete from StuffListTemp where StuffID=:i and tempId=:t"),
                    {{"i", id}, {"t", c.tempId}});
        state.ResumeTiming();
    }
    lat.report(state);
}

// --- The floor: the same statements with sqlite3, prepared once --------------------------------

struct Raw {
    sqlite3* db = nullptr;
    // Prepared once in the constructor and finalized in the destructor; run() resets each
    // statement after use so it can be stepped again.
    sqlite3_stmt *goods, *count, *unit, *begin, *find, *insert, *update, *commit, *totals, *del;
    explicit Raw(const QString& path) {
        sqlite3_open(QFile::encodeName(path).constData(), &db);
        // Configures this connection as WAL with synchronous=FULL, so each COMMIT waits for its
        // flush, and waits up to 10 seconds on a lock held elsewhere.
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=10000", nullptr, nullptr, nullptr);
        goods = prep("select ID,STF_Code,STF_Name,STF_Barcode,STF_GRP,STF_PartUnit,STF_TotalUnit,STF_BoxCount,"
                     "STF_WithoutTax,STF_SalePrice,STF_SalePrice2,STF_BuyPrice,STF_BarcodePerc,STF_Remain from Stuff "
                     "where STF_SalePrice <> 0 and STF_Barcode = ? ORDER BY ID DESC");
        count = prep("select StuffCount from StuffListTemp where StuffCode=? and tempId=? ORDER BY ID LIMIT 1");
        unit = prep("select STFD_Name from StuffDetails where ID=?");
        begin = prep("BEGIN IMMEDIATE");
        find = prep("select ID from StuffListTemp where StuffID=? and tempId=?");
        insert = prep("insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCode,StuffName,"
                      "StuffCount,StuffBox,StuffPrice,StuffPrice2,StuffPriceSum,StuffPrice2Sum,STF_BuyPrice,STF_PerCost,"
                      "TaxPrice,RemainStuffCount,STF_SalePrice,DisPrice,tempId,StuffUnit,TotalUnit,countInBox) "
                      "Values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        update = prep("update StuffListTemp set StuffCount=?,StuffBox=?,StuffPriceSum=?,StuffPrice2Sum=?,StuffPrice=?,"
                      "StuffPrice2=?,TaxPrice=?,DisPrice=? where StuffID=? and tempId=?");
        commit = prep("COMMIT");
        totals = prep("select count(*), sum(StuffPriceSum), sum(TaxPrice), sum(DisPrice) from StuffListTemp where tempId=?");
        del = prep("delete from StuffListTemp where StuffID=? and tempId=?");
    }
    ~Raw() {
        for (sqlite3_stmt* s : {goods, count, unit, begin, find, insert, update, commit, totals, del}) sqlite3_finalize(s);
        sqlite3_close(db);
    }
    // SQLITE_PREPARE_PERSISTENT tells SQLite that the statement will be kept and reused many
    // times.
    sqlite3_stmt* prep(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
        return s;
    }
    // Steps until no row is left, then resets; the bindings stay in place after the reset, so the
    // next use rebinds only the parameters it changes.
    static void run(sqlite3_stmt* s) {
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
        sqlite3_reset(s);
    }

    void pick(const QByteArray& barcode) {
        // SQLITE_STATIC means SQLite does not copy the text, so barcode must stay alive until the
        // statement is reset.
        sqlite3_bind_text(goods, 1, barcode.constData(), int(barcode.size()), SQLITE_STATIC);
        sqlite3_step(goods);
        const sqlite3_int64 id = sqlite3_column_int64(goods, 0);
        // Copied out before run(goods) resets the statement, since the column pointers are no
        // longer valid after the reset.
        const QByteArray code(reinterpret_cast<const char*>(sqlite3_column_text(goods, 1)));
        const QByteArray name(reinterpret_cast<const char*>(sqlite3_column_text(goods, 2)));
        const sqlite3_int64 price = sqlite3_column_int64(goods, 9);
        run(goods);
        sqlite3_bind_text(count, 1, code.constData(), int(code.size()), SQLITE_STATIC);
        sqlite3_bind_text(count, 2, kTempId, -1, SQLITE_STATIC);
        // Proposes the count already on a line with that code plus one, or 1 when the code has no
        // line yet.
        const double c = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_double(count, 0) + 1 : 1;
        run(count);
        // Both unit names are read and then discarded, so the lookups cost the same as they do on
        // the desk side.
        for (int u : {1, 2}) {
            sqlite3_bind_int(unit, 1, u);
            run(unit);
        }
        // BEGIN IMMEDIATE takes the write lock before the lookup, so the existence check and the
        // insert or update run under one lock.
        run(begin);
        sqlite3_bind_int64(find, 1, id);
        sqlite3_bind_text(find, 2, kTempId, -1, SQLITE_STATIC);
        const bool exists = sqlite3_step(find) == SQLITE_ROW;
        run(find);
        if (exists) {
            sqlite3_bind_double(update, 1, c);
            sqlite3_bind_int(update, 2, 0);
            // The one price read from the goods row fills parameters 3 to 8.
            for (int k = 3; k <= 8; ++k) sqlite3_bind_int64(update, k, price);
            sqlite3_bind_int64(update, 9, id);
            sqlite3_bind_text(update, 10, kTempId, -1, SQLITE_STATIC);
            run(update);
        } else {
            sqlite3_bind_text(insert, 1, "1403/01/01", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 2, "10:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 3, 1);
            sqlite3_bind_int64(insert, 4, id);
            sqlite3_bind_text(insert, 5, code.constData(), int(code.size()), SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, name.constData(), int(name.size()), SQLITE_STATIC);
            sqlite3_bind_double(insert, 7, c);
            // The same price fills parameters 8 to 18, the price columns of the insert.
            for (int k = 8; k <= 18; ++k) sqlite3_bind_int64(insert, k, price);
            sqlite3_bind_text(insert, 19, kTempId, -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 20, "عدد", -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 21, "کارتن", -1, SQLITE_STATIC);
            sqlite3_bind_int(insert, 22, 12);
            run(insert);
        }
        // Totals are read after the commit, outside the transaction.
        run(commit);
        sqlite3_bind_text(totals, 1, kTempId, -1, SQLITE_STATIC);
        run(totals);
    }
};

void BM_RawSqlitePickMerge(benchmark::State& state) {
    // Closes the store layer's connection on this thread before the raw connection opens the same
    // file.
    tolka::CloseThreadConnection();
    Raw raw(store().path);
    Latencies lat;
    int i = 0;
    for (auto _ : state) {
        const QByteArray barcode = barcodeOf(i++ % kInvoiceLines + 1).toUtf8();
        lat.start();
        raw.pick(barcode);
        lat.stop();
    }
    lat.report(state);
}

void BM_RawSqlitePickAdd(benchmark::State& state) {
    tolka::CloseThreadConnection();
    Raw raw(store().path);
    Latencies lat;
    int i = 0;
    for (auto _ : state) {
        const int id = kInvoiceLines + 1 + (i++ % (kGoods - kInvoiceLines));
        const QByteArray barcode = barcodeOf(id).toUtf8();
        lat.start();
        raw.pick(barcode);
        lat.stop();
        state.PauseTiming();
        sqlite3_bind_int(raw.del, 1, id);
        sqlite3_bind_text(raw.del, 2, kTempId, -1, SQLITE_STATIC);
        Raw::run(raw.del);
        state.ResumeTiming();
    }
    lat.report(state);
}

}  // namespace

// Without manual time the library reports the wall time of each iteration; the p50 and p99
// counters come from Latencies alone.
BENCHMARK(BM_RawSqlitePickMerge)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_DeskPickMerge)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_RawSqlitePickAdd)->Unit(benchmark::kMicrosecond)->Iterations(2000);
BENCHMARK(BM_DeskPickAdd)->Unit(benchmark::kMicrosecond)->Iterations(2000);

int main(int argc, char** argv) {
    // A Qt application object exists for the whole run, before any store call is made.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tolka::CloseThreadConnection();
    return 0;
}
