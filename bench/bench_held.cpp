// Holding and resuming a 200-line invoice at the desk, against raw sqlite3 writing the same rows
// (one transaction, statements prepared once) on the same kind of file (WAL, synchronous=FULL).
// BENCH_DB_DIR=/dev/shm takes the disk's flush out of both sides.
#include "desk/HeldInvoices.h"
#include "desk/WorkingLines.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// Number of goods seeded and of working lines written per fill, so every hold and resume moves 200
// rows.
constexpr int kLines = 200;
// Working-line key shared by the store-layer context and the raw statements, so both sides read,
// delete and refill the same StuffListTemp rows.
const char* const kTempId = "BENCH-HELD";

// QTemporaryDir replaces the trailing XXXXXX with unique characters; an unset or empty
// BENCH_DB_DIR falls back to the system temp directory.
QString benchDir() {
    const QString d = qEnvironmentVariable("BENCH_DB_DIR");
    return (d.isEmpty() ? QDir::tempPath() : d) + QStringLiteral("/held-bench-XXXXXX");
}

// One working store for all four benchmarks: the template copied into a temporary directory that
// is removed with the object, a customer 1 with account code 100, goods 1..200, and the 200
// working lines.
struct Store {
    QTemporaryDir dir{benchDir()};
    QString path;
    Store() {
        path = dir.filePath(QStringLiteral("Tolka.db"));
        QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        // The thread's connection is closed before the path changes, so the transaction below
        // opens a connection on the new file.
        tolka::CloseThreadConnection();
        tolka::SetDatabasePath(path);
        tolka::WriteTransaction tx;
        tolka::Exec(tx.db(), QStringLiteral("insert into Customers(ID,DTD_Name,DTD_FullCode) values(1,'نقدی','100')"));
        // Prepared once and rebound per row, the same way the raw floor prepares its statements.
        QSqlQuery goods = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_SalePrice2,STF_BuyPrice) values(:i,:c,:n,:p,0,500)"));
        for (int i = 1; i <= kLines; ++i) {
            goods.bindValue(QStringLiteral(":i"), i);
            goods.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
            goods.bindValue(QStringLiteral(":n"), QStringLiteral("کالای شماره %1").arg(i));
            // Sale price 1000 + i, e.g. good 7 sells at 1007; fillLines uses the same formula for
            // StuffPrice.
            goods.bindValue(QStringLiteral(":p"), 1000 + i);
            tolka::ExecPrepared(goods);
        }
        tx.commit();
        fillLines();
    }
    // Db() is read when ctx() is called, giving the store layer's connection for the calling
    // thread; callers build the Store first, so it points at the copied file.
    tolka::desk::DeskContext ctx() const {
        tolka::desk::DeskContext c;
        c.db = tolka::Db();
        c.tempId = QString::fromLatin1(kTempId);
        c.userId = 1;
        return c;
    }
    // Clears the working lines of every tempId and rewrites all 200 under kTempId, giving each
    // benchmark the same starting rows whatever the previous one left.
    void fillLines() const {
        tolka::WriteTransaction tx;
        tolka::Exec(tx.db(), QStringLiteral("delete from StuffListTemp"));
        QSqlQuery ins = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into StuffListTemp(StuffID,StuffCode,StuffName,StuffCount,StuffPrice,StuffPriceSum,DisPrice,TaxPrice,"
            "StuffDes,tempId) values(:i,:c,'n',2,:p,:s,10,0,'',:t)"));
        for (int i = 1; i <= kLines; ++i) {
            ins.bindValue(QStringLiteral(":i"), i);
            ins.bindValue(QStringLiteral(":c"), QStringLiteral("C%1").arg(i));
            ins.bindValue(QStringLiteral(":p"), 1000 + i);
            // Line sum is count 2 × price minus discount 10, e.g. good 1: 2 × 1001 − 10 = 1992.
            ins.bindValue(QStringLiteral(":s"), 2 * (1000 + i) - 10);
            ins.bindValue(QStringLiteral(":t"), QString::fromLatin1(kTempId));
            tolka::ExecPrepared(ins);
        }
        tx.commit();
    }
};

