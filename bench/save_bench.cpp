// Saving a 20-line factor through the factor writer, against the floor: the same statements
// (receipt number, factor number, stock, factor row, lines) as raw prepared SQLite in one
// transaction on the same kind of file. Each runs on the disk's temporary folder (argument 0)
// and on tmpfs /dev/shm (argument 1), where the commit costs no disk wait and the CPU shows.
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
#include <chrono>
#include <vector>

namespace {

constexpr int kLines = 20;

// Per-save latencies, reported as p50 and p99 in microseconds.
struct Latencies {
    std::vector<double> us;
    std::chrono::steady_clock::time_point t0;
    void start() { t0 = std::chrono::steady_clock::now(); }
    void stop() { us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count()); }
    void report(benchmark::State& state, const std::string& name) {
        if (us.empty()) return;
        double sum = 0;
        for (double u : us) sum += u;
        const std::string where = state.range(0) ? ".tmpfs" : ".disk";
        bench::Record(name + where + ".mean", sum / double(us.size()));
        const double p50 = bench::Percentile(us, 50), p99 = bench::Percentile(us, 99);
        state.counters["p50_us"] = p50;
        state.counters["p99_us"] = p99;
        bench::Record(name + where + ".p50", p50);
        bench::Record(name + where + ".p99", p99);
    }
};

QString freshDb(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("Tolka.db"));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    tolka::CloseThreadConnection();
    tolka::SetDatabasePath(path);
    tolka::WriteTransaction tx;
    for (int i = 1; i <= kLines; ++i) {
        tolka::Exec(tx.db(), QStringLiteral("insert into Stuff(ID, STF_Name, STF_SalePrice, STF_Remain) values (:i, 'x', 1000, 1000)"),
                    {{"i", i}});
        tolka::Exec(tx.db(), QStringLiteral("insert into StuffListTemp(StuffID, StuffCount, StuffPrice, TaxPrice, tempId, "
                                            "StuffUnit, DateCreated, TimeCreated) values (:i, 2, 1000, 90, 'bench', 'عدد', "
                                            "'1403/05/10', '10:00:00')"),
                    {{"i", i}});
    }
    tx.commit();
    return path;
}

QString dirFor(const benchmark::State& state) {
    return state.range(0) && QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/save-bench-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/save-bench-XXXXXX");
}

void BM_SaveFactorThroughWriter(benchmark::State& state) {
    QTemporaryDir dir(dirFor(state));
    freshDb(dir);
    tolka::sales::DeskIdentity id;
    id.deviceGuid = QStringLiteral("bench");
    id.storeId = QStringLiteral("1");
    tolka::sales::DeskSaleInput in;
    in.payable = 41800;
    in.cashPrice = 41800;
    const tolka::sales::SaleClock clock{QStringLiteral("1403/05/10"), QStringLiteral("10:00:00")};
    Latencies lat;
    for (auto _ : state) {
        lat.start();
        if (tolka::sales::saveFactorDB(in, id, clock) < 0) state.SkipWithError("save failed");
        lat.stop();
    }
    lat.report(state, "writer");
    tolka::CloseThreadConnection();
}

