// Saving a 20-line factor through the factor writer, against the floor: the same statements
// (working lines read, receipt number, factor number, stock, the factor row and its lines with
// every column the desk writes) as raw prepared SQLite in one transaction on the same kind of
// file. Each runs on the disk's temporary folder (argument 0)
// and on tmpfs /dev/shm (argument 1), where the commit costs no disk wait and the CPU shows.
#include "BenchStore.h"
#include "Figures.h"
#include "sales/DeskSale.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <vector>

namespace {

// The number of working lines AddDeskSaleLines puts in each fresh store, and so the number of
// lines every save writes.
constexpr int kLines = 20;

// Per-save latencies, reported as p50 and p99 in microseconds.
struct Latencies {
    // One entry per save, in microseconds.
    std::vector<double> us;
    std::chrono::steady_clock::time_point t0;
    void start() { t0 = std::chrono::steady_clock::now(); }
    void stop() { us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count()); }
    void report(benchmark::State& state, const std::string& name) {
        // A run with no samples records nothing.
        if (us.empty()) return;
        double sum = 0;
        for (double u : us) sum += u;
        // Argument 1 adds .tmpfs and argument 0 adds .disk to the name, e.g. writer.tmpfs.p50; the
        // mean is recorded, but only p50 and p99 become counters.
        const std::string where = state.range(0) ? ".tmpfs" : ".disk";
        bench::Record(name + where + ".mean", sum / double(us.size()));
        const double p50 = bench::Percentile(us, 50), p99 = bench::Percentile(us, 99);
        state.counters["p50_us"] = p50;
        state.counters["p99_us"] = p99;
        bench::Record(name + where + ".p50", p50);
        bench::Record(name + where + ".p99", p99);
    }
};

// A new store in the given folder with the 20 working lines added; both benchmarks start from this
// state.
QString freshDb(QTemporaryDir& dir) {
    const QString path = bench::FreshStore(dir.path());
    bench::AddDeskSaleLines(kLines);
    return path;
}

// Argument 1 uses /dev/shm only when it exists; otherwise both arguments use the temporary folder,
// still reported under their own suffixes.
QString dirFor(const benchmark::State& state) {
    return state.range(0) && QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/save-bench-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/save-bench-XXXXXX");
}

void BM_SaveFactorThroughWriter(benchmark::State& state) {
    // A new folder and store for each argument, removed when the function returns.
    QTemporaryDir dir(dirFor(state));
    freshDb(dir);
    const tolka::sales::DeskIdentity id = bench::BenchDesk();
    const tolka::sales::DeskSaleInput in = bench::BenchCashSale();
    const tolka::sales::SaleClock clock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};
    Latencies lat;
    for (auto _ : state) {
        lat.start();
        // A negative result counts as a failed save; the sample is still recorded.
        if (tolka::sales::saveFactorDB(in, id, clock) < 0) state.SkipWithError("save failed");
        lat.stop();
    }
    lat.report(state, "writer");
    // The connection is closed before the folder is removed at scope exit.
    tolka::CloseThreadConnection();
}

// A value bound as the store keeps it, converted once before the timing.
struct RawValue {
    // The kind decides which sqlite3_bind_* call bindRaw uses; Null binds SQL NULL.
    enum { Null, Int, Real, Text } kind = Null;
    sqlite3_int64 i = 0;
    double d = 0;
    QByteArray text;
};

// Integer types and Bool become Int (true gives 1), Double becomes Real, and QString becomes UTF-8
// Text. Any other type, an invalid QVariant included, stays Null.
RawValue rawValue(const QVariant& v) {
    RawValue r;
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong: case QMetaType::Bool:
        r.kind = RawValue::Int;
        r.i = v.toLongLong();
        break;
    case QMetaType::Double: r.kind = RawValue::Real; r.d = v.toDouble(); break;
    case QMetaType::QString: r.kind = RawValue::Text; r.text = v.toString().toUtf8(); break;
    default: break;
    }
    return r;
}

// SQLITE_STATIC means SQLite does not copy the text, so the RawValue must outlive the statement's
// use of it; the value vectors here live until the statements are finalized.
void bindRaw(sqlite3_stmt* s, int at, const RawValue& v) {
    switch (v.kind) {
    case RawValue::Int: sqlite3_bind_int64(s, at, v.i); break;
    case RawValue::Real: sqlite3_bind_double(s, at, v.d); break;
    case RawValue::Text: sqlite3_bind_text(s, at, v.text.constData(), int(v.text.size()), SQLITE_STATIC); break;
    case RawValue::Null: sqlite3_bind_null(s, at); break;
    }
}