// Built on first call and shared afterwards; each benchmark calls it before its timed loop, so the
// copy and seeding are never timed.
Store& store() {
    static Store s;
    return s;
}

// Header fields for a held invoice; payable 420000 matches the FC_SumPrice the raw floor writes.
tolka::sales::DeskSaleInput boxes() {
    tolka::sales::DeskSaleInput in;
    in.accCode = QStringLiteral("100");
    in.customerText = QStringLiteral("نقدی");
    in.payable = 420000;
    return in;
}

// Times only the hold of the 200 lines; each new draft is deleted with timing paused, so every
// iteration holds into the same table size.
void BM_Hold(benchmark::State& state) {
    Store& s = store();
    const auto c = s.ctx();
    for (auto _ : state) {
        const qint64 id = tolka::desk::SaveFactor_Draft(c, boxes(), QStringLiteral("1"));
        if (id <= 0) state.SkipWithError("hold failed");
        state.PauseTiming();
        tolka::desk::DeleteHeldInvoice(c.db, id);
        state.ResumeTiming();
    }
}

// One invoice is held before the loop and resumed on every iteration; afterwards it is deleted and
// the working lines refilled so later benchmarks start from Store's rows.
void BM_Resume(benchmark::State& state) {
    Store& s = store();
    const auto c = s.ctx();
    const qint64 id = tolka::desk::SaveFactor_Draft(c, boxes(), QStringLiteral("1"));
    for (auto _ : state) {
        if (!tolka::desk::ReadHeldInvoice(c.db, id) || !tolka::desk::ResumeHeldLines(c, id))
            state.SkipWithError("resume failed");
    }
    tolka::desk::DeleteHeldInvoice(c.db, id);
    s.fillLines();
}

