// The day report: opening a working day of 10,000 factors with 60,000 lines (among the days
// before and after it, 30,000 factors in the store) through the report's logic, against running
// the same aggregate statements on a bare SQLite connection (the floor, same run); and the report
// printed to a PDF through the report engine, against Qt painting the same lines and hour bars
// into a QPdfWriter. Prints p50 and p99 of each, and the ratios. Run: build/bench/bench_day
#include "Figures.h"
#include "common/Amounts.h"
#include "common/Jalali.h"
#include "dayclose/DayReportPrint.h"
#include "dayclose/DayReportSession.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <vector>

using namespace tolka;
using namespace tolka::dayclose;

namespace {

// Three days of 10,000 factors each go into the store; only the middle day, kDay, is opened and
// printed.
constexpr int kFactorsPerDay = 10000;
constexpr int kLinesPerFactor = 6;
const QString kDay = QStringLiteral("1403/05/10");
// Written to Settings.timeWork in Setup; Fill stamps each day's factors starting one second after
// 06:00, to match.
constexpr int kMark = 12;  // 06:00

// Made in Setup; Env and the print benchmarks take the Reports directory from it.
QTemporaryDir* g_dir = nullptr;
QString g_path;
// Keyed by measurement name ("open", "floor_sql", "print", "floor_pdf"); main turns each list into
// p50 and p99 after the run.
std::map<std::string, std::vector<double>> g_samples;  // ms per iteration

// SQLITE_DONE and SQLITE_ROW count as success, so step results pass through here too; any other
// code prints SQLite's message and ends the process.
void Must(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

// Three working days of a busy café, written straight into the store in one transaction.
void Fill() {
    // Fill opens its own raw connection on the store file, apart from the application's
    // connection.
    sqlite3* db = nullptr;
    Must(sqlite3_open(QFile::encodeName(g_path).constData(), &db), db);
    // Everything up to the COMMIT at the end runs in this one transaction.
    Must(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    // Twenty goods groups with IDs 801 to 820.
    for (int g = 1; g <= 20; ++g)
        Must(sqlite3_exec(db, QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values(%1,'گروه %1',8,-1,-1)")
                                  .arg(800 + g).toUtf8().constData(), nullptr, nullptr, nullptr), db);
    // Goods 1 to 500: group 801 + i % 20 and price 10000 + 500 * (i % 40); for example i = 41
    // gives group 802 and price 10500.
    for (int i = 1; i <= 500; ++i)
        Must(sqlite3_exec(db, QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice) values(%1,'کالای شماره %1',%2,%3)")
                                  .arg(i).arg(801 + i % 20).arg(10000 + 500 * (i % 40)).toUtf8().constData(), nullptr, nullptr, nullptr), db);
    // Banks and waiters with IDs 1 to 4, which the factors' posId and FC_GarsonID refer to.
    Must(sqlite3_exec(db, "insert into PosBank(ID,PBnk_DispName) values(1,'ملت'),(2,'سامان'),(3,'ملی'),(4,'پاسارگاد');"
                          "insert into Garsons(id,un,dispName) values(1,'a','علی'),(2,'b','رضا'),(3,'c','سارا'),(4,'d','مینا')",
                      nullptr, nullptr, nullptr), db);
    sqlite3_stmt* f = nullptr;
    sqlite3_stmt* l = nullptr;
    // ?3 fills both FC_DateCreated and FC_DateStr and ?6 both row-discount columns; factor type is
    // always 1 and the factor-level discount always 0.
    Must(sqlite3_prepare_v2(db, "insert into Factor(FC_FactorType,FC_FactorNo,FC_FishNo,FC_DateCreated,FC_TimeCreated,FC_DateStr,"
                                "FC_SumPrice,FC_SumPriceDis,FC_SumPriceDisRow,FC_SumPriceDisFactor,FC_SumPriceTax,FC_NaghdSum,FC_PosSum,"
                                "posId,factorSaveTyp,FC_GarsonID,updStatus,updTry) values(1,?1,?2,?3,?4,?3,?5,?6,?6,0,?7,?8,?9,?10,?11,?12,?13,?14)",
                            -1, &f, nullptr), db);
    // ?5 is both the before-discount and the final line sum; tax is always 0.
    Must(sqlite3_prepare_v2(db, "insert into StuffList(FactorID,StuffID,FinalCount,UnitPrice,SumPriceBeforeDis,SumPrice,TaxPrice) "
                                "values(?1,?2,?3,?4,?5,?5,0)", -1, &l, nullptr), db);
    // Running factor number across all three days, while FC_FishNo (i + 1) restarts at 1 each day.
    qint64 no = 0;
    for (int d = -1; d <= 1; ++d) {
        // Going by its arguments, d = -1 steps one day back from kDay (flag false), and d = 0 or 1
        // steps 0 or 1 days forward, giving the day before, kDay itself and the day after.
        const QString start = JalaliStepDays(kDay, d < 0 ? 1 : d, d >= 0);
        const QString next = JalaliStepDays(start, 1, true);
        for (int i = 0; i < kFactorsPerDay; ++i) {
            // Spreads the day's factors over 86398 seconds from 06:00:01. i = 0 gives 21601
            // (06:00:01); i = 9999 gives 21601 + 86389 = 107990, past midnight.
            const int secs = 6 * 3600 + 1 + int(qint64(i) * 86398 / kFactorsPerDay);
            // Seconds past 86400 go on the next calendar date: 107990 becomes 21590, 05:59:50 of
            // the next date, still before the next 06:00 mark.
            const QString date = secs < 86400 ? start : next;
            const int s = secs % 86400;
            const QByteArray time = QStringLiteral("%1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                                        .arg(s % 60, 2, 10, QLatin1Char('0')).toLatin1();
            const QByteArray dateBytes = date.toLatin1();
            qint64 sum = 0;
            struct L { int stuff; int count; qint64 price; } lines[kLinesPerFactor];
            for (int k = 0; k < kLinesPerFactor; ++k) {
                // Goods ID 1 + (i * 7 + k * 13) % 500; i = 0, k = 1 gives 14. Count cycles 1 to 3,
                // and the price follows the same formula as Stuff.STF_SalePrice for that ID.
                const int stuff = 1 + (i * 7 + k * 13) % 500;
                lines[k] = {stuff, 1 + (i + k) % 3, 10000 + 500 * (stuff % 40)};
                sum += lines[k].count * lines[k].price;
            }
            const int kind = i % 10;  // 0-5 cash, 6-7 card, 8 waiter, 9 split
            // Kinds 6 and 7 pay all by card and kind 9 half, with integer division: sum 61001
            // gives card 30500 and cash 30501.
            const qint64 card = kind == 6 || kind == 7 ? sum : kind == 9 ? sum / 2 : 0;
            const qint64 cash = sum - card;
            sqlite3_bind_int64(f, 1, ++no);
            sqlite3_bind_int64(f, 2, i + 1);
            sqlite3_bind_text(f, 3, dateBytes.constData(), int(dateBytes.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(f, 4, time.constData(), int(time.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(f, 5, sum);
            sqlite3_bind_int64(f, 6, 0);
            sqlite3_bind_int64(f, 7, 0);
            sqlite3_bind_int64(f, 8, cash);
            sqlite3_bind_int64(f, 9, card);
            // A bank ID from 1 to 4 only when something was paid by card; otherwise 0.
            sqlite3_bind_int64(f, 10, card > 0 ? 1 + i % 4 : 0);
            // factorSaveTyp is 2 for waiter factors; otherwise 1 for every 50th factor and 0 for
            // the rest.
            sqlite3_bind_int64(f, 11, kind == 8 ? 2 : i % 50 == 0 ? 1 : 0);
            sqlite3_bind_int64(f, 12, kind == 8 ? 1 + i % 4 : 0);
            // updStatus is 4 for every third factor and 1 otherwise; updTry is 15 for every 97th
            // and 0 otherwise.
            sqlite3_bind_int64(f, 13, i % 3 == 0 ? 4 : 1);
            sqlite3_bind_int64(f, 14, i % 97 == 0 ? 15 : 0);
            Must(sqlite3_step(f), db);
            // Reset after each step so the prepared statement can run again; the next factor's
            // binds overwrite these.
            sqlite3_reset(f);
            // The new factor's rowid becomes FactorID for its six lines.
            const qint64 id = sqlite3_last_insert_rowid(db);
            for (const L& x : lines) {
                sqlite3_bind_int64(l, 1, id);
                sqlite3_bind_int64(l, 2, x.stuff);
                // FinalCount is bound as a floating-point value.
                sqlite3_bind_double(l, 3, x.count);
                sqlite3_bind_int64(l, 4, x.price);
                sqlite3_bind_int64(l, 5, x.count * x.price);
                Must(sqlite3_step(l), db);
                sqlite3_reset(l);
            }
        }
    }
    sqlite3_finalize(f);
    sqlite3_finalize(l);
    // Some factors were edited after saving (the store records each edit).
    Must(sqlite3_exec(db, "update Factor set FC_DateModified=FC_DateCreated, FC_TimeModified=FC_TimeCreated, "
                          "FC_SumPrice=FC_SumPrice+1000 where ID % 100 = 0", nullptr, nullptr, nullptr), db);
    // ANALYZE runs after the commit so the query planner has statistics on the filled tables
    // before anything is timed.
    Must(sqlite3_exec(db, "COMMIT; ANALYZE", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
}

// Order matters: the store path and directories are set before the report templates and fonts are
// copied and registered, timeWork is written through the application's connection, and Fill then
// writes the data through its own raw connection.
void Setup() {
    g_dir = new QTemporaryDir;
    g_path = g_dir->filePath(QStringLiteral("Tolka.db"));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), g_path);
    QFile::setPermissions(g_path, QFile::ReadOwner | QFile::WriteOwner);
    SetDatabasePath(g_path);
    SetAppDir(g_dir->path());
    SetDataDir(g_dir->filePath(QStringLiteral("data")));
    const QString reports = g_dir->filePath(QStringLiteral("Reports"));
    // mkpath makes Reports and its fonts subdirectory in one call.
    QDir().mkpath(reports + QStringLiteral("/fonts"));
    for (const QString& f : QDir(QStringLiteral(TOLKA_REPORTS_SRC)).entryList({QStringLiteral("*.tfr")}))
        QFile::copy(QStringLiteral(TOLKA_REPORTS_SRC "/") + f, reports + QLatin1Char('/') + f);
    for (const QString& f : QDir(QStringLiteral(TOLKA_PRINT_FONT_DIR)).entryList({QStringLiteral("*.ttf")}))
        QFile::copy(QStringLiteral(TOLKA_PRINT_FONT_DIR "/") + f, reports + QStringLiteral("/fonts/") + f);
    printing::EnsureReportFonts();
    Exec(Db(), QStringLiteral("update Settings set timeWork=%1").arg(kMark));
    Fill();
}

// Stores elapsed nanoseconds as milliseconds.
void Sample(const std::string& key, const QElapsedTimer& t) { g_samples[key].push_back(t.nsecsElapsed() / 1e6); }

DaySessionEnv Env() {
    DaySessionEnv env;
    // A fixed clock, 07:00 on the day after kDay, so every open sees the same current time.
    env.clock = [] { return sales::SaleClock{QStringLiteral("1403/05/11"), QStringLiteral("07:00:00")}; };
    env.reportsDir = g_dir->filePath(QStringLiteral("Reports"));
    env.header = {QStringLiteral("کافه نارنج"), QStringLiteral("ریال")};
    return env;
}

// What the cashier waits for: the session opens the day (its closing looked up, then every figure).
void BM_OpenDayReport(benchmark::State& state) {
    // One session is reused, and each iteration opens the same day on it again.
    DayReportSession session(Env());
    qint64 factors = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!session.openDay(kDay).ok()) state.SkipWithError("not opened");
        Sample("open", t);
        // The factor count from the last iteration is shown as a benchmark counter.
        factors = session.report().factorCount;
    }
    state.counters["factors"] = double(factors);
}
BENCHMARK(BM_OpenDayReport)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: the report's own aggregate statements, prepared once on a bare connection, bound
// and stepped to their last row.
void BM_FloorAggregateSql(benchmark::State& state) {
    sqlite3* db = nullptr;
    // A read-only connection of its own, apart from the application's connection.
    sqlite3_open_v2(QFile::encodeName(g_path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The same list of statements the report runs, for the working day named kDay with the kMark
    // start.
    const QList<DayQuery> queries = DayReportQueries(WorkingDayNamed(kDay, kMark));
    std::vector<sqlite3_stmt*> st;
    for (const DayQuery& q : queries) {
        sqlite3_stmt* s = nullptr;
        // Prepared once, outside the timed loop, so the floor leaves out parsing and planning.
        Must(sqlite3_prepare_v2(db, q.sql.toUtf8().constData(), -1, &s, nullptr), db);
        st.push_back(s);
    }
    qint64 rows = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < queries.size(); ++i) {
            // Binds by parameter name on every iteration: string values as UTF-8 text, all other
            // values as 64-bit integers.
            for (const auto& [name, value] : queries[i].binds) {
                const int at = sqlite3_bind_parameter_index(st[i], name.toLatin1().constData());
                if (value.typeId() == QMetaType::QString) {
                    const QByteArray b = value.toString().toUtf8();
                    sqlite3_bind_text(st[i], at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                } else {
                    sqlite3_bind_int64(st[i], at, value.toLongLong());
                }
            }
            while (sqlite3_step(st[i]) == SQLITE_ROW) ++rows;
            // Reset so the next iteration runs the statement from its start; its binds are set
            // again anyway.
            sqlite3_reset(st[i]);
        }
        Sample("floor_sql", t);
    }
    benchmark::DoNotOptimize(rows);
    for (sqlite3_stmt* s : st) sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BM_FloorAggregateSql)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Built once, on first call, by a throwaway session; both PDF benchmarks share it, so opening the
// day is never in their figures.
DayReport& TheReport() {
    static DayReport r = [] {
        DayReportSession s(Env());
        s.openDay(kDay);
        return s.report();
    }();
    return r;
}

void BM_PrintDayReportPdf(benchmark::State& state) {
    const DayReport& r = TheReport();
    const QString tpl = DayTemplatePath(g_dir->filePath(QStringLiteral("Reports")), QLatin1String(kDayReport80));
    const QString out = g_dir->filePath(QStringLiteral("day.pdf"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QString error;
        // The same header, and std::nullopt for the same argument, as the floor's DayReportData
        // call below.
        if (!ExportDayReportPdf(tpl, r, std::nullopt, {QStringLiteral("کافه نارنج"), QStringLiteral("ریال")}, out, &error))
            state.SkipWithError("not printed");
        Sample("print", t);
    }
}
BENCHMARK(BM_PrintDayReportPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The floor: the same label and amount texts, right to left, and the same hour bars painted by
// QPainter alone into a QPdfWriter of the same width.
void BM_FloorQtPdf(benchmark::State& state) {
    const DayReport& r = TheReport();
    const QString out = g_dir->filePath(QStringLiteral("floor.pdf"));
    // The report data is built outside the loop, so the floor times only painting.
    const printing::ReportData data = DayReportData(r, std::nullopt, {QStringLiteral("کافه نارنج"), QStringLiteral("ریال")});
    QList<QStringList> rows;
    // Each listed data set's rows are flattened to lists of display texts.
    for (const char* set : {"Figures", "Payments", "Channels", "Groups", "Goods", "Upload", "Closing"})
        for (const QVariantList& row : data.value(QLatin1String(set)).rows) {
            QStringList texts;
            for (const QVariant& v : row) texts << v.toString();
            rows << texts;
        }
    const printing::DataSet hours = data.value(QStringLiteral("Hours"));
    // Starts at 1 so the bar-width division below never divides by zero, even when every hour is
    // 0.
    qint64 best = 1;
    for (const QVariantList& h : hours.rows) best = std::max(best, h.value(2).toLongLong());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QPdfWriter pdf(out);
        pdf.setResolution(1200);
        // Page height in mm: 60 plus 4.5 per row; for example 100 rows give 510 mm.
        const double height = 60 + 4.5 * double(rows.size() + hours.rows.size());
        // ExactMatch keeps this custom size instead of snapping it to a standard page size.
        pdf.setPageSize(QPageSize(QSizeF(80, height), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p(&pdf);
        // Millimetres to device units; at 1200 dpi, k is about 47.24.
        const double k = pdf.logicalDpiY() / 25.4;
        p.setFont(QFont(QStringLiteral("Vazirmatn Print"), 8));
        // AlignAbsolute keeps right as right and left as left under the right-to-left layout.
        QTextOption right(Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute);
        right.setTextDirection(Qt::RightToLeft);
        QTextOption left(Qt::AlignLeft | Qt::AlignVCenter | Qt::AlignAbsolute);
        double y = 40;
        for (const QStringList& row : rows) {
            // Columns: the label right-aligned from 36 to 78 mm, a middle cell from 24 to 36 mm
            // only when the row has more than two cells, and the last cell from 2 to 24 mm.
            p.drawText(QRectF(36 * k, y * k, 42 * k, 4.5 * k), row.value(0), right);
            if (row.size() > 2) p.drawText(QRectF(24 * k, y * k, 12 * k, 4.5 * k), row.value(1), left);
            p.drawText(QRectF(2 * k, y * k, 22 * k, 4.5 * k), row.last(), left);
            y += 4.5;
        }
        for (const QVariantList& h : hours.rows) {
            // Scaled so the busiest hour's bar is 45 mm wide: 500 against a best of 1000 gives
            // 22.5 mm, drawn leftwards from 69.5 mm.
            const double w = 45.0 * double(h.value(2).toLongLong()) / double(best);
            p.drawText(QRectF(70 * k, y * k, 8 * k, 4.5 * k), h.value(0).toString(), left);
            if (w > 0) p.fillRect(QRectF((69.5 - w) * k, (y + 0.6) * k, w * k, 3.3 * k), Qt::black);
            p.drawText(QRectF(2 * k, y * k, 22 * k, 4.5 * k), GroupThousands(h.value(2).toString()), left);
            y += 4.5;
        }
        // Ending the painter finishes the PDF file, and that is inside the timed region.
        p.end();
        Sample("floor_pdf", t);
    }
}
BENCHMARK(BM_FloorQtPdf)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QElapsedTimer fill;
    fill.start();
    // Setup is timed, filling included, for the printed line.
    Setup();
    // The line count printed is per day.
    std::printf("store: 3 working days of %d factors with %d lines each (filled in %.1f s)\n", kFactorsPerDay,
                kFactorsPerDay * kLinesPerFactor, fill.nsecsElapsed() / 1e9);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nPer iteration (ms):\n");
    for (auto& [key, samples] : g_samples) {
        const double p50 = bench::Percentile(samples, 50), p99 = bench::Percentile(samples, 99);
        bench::Record(key + ".p50", p50);
        bench::Record(key + ".p99", p99);
        std::printf("  %-12s n=%5zu  p50 %8.2f  p99 %8.2f\n", key.c_str(), samples.size(), p50, p99);
    }
    bench::PrintRatios({{"open the day report / its aggregate SQL, p50 (goal <= 1.5x)", "open.p50", "floor_sql.p50"},
                        {"open the day report / its aggregate SQL, p99", "open.p99", "floor_sql.p99"},
                        {"day report to PDF / Qt painting into QPdfWriter, p50 (goal <= 2x)", "print.p50", "floor_pdf.p50"},
                        {"day report to PDF / Qt painting into QPdfWriter, p99", "print.p99", "floor_pdf.p99"}});
    // Read back from the figures recorded in the loop above.
    const double open99 = bench::Figures()["open.p99"];
    std::printf("open the day report p99 %.1f ms (goal under 200 ms): %s\n", open99, open99 < 200 ? "met" : "NOT met");
    // Closes this thread's store connection before the program exits.
    CloseThreadConnection();
    return 0;
}