// For table T and names a,b it builds insert into T(a,b) values(?,?), one placeholder per name, in
// order.
QByteArray insertOf(const char* table, const QStringList& names) {
    return QByteArray("insert into ") + table + "(" + names.join(QLatin1Char(',')).toUtf8() + ") values(" +
           QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(QLatin1Char(',')).toUtf8() + ")";
}

// The floor: the same writes with sqlite3 directly, every statement (BEGIN and COMMIT too)
// prepared once: the desk's working
// lines read, receipt and factor numbers, stock, the factor row with every column the desk
// writes, its receipt number read back, and every line with every column.
void BM_SaveFactorRawSqlite(benchmark::State& state) {
    QTemporaryDir dir(dirFor(state));
    const QByteArray path = QFile::encodeName(freshDb(dir));
    const tolka::sales::DeskIdentity id = bench::BenchDesk();
    const tolka::sales::DeskSaleInput in = bench::BenchCashSale();
    // The column values the writer would build for the same sale, so the raw insert writes the
    // same columns; the store's connection is closed right after.
    const tolka::sales::FactorSave desk = tolka::sales::BuildDeskFactor(in, id, {QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")}, tolka::Db());
    tolka::CloseThreadConnection();

    QStringList factorNames = {QStringLiteral("FC_DateCreated"), QStringLiteral("FC_TimeCreated"), QStringLiteral("FC_UserCreated"),
                               QStringLiteral("FC_FactorType"), QStringLiteral("FC_FactorNo"), QStringLiteral("FC_FishNo"),
                               QStringLiteral("GUID"), QStringLiteral("FC_FundID"), QStringLiteral("FC_DocDate"),
                               QStringLiteral("FC_DateStr"), QStringLiteral("updStatus")};
    // Eleven values in the order of the eleven names above; slots 4 and 5 (FC_FactorNo, FC_FishNo)
    // start as Null and are set in each sample.
    std::vector<RawValue> factorValues = {rawValue(QStringLiteral("1403/05/10")), rawValue(QStringLiteral("10:00:00")),
                                          rawValue(0), rawValue(1), {}, {}, rawValue(QStringLiteral("bench")), rawValue(0),
                                          rawValue(QStringLiteral("1403/05/10")), rawValue(QStringLiteral("1403/05/10")), rawValue(1)};
    // The desk's columns and its new-only columns follow, so names and values grow in step.
    for (const auto& c : desk.columns + desk.newOnly) {
        factorNames << c.first;
        factorValues.push_back(rawValue(c.second));
    }
    QStringList lineNames;
    for (const auto& c : desk.lines.first()) lineNames << c.first;
    // These three line columns are not in the desk's lines; they are bound per sample at lineCols
    // + 1 to lineCols + 3.
    lineNames << QStringLiteral("FactorID") << QStringLiteral("Factor_No") << QStringLiteral("FactorType");
    std::vector<std::vector<RawValue>> lineValues;
    for (const auto& l : desk.lines) {
        std::vector<RawValue> v;
        for (const auto& c : l) v.push_back(rawValue(c.second));
        lineValues.push_back(std::move(v));
    }

    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    // WAL with synchronous=FULL, so each commit waits for its sync; on /dev/shm that wait is
    // small.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    // A statement that fails to prepare prints SQLite's message and returns null.
    auto prep = [db](const QByteArray& sql) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr) != SQLITE_OK) std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        return s;
    };
    sqlite3_stmt* begin = prep("BEGIN IMMEDIATE");
    sqlite3_stmt* commit = prep("COMMIT");
    sqlite3_stmt* readLines = prep("select StuffID,StuffCount,StuffBox,countInBox,StuffPrice,DisPrice,TaxPrice,StuffUnit,"
                                      "StuffDes,TotalUnit,DateCreated,TimeCreated,UserCreated "
                                      "from StuffListTemp where tempId='bench' order by ID");
    sqlite3_stmt* readSettings = prep("select timeWork,fishNo,fishDate from Settings");
    sqlite3_stmt* writeFish = prep("update Settings set fishNo=?");
    sqlite3_stmt* maxNo = prep("select FC_FactorNo from Factor where FC_FactorType = 1 order by FC_FactorNo desc limit 1");
    sqlite3_stmt* stock = prep("update Stuff set STF_Remain=STF_Remain-? where ID=?");
    sqlite3_stmt* factor = prep(insertOf("Factor", factorNames));
    sqlite3_stmt* fishBack = prep("select FC_FishNo from Factor where ID = ?");
    sqlite3_stmt* line = prep(insertOf("StuffList", lineNames));
    const int lineCols = int(lineValues.front().size());
    Latencies lat;
    for (auto _ : state) {
        lat.start();
        // The desk reads its working lines before the transaction.
        int columns = 0;
        // Non-null columns are counted so the read has a use and cannot be skipped.
        while (sqlite3_step(readLines) == SQLITE_ROW)
            for (int c = 0, n = sqlite3_column_count(readLines); c < n; ++c) columns += sqlite3_column_type(readLines, c) != SQLITE_NULL;
        sqlite3_reset(readLines);
        benchmark::DoNotOptimize(columns);
        // BEGIN IMMEDIATE takes the write lock before the reads that pick the numbers.
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_step(readSettings);
        // The next receipt number is the stored fishNo plus 1, e.g. 41 gives 42; it is written
        // back before the factor row.
        const sqlite3_int64 fish = sqlite3_column_int64(readSettings, 1) + 1;
        sqlite3_reset(readSettings);
        sqlite3_bind_int64(writeFish, 1, fish);
        sqlite3_step(writeFish);
        sqlite3_reset(writeFish);
        sqlite3_int64 no = 1;
        // The next number of factor type 1 is the highest existing plus 1, or 1 when there is
        // none.
        if (sqlite3_step(maxNo) == SQLITE_ROW) no = sqlite3_column_int64(maxNo, 0) + 1;
        sqlite3_reset(maxNo);
        // Stock of goods 1 to 20 goes down by 2.0, one update per line.
        for (size_t k = 0; k < lineValues.size(); ++k) {
            sqlite3_bind_double(stock, 1, 2.0);
            sqlite3_bind_int64(stock, 2, sqlite3_int64(k + 1));
            sqlite3_step(stock);
            sqlite3_reset(stock);
        }
        // The numbers picked in this sample fill the two reserved slots before every column is
        // bound in order.
        factorValues[4] = rawValue(qint64(no));
        factorValues[5] = rawValue(qint64(fish));
        for (size_t k = 0; k < factorValues.size(); ++k) bindRaw(factor, int(k) + 1, factorValues[k]);
        sqlite3_step(factor);
        sqlite3_reset(factor);
        // The new factor's rowid is used for the receipt number read back and for each line's
        // FactorID.
        const sqlite3_int64 fid = sqlite3_last_insert_rowid(db);
        sqlite3_bind_int64(fishBack, 1, fid);
        sqlite3_step(fishBack);
        sqlite3_reset(fishBack);
        for (const auto& l : lineValues) {
            for (int k = 0; k < lineCols; ++k) bindRaw(line, k + 1, l[k]);
            sqlite3_bind_int64(line, lineCols + 1, fid);
            sqlite3_bind_int64(line, lineCols + 2, no);
            // FactorType is always 1, as in the maxNo query.
            sqlite3_bind_int64(line, lineCols + 3, 1);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
        sqlite3_step(commit);
        sqlite3_reset(commit);
        lat.stop();
    }
    lat.report(state, "raw");
    // Every statement is finalized before the connection is closed.
    for (sqlite3_stmt* s : {begin, commit, readLines, readSettings, writeFish, maxNo, stock, factor, fishBack, line}) sqlite3_finalize(s);
    sqlite3_close(db);
}

}  // namespace

// Each benchmark runs for argument 0 (disk) and argument 1 (tmpfs), 400 saves each, the raw floor
// first.
BENCHMARK(BM_SaveFactorRawSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_SaveFactorThroughWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(400);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Each entry puts the writer's recorded figure against the raw figure of the same storage and
    // statistic.
    bench::PrintRatios({
        {"save of a 20-line factor, tmpfs (mean us)", "writer.tmpfs.mean", "raw.tmpfs.mean"},
        {"save of a 20-line factor, tmpfs (p50 us)", "writer.tmpfs.p50", "raw.tmpfs.p50"},
        {"save of a 20-line factor, tmpfs (p99 us)", "writer.tmpfs.p99", "raw.tmpfs.p99"},
        {"save of a 20-line factor, disk (mean us)", "writer.disk.mean", "raw.disk.mean"},
        {"save of a 20-line factor, disk (p99 us)", "writer.disk.p99", "raw.disk.p99"},
    });
    return 0;
}