// The floor: the same header and 200 line rows written with raw sqlite3, and the same 200 rows
// copied back into the working lines, each in one transaction with statements prepared once.
struct Raw {
    sqlite3* db = nullptr;
    Raw() {
        sqlite3_open_v2(store().path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(db, 10000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    }
    // Closes the raw connection when the benchmark function returns.
    ~Raw() { sqlite3_close(db); }
};

// store() is called only to make sure the file exists and is seeded before Raw opens its path.
void BM_RawHold(benchmark::State& state) {
    store();
    Raw r;
    sqlite3_stmt *head = nullptr, *sel = nullptr, *ins = nullptr;
    sqlite3_prepare_v2(r.db, "insert into Factor_Draft(FC_DateCreated,FC_AccCode,FC_SumPrice,factorCust) values(?,?,?,?)", -1, &head, nullptr);
    sqlite3_prepare_v2(r.db, "select StuffID,StuffCount,StuffPrice,DisPrice,TaxPrice,StuffDes,StuffUnit,TotalUnit,"
                             "DateCreated,TimeCreated,UserCreated,StuffBox,countInBox from StuffListTemp where tempId=?", -1, &sel, nullptr);
    sqlite3_prepare_v2(r.db, "insert into StuffList_Draft(StuffID,CountNo,UnitPrice,RialDiscount,SumPrice,SumPriceAfterStore,"
                             "TaxPrice,SumPriceAfterTax,Des,DiscountPrice,FactorID,FactorType,KolNo,FinalCount,StoreID,"
                             "SumPriceBeforeDis,StuffUnit,TotalUnit,DateStr,TimeStr,UserID,countInBox) "
                             "values(?,?,?,?,?,?,?,?,?,?,?,1,?,?,1,?,?,?,?,?,?,?)", -1, &ins, nullptr);
    for (auto _ : state) {
        // BEGIN IMMEDIATE takes the write lock at once, so the header and all 200 line inserts
        // commit together.
        sqlite3_exec(r.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(head, 1, "1403/01/01", -1, SQLITE_STATIC);
        sqlite3_bind_text(head, 2, "100", -1, SQLITE_STATIC);
        sqlite3_bind_int64(head, 3, 420000);
        sqlite3_bind_text(head, 4, "نقدی", -1, SQLITE_STATIC);
        sqlite3_step(head);
        sqlite3_reset(head);
        // Rowid of the header just written; every line row below is filed under it as FactorID.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(r.db);
        sqlite3_bind_text(sel, 1, kTempId, -1, SQLITE_STATIC);
        while (sqlite3_step(sel) == SQLITE_ROW) {
            // Count is StuffCount plus StuffBox × countInBox; fillLines leaves the box columns
            // unset, and sqlite3_column_int64 reads NULL as 0, so count stays 2. For good 1: sum =
            // 1001 × 2 − 10 = 1992, after tax 1992, before discount 2002.
            const double count = sqlite3_column_double(sel, 1) + sqlite3_column_int64(sel, 11) * sqlite3_column_int64(sel, 12);
            const sqlite3_int64 price = sqlite3_column_int64(sel, 2), dis = sqlite3_column_int64(sel, 3),
                                tax = sqlite3_column_int64(sel, 4);
            const sqlite3_int64 sum = sqlite3_int64(price * count - dis);
            // FactorType and StoreID are literal 1 in the SQL, so parameter 12 is KolNo, 13
            // FinalCount and 14 SumPriceBeforeDis.
            sqlite3_bind_int64(ins, 1, sqlite3_column_int64(sel, 0));
            sqlite3_bind_double(ins, 2, sqlite3_column_double(sel, 1));
            sqlite3_bind_int64(ins, 3, price);
            sqlite3_bind_int64(ins, 4, dis);
            sqlite3_bind_int64(ins, 5, sum);
            sqlite3_bind_int64(ins, 6, sum);
            sqlite3_bind_int64(ins, 7, tax);
            sqlite3_bind_int64(ins, 8, sum + tax);
            sqlite3_bind_value(ins, 9, sqlite3_column_value(sel, 5));
            sqlite3_bind_int64(ins, 10, dis);
            sqlite3_bind_int64(ins, 11, id);
            sqlite3_bind_int64(ins, 12, sqlite3_column_int64(sel, 11));
            sqlite3_bind_double(ins, 13, count);
            sqlite3_bind_int64(ins, 14, sqlite3_int64(price * count));
            sqlite3_bind_value(ins, 15, sqlite3_column_value(sel, 6));
            sqlite3_bind_value(ins, 16, sqlite3_column_value(sel, 7));
            sqlite3_bind_value(ins, 17, sqlite3_column_value(sel, 8));
            sqlite3_bind_value(ins, 18, sqlite3_column_value(sel, 9));
            sqlite3_bind_value(ins, 19, sqlite3_column_value(sel, 10));
            sqlite3_bind_int64(ins, 20, sqlite3_column_int64(sel, 12));
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        // Resetting the select lets the next iteration run it again; its tempId binding is set
        // anew each time.
        sqlite3_reset(sel);
        sqlite3_exec(r.db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        // Empties both draft tables untimed so drafts do not pile up between iterations.
        sqlite3_exec(r.db, "delete from Factor_Draft; delete from StuffList_Draft;", nullptr, nullptr, nullptr);
        state.ResumeTiming();
    }
    sqlite3_finalize(head);
    sqlite3_finalize(sel);
    sqlite3_finalize(ins);
}

// Raw counterpart of resume: the draft is held through the store layer once, then each iteration
// deletes the working lines and copies the draft's rows back, looking up each good's code, name
// and prices.
void BM_RawResume(benchmark::State& state) {
    Store& s = store();
    const auto c = s.ctx();
    const qint64 id = tolka::desk::SaveFactor_Draft(c, boxes(), QStringLiteral("1"));
    Raw r;
    sqlite3_stmt *del = nullptr, *sel = nullptr, *goods = nullptr, *ins = nullptr;
    sqlite3_prepare_v2(r.db, "delete from StuffListTemp where tempId=?", -1, &del, nullptr);
    sqlite3_prepare_v2(r.db, "select StuffID,CountNo,KolNo,UnitPrice,SumPriceAfterTax,TaxPrice,DiscountPrice,Des,countInBox,"
                             "StuffUnit,TotalUnit from StuffList_Draft where FactorID=?", -1, &sel, nullptr);
    sqlite3_prepare_v2(r.db, "select STF_Code,STF_Name,STF_SalePrice2,STF_BuyPrice,STF_PerCost from Stuff where ID=?", -1, &goods, nullptr);
    // RemainStuffCount is literal 0 and the first three columns are literals, so parameter 16 is
    // tempId and 17..19 are countInBox, StuffUnit and TotalUnit.
    sqlite3_prepare_v2(r.db, "insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCode,StuffName,StuffCount,"
                             "stuffBox,StuffPrice,StuffPrice2,StuffPriceSum,StuffPrice2Sum,STF_SalePrice,STF_BuyPrice,STF_PerCost,"
                             "TaxPrice,DisPrice,RemainStuffCount,StuffDes,tempId,countInBox,StuffUnit,TotalUnit) "
                             "values('1403/01/01','10:00:00',1,?,?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,?)", -1, &ins, nullptr);
    for (auto _ : state) {
        sqlite3_exec(r.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_text(del, 1, kTempId, -1, SQLITE_STATIC);
        sqlite3_step(del);
        sqlite3_reset(del);
        sqlite3_bind_int64(sel, 1, id);
        while (sqlite3_step(sel) == SQLITE_ROW) {
            sqlite3_bind_int64(goods, 1, sqlite3_column_int64(sel, 0));
            // A line whose good is missing from Stuff gets NULL code and name and 0 for second
            // price, buy price and per cost.
            const bool found = sqlite3_step(goods) == SQLITE_ROW;
            sqlite3_bind_int64(ins, 1, sqlite3_column_int64(sel, 0));
            if (found) {
                sqlite3_bind_value(ins, 2, sqlite3_column_value(goods, 0));
                sqlite3_bind_value(ins, 3, sqlite3_column_value(goods, 1));
            } else {
                sqlite3_bind_null(ins, 2);
                sqlite3_bind_null(ins, 3);
            }
            // Draft columns map back as CountNo → StuffCount, KolNo → stuffBox, UnitPrice →
            // StuffPrice and STF_SalePrice, and SumPriceAfterTax → both sum columns.
            sqlite3_bind_value(ins, 4, sqlite3_column_value(sel, 1));
            sqlite3_bind_value(ins, 5, sqlite3_column_value(sel, 2));
            sqlite3_bind_value(ins, 6, sqlite3_column_value(sel, 3));
            sqlite3_bind_int64(ins, 7, found ? sqlite3_column_int64(goods, 2) : 0);
            sqlite3_bind_value(ins, 8, sqlite3_column_value(sel, 4));
            sqlite3_bind_value(ins, 9, sqlite3_column_value(sel, 4));
            sqlite3_bind_value(ins, 10, sqlite3_column_value(sel, 3));
            sqlite3_bind_int64(ins, 11, found ? sqlite3_column_int64(goods, 3) : 0);
            sqlite3_bind_double(ins, 12, found ? sqlite3_column_double(goods, 4) : 0);
            sqlite3_bind_value(ins, 13, sqlite3_column_value(sel, 5));
            sqlite3_bind_value(ins, 14, sqlite3_column_value(sel, 6));
            sqlite3_bind_value(ins, 15, sqlite3_column_value(sel, 7));
            sqlite3_bind_text(ins, 16, kTempId, -1, SQLITE_STATIC);
            sqlite3_bind_value(ins, 17, sqlite3_column_value(sel, 8));
            sqlite3_bind_value(ins, 18, sqlite3_column_value(sel, 9));
            sqlite3_bind_value(ins, 19, sqlite3_column_value(sel, 10));
            sqlite3_step(ins);
            sqlite3_reset(ins);
            // The goods lookup is reset per line so it can be stepped again for the next StuffID.
            sqlite3_reset(goods);
        }
        sqlite3_reset(sel);
        sqlite3_exec(r.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(del);
    sqlite3_finalize(sel);
    sqlite3_finalize(goods);
    sqlite3_finalize(ins);
    // Drops the held draft and restores the 200 working lines for the benchmarks registered after
    // this one.
    tolka::desk::DeleteHeldInvoice(c.db, id);
    s.fillLines();
}

}  // namespace

// Registered floor first, then the store layer, each timed in milliseconds for at least two
// seconds.
BENCHMARK(BM_RawHold)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Hold)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawResume)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Resume)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The Qt application object lives for the whole run, around every benchmark.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