// The floor: the same rows written with sqlite3 directly, statements prepared once.
void BM_SaveFactorRawSqlite(benchmark::State& state) {
    QTemporaryDir dir(dirFor(state));
    const QByteArray path = QFile::encodeName(freshDb(dir));
    tolka::CloseThreadConnection();
    sqlite3* db = nullptr;
    sqlite3_open(path.constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    auto prep = [db](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        return s;
    };
    sqlite3_stmt* readSettings = prep("select timeWork,fishNo,fishDate from Settings");
    sqlite3_stmt* writeFish = prep("update Settings set fishNo=?");
    sqlite3_stmt* maxNo = prep("select FC_FactorNo from Factor where FC_FactorType = 1 order by FC_FactorNo desc limit 1");
    sqlite3_stmt* readLines = prep("select StuffID,StuffCount,StuffPrice,TaxPrice,StuffUnit from StuffListTemp where tempId='bench'");
    sqlite3_stmt* stock = prep("update Stuff set STF_Remain=STF_Remain-? where ID=?");
    sqlite3_stmt* factor = prep("insert into Factor(FC_DateCreated,FC_TimeCreated,FC_FactorType,FC_FactorNo,FC_FishNo,GUID,"
                                "FC_SumPrice,FC_NaghdSum,FC_StuffList,updStatus) values('1403/05/10','10:00:00',1,?,?,'bench',41800,41800,',1,',1)");
    sqlite3_stmt* line = prep("insert into StuffList(StuffID,CountNo,UnitPrice,SumPrice,TaxPrice,SumPriceAfterTax,FactorID,"
                              "Factor_No,FactorType,FinalCount,StuffUnit) values(?,?,?,?,?,?,?,?,1,?,?)");
    Latencies lat;
    for (auto _ : state) {
        lat.start();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(readSettings);
        const sqlite3_int64 fish = sqlite3_column_int64(readSettings, 1) + 1;
        sqlite3_reset(readSettings);
        sqlite3_bind_int64(writeFish, 1, fish);
        sqlite3_step(writeFish);
        sqlite3_reset(writeFish);
        sqlite3_int64 no = 1;
        if (sqlite3_step(maxNo) == SQLITE_ROW) no = sqlite3_column_int64(maxNo, 0) + 1;
        sqlite3_reset(maxNo);
        sqlite3_bind_int64(factor, 1, no);
        sqlite3_bind_int64(factor, 2, fish);
        sqlite3_step(factor);
        sqlite3_reset(factor);
        const sqlite3_int64 fid = sqlite3_last_insert_rowid(db);
        while (sqlite3_step(readLines) == SQLITE_ROW) {
            const sqlite3_int64 sid = sqlite3_column_int64(readLines, 0);
            const double count = sqlite3_column_double(readLines, 1);
            const sqlite3_int64 price = sqlite3_column_int64(readLines, 2);
            const sqlite3_int64 tax = sqlite3_column_int64(readLines, 3);
            sqlite3_bind_double(stock, 1, count);
            sqlite3_bind_int64(stock, 2, sid);
            sqlite3_step(stock);
            sqlite3_reset(stock);
            sqlite3_bind_int64(line, 1, sid);
            sqlite3_bind_double(line, 2, count);
            sqlite3_bind_int64(line, 3, price);
            sqlite3_bind_int64(line, 4, sqlite3_int64(price * count));
            sqlite3_bind_int64(line, 5, tax);
            sqlite3_bind_int64(line, 6, sqlite3_int64(price * count) + tax);
            sqlite3_bind_int64(line, 7, fid);
            sqlite3_bind_int64(line, 8, no);
            sqlite3_bind_double(line, 9, count);
            sqlite3_bind_text(line, 10, sqlite3_column_text(readLines, 4) ? reinterpret_cast<const char*>(sqlite3_column_text(readLines, 4)) : "", -1, SQLITE_TRANSIENT);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
        sqlite3_reset(readLines);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        lat.stop();
    }
    lat.report(state, "raw");
    for (sqlite3_stmt* s : {readSettings, writeFish, maxNo, readLines, stock, factor, line}) sqlite3_finalize(s);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_SaveFactorRawSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(400);
BENCHMARK(BM_SaveFactorThroughWriter)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(400);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintRatios({
        {"save of a 20-line factor, tmpfs (mean us)", "writer.tmpfs.mean", "raw.tmpfs.mean"},
        {"save of a 20-line factor, tmpfs (p50 us)", "writer.tmpfs.p50", "raw.tmpfs.p50"},
        {"save of a 20-line factor, tmpfs (p99 us)", "writer.tmpfs.p99", "raw.tmpfs.p99"},
        {"save of a 20-line factor, disk (mean us)", "writer.disk.mean", "raw.disk.mean"},
        {"save of a 20-line factor, disk (p99 us)", "writer.disk.p99", "raw.disk.p99"},
    });
    return 0;
}
