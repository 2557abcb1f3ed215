// Receipt printing: printFactor's job to a PDF for 30 and 200 lines, against Qt painting the same
// text lines into a PDF without the engine (the floor, same run); and 16 waiter orders arriving at
// once, each printing on two printers, with the order answers' latency with and without printing.
// Prints "RATIO" lines after the runs. Run: build/bench/bench_print
#include "Figures.h"
#include "common/Amounts.h"
#include "common/Cipher.h"
#include "printing/PrintJob.h"
#include "printing/ReceiptFill.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "waiter/WaiterApi.h"
#include "waiter/WaiterJson.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>
#include <vector>

using namespace tolka;

namespace {

// Created in Setup and deleted at the end of main; holds the store, reports, fonts and every PDF
// written.
QTemporaryDir* g_dir = nullptr;
// Filled by Setup for 30 and 200 lines; operator[] on any other key inserts 0.
std::map<int, qint64> g_factors;  // lines → factor id
// Keyed "engine/30" and "floor/30" by BM_PrintAndFloorInTurns and read by main for percentiles.
std::map<std::string, std::vector<double>> g_samples;  // each iteration's wall time, ms

// Runs on this thread's connection without an explicit transaction.
void Sql(const QString& sql, std::initializer_list<Binding> b = {}) { Exec(Db(), sql, b); }

// Paths are set before the report files and fonts are copied, and EnsureReportFonts runs only
// after the .ttf files are in Reports/fonts; then one transaction writes the goods and the two
// factors.
void Setup() {
    g_dir = new QTemporaryDir;
    const QString path = g_dir->filePath(QStringLiteral("Tolka.db"));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SetDatabasePath(path);
    SetAppDir(g_dir->path());
    SetDataDir(g_dir->filePath(QStringLiteral("data")));
    const QString reports = g_dir->filePath(QStringLiteral("Reports"));
    QDir().mkpath(reports + QStringLiteral("/fonts"));
    for (const QString& f : QDir(QStringLiteral(TOLKA_REPORTS_SRC)).entryList({QStringLiteral("*.tfr")}))
        QFile::copy(QStringLiteral(TOLKA_REPORTS_SRC "/") + f, reports + QLatin1Char('/') + f);
    for (const QString& f : QDir(QStringLiteral(TOLKA_PRINT_FONT_DIR)).entryList({QStringLiteral("*.ttf")}))
            QFile::copy(QStringLiteral(TOLKA_PRINT_FONT_DIR "/") + f, reports + QStringLiteral("/fonts/") + f);
    printing::EnsureReportFonts();
    WriteTransaction tx;
    // Group row 5, referred to by every good's STF_GRP and by the kitchen printer's StuffGrpID.
    Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values (5,'آشپزخانه',8,-1,-1)"));
    for (int i = 1; i <= 200; ++i)
        Exec(tx.db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_Remain) values(:i,:n,5,:p,1000000)"),
             {{"i", i}, {"n", QStringLiteral("کباب کوبیده ویژه %1").arg(i)}, {"p", 125000 + 500 * i}});
    for (int lines : {30, 200}) {
        // Factor and fish number are set to the line count, so the 30-line factor is number 30.
        Exec(tx.db(), QStringLiteral("insert into Factor(FC_FactorType,FC_FactorNo,FC_FishNo,FC_DateStr,FC_SumPrice) values(1,:n,:n,'1405/09/23',1)"),
             {{"n", lines}});
        const qint64 id = LastInsertId(tx.db());
        g_factors[lines] = id;
        for (int i = 1; i <= lines; ++i)
            Exec(tx.db(), QStringLiteral("insert into StuffList(FactorID,StuffID,FinalCount,UnitPrice,SumPriceBeforeDis) values(:f,:s,2,:p,:q)"),
                 {{"f", id}, {"s", i}, {"p", 125000 + 500 * i}, {"q", 2 * (125000 + 500 * i)}});
    }
    tx.commit();
}

// Times the whole print job for one factor to PDF; an iteration whose first printer reports not
// printed is marked skipped.
void BM_PrintFactorToPdf(benchmark::State& state) {
    const int lines = int(state.range(0));
    printing::PrintEnv env;
    env.reportsDir = printing::ReportsDir();
    env.pdfDir = g_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(env.pdfDir);
    for (auto _ : state) {
        const auto r = printing::RunPrintJob(g_factors[lines], 0, env);
        if (r.printers.isEmpty() || !r.printers[0].printed) state.SkipWithError("not printed");
    }
}
BENCHMARK(BM_PrintFactorToPdf)->Arg(30)->Arg(200)->Unit(benchmark::kMillisecond);

// Declared here because BM_PrintAndFloorInTurns uses it before its definition below.
void FloorOnce(int lines, const QString& out);

// The receipt and its floor taken in turns, each run timed: on a busy machine both meet the same
// load, and the p50 and p99 of each compare.
void BM_PrintAndFloorInTurns(benchmark::State& state) {
    const int lines = int(state.range(0));
    printing::PrintEnv env;
    env.reportsDir = printing::ReportsDir();
    env.pdfDir = g_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(env.pdfDir);
    const QString floorOut = g_dir->filePath(QStringLiteral("floor-turns.pdf"));
    auto& engine = g_samples["engine/" + std::to_string(lines)];
    auto& floor = g_samples["floor/" + std::to_string(lines)];
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const auto r = printing::RunPrintJob(g_factors[lines], 0, env);
        // Nanoseconds / 1e6 gives milliseconds, e.g. 12345678 ns → 12.35 ms.
        engine.push_back(t.nsecsElapsed() / 1e6);
        if (r.printers.isEmpty() || !r.printers[0].printed) state.SkipWithError("not printed");
        t.restart();
        FloorOnce(lines, floorOut);
        floor.push_back(t.nsecsElapsed() / 1e6);
    }
}
// A fixed 300 iterations give 300 samples per side for the p50 and p99 in main.
BENCHMARK(BM_PrintAndFloorInTurns)->Arg(30)->Iterations(300)->Unit(benchmark::kMillisecond);

// The floor: the same lines' texts (name, count, price, sum, grouped) painted right to left
// into a PDF of the same width by QPainter alone, after the same query.
void FloorOnce(int lines, const QString& out) {
    {
        // Lines counts without a factor of their own, such as 1, query the 30-line factor's rows;
        // the paint loop then stops after `lines` rows.
        QSqlQuery q = Exec(Db(), QStringLiteral("select Stuff.STF_Name, StuffList.FinalCount, Stuff.STF_SalePrice, StuffList.SumPriceBeforeDis "
                                                "from StuffList inner join Stuff on StuffList.StuffID = Stuff.ID where FactorID=:f"),
                           {{"f", g_factors.count(lines) ? g_factors[lines] : g_factors[30]}});
        // Four strings per line in order: name, count, price, sum, the last two with thousands
        // grouped.
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() << q.value(1).toString() << GroupThousands(q.value(2).toString())
                 << GroupThousands(q.value(3).toString());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setFullPage(true);
        // Paper 80 mm wide and 60 + 5 mm per line tall, e.g. 30 lines → 210 mm.
        printer.setPageSize(QPageSize(QSizeF(80, 60 + 5 * lines), QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        QPainter p(&printer);
        // k turns millimetres into device units: logical dpi / 25.4.
        const double k = printer.logicalDpiY() / 25.4;
        p.setFont(QFont(QStringLiteral("Vazirmatn"), 8));
        QTextOption o(Qt::AlignRight | Qt::AlignVCenter);
        o.setTextDirection(Qt::RightToLeft);
        // Line i sits 40 + 5i mm down; columns run right to left: name 43–78 mm, count 34–43,
        // price 19–34, sum 2–19. The size check stops early if the query returned fewer rows than
        // `lines`.
        for (int i = 0; i < lines && 4 * i + 3 < rows.size(); ++i) {
            const double y = (40 + 5 * i) * k;
            p.drawText(QRectF(43 * k, y, 35 * k, 5 * k), rows[4 * i], o);
            p.drawText(QRectF(34 * k, y, 9 * k, 5 * k), rows[4 * i + 1], o);
            p.drawText(QRectF(19 * k, y, 15 * k, 5 * k), rows[4 * i + 2], o);
            p.drawText(QRectF(2 * k, y, 17 * k, 5 * k), rows[4 * i + 3], o);
        }
        p.end();
    }
}

// Arguments 1, 30 and 200; the one-line run is main's floor for the change ticket.
void BM_FloorQtPainting(benchmark::State& state) {
    const int lines = int(state.range(0));
    const QString out = g_dir->filePath(QStringLiteral("floor.pdf"));
    for (auto _ : state) FloorOnce(lines, out);
}
BENCHMARK(BM_FloorQtPainting)->Arg(1)->Arg(30)->Arg(200)->Unit(benchmark::kMillisecond);

// The kitchen's change ticket after an edit of the 30-line factor (one count changed): what the
// printer was sent is read, compared and kept again each time. Its floor is one line painted.
void BM_ChangeTicketToPdf(benchmark::State& state) {
    // A kitchen printer for group 5 is added for this benchmark only and removed at its end.
    Sql(QStringLiteral("insert into Printers(PrinterName,PrintCount,PrintFile,PrintName,StuffGrpID) values('kitchen',1,'Kitchen','',5)"));
    printing::PrintEnv env;
    env.reportsDir = printing::ReportsDir();
    env.pdfDir = g_dir->filePath(QStringLiteral("out"));
    QDir().mkpath(env.pdfDir);
    const qint64 id = g_factors[30];
    // The whole order is printed once untimed, so each timed job afterwards covers only the
    // change.
    printing::RunPrintJob(id, 0, env);  // the whole order, once
    double count = 2;
    for (auto _ : state) {
        state.PauseTiming();
        count = count == 2 ? 3 : 2;
        Sql(QStringLiteral("update StuffList set FinalCount=:c where FactorID=:f and StuffID=1"), {{"c", count}, {"f", id}});
        state.ResumeTiming();
        const auto r = printing::RunPrintJob(id, 0, env);
        if (r.printers.isEmpty() || !r.printers[0].printed) state.SkipWithError("no change ticket");
    }
    // Counts reset to 2 and Printers and PrintedLines emptied, so Rush's first call inserts its
    // two printers into an empty table.
    Sql(QStringLiteral("update StuffList set FinalCount=2 where FactorID=:f"), {{"f", id}});
    Sql(QStringLiteral("delete from Printers"));
    Sql(QStringLiteral("delete from PrintedLines"));
}
BENCHMARK(BM_ChangeTicketToPdf)->Unit(benchmark::kMillisecond);

// 16 orders at once through the waiter command, with the real print job on two printers (or
// without printing); the answer's latency is the time to each order's answer.
struct RushResult {
    // Mean and max answer time over the 16 orders, answers carrying result "1", and PDFs found in
    // this call's directory.
    double meanMs = 0, maxMs = 0;
    int orders = 0, pdfs = 0;
};

// Settings are replaced on each call; the waiter account and the two printers are inserted only on
// the first call, which the static flag guards across both calls from main.
RushResult Rush(bool printing) {
    SettingsValues s;
    s.UserId = 1;
    s.StoreId = QStringLiteral("1");
    s.FundId = 1;
    s.DeviceGUID = QStringLiteral("desk");
    s.TaxPercent = 0;
    Settings().replace(s);
    static bool once = false;
    if (!once) {
        once = true;
        Sql(QStringLiteral("insert into Garsons(un,pw,dispName,editFactor,custLDR,custDPT,custDTD,custAccName,custAccGrp) "
                           "values('bench',:pw,'گارسون',1,'10','20','30','مشتری سالن',1)"),
            {{"pw", EncipherText(QStringLiteral("bench1234"), WaiterCipherKey())}});
        Sql(QStringLiteral("insert into Printers(PrinterName,PrintCount,PrintFile,PrintName,StuffGrpID) values "
                           "('kitchen',1,'Kitchen','',5),('counter',1,'','',0)"));
    }
    const QString outDir = g_dir->filePath(printing ? QStringLiteral("rush-print") : QStringLiteral("rush-none"));
    // The output directory is emptied so the PDF count covers only this call's jobs.
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    waiter::WaiterContext ctx;
    // Tax is off, price sending always succeeds and upload does nothing; printFactor is set only
    // with printing, and it queues the job instead of running it in the hook.
    ctx.taxSwitch = [] { return false; };
    ctx.hooks.sendPrice = [](qint64, qint64) { return true; };
    ctx.hooks.startUpload = [] {};
    if (printing) {
        ctx.hooks.printFactor = [outDir](qint64 id) {
            printing::PrintEnv env;
            env.reportsDir = printing::ReportsDir();
            env.pdfDir = outDir;
            printing::QueuePrintJob(id, 0, env);
        };
    }
    auto api = std::make_shared<waiter::WaiterApi>(ctx);
    waiter::ApiRequest login;
    login.params = {{QStringLiteral("cmd"), QStringLiteral("loginUser")}, {QStringLiteral("un"), QStringLiteral("bench")},
                    {QStringLiteral("pw"), QStringLiteral("1234")}};
    // The login answer supplies the bearer token and gId used by every order.
    rapidjson::Document d;
    const std::string la = api->HandleApiRequest(login).body;
    d.Parse(la.c_str());
    const QString token = QString::fromUtf8(d["token"].GetString());
    const QString gId = QString::fromUtf8(d["gId"].GetString());

    waiter::JsonWriter a;
    // Header object first, then five line objects for goods 1..5 at quantity 1; sum = 125500 +
    // 126000 + 126500 + 127000 + 127500 = 632500, also sent as cash.
    a.beginArray().beginObject().key("factorId").number(0).key("gId").number(gId.toLongLong());
    qint64 sum = 0;
    for (int i = 1; i <= 5; ++i) sum += 125000 + 500 * i;
    a.key("sumPrice").number(sum).key("tableNo").number(4).key("tableCount").number(2).key("orderDes").text(QByteArray())
        .key("custName").text(QByteArray()).key("custMobile").text(QByteArray()).key("posBackNo").text(QByteArray())
        .key("pos").text(QByteArray("0")).key("cash").text(QString::number(sum)).key("prePaidPrice").number(0).endObject();
    for (int i = 1; i <= 5; ++i)
        a.beginObject().key("id").number(i).key("qty").number(1).key("pprice").number(125000 + 500 * i).key("price").number(0)
            .key("dis").number(0).key("tax").number(0).endObject();
    a.endArray();
    waiter::JsonWriter body;
    // The basket's JSON text is written again through text(), and those bytes become the POST
    // body.
    body.text(QByteArray::fromStdString(a.take()));
    const QByteArray bodyBytes = QByteArray::fromStdString(body.take());

    constexpr int kOrders = 16;
    std::vector<double> ms(kOrders);
    std::vector<std::string> answers(kOrders);
    std::vector<std::thread> phones;
    // Sixteen threads send the same basket at once, each timing only its own request; each closes
    // the store connection it used before it ends.
    for (int i = 0; i < kOrders; ++i)
        phones.emplace_back([&, i] {
            waiter::ApiRequest r;
            r.method = "POST";
            r.params = {{QStringLiteral("cmd"), QStringLiteral("sendBasket")}, {QStringLiteral("gId"), gId}};
            r.body = bodyBytes;
            r.authorization = QByteArray("Bearer ") + token.toUtf8();
            QElapsedTimer t;
            t.start();
            answers[i] = api->HandleApiRequest(r).body;
            ms[i] = t.nsecsElapsed() / 1e6;
            CloseThreadConnection();
        });
    for (auto& t : phones) t.join();
    // Waits up to 120000 ms for queued print jobs to finish before the PDFs are counted.
    printing::WaitPrintJobsIdle(120000);
    RushResult res;
    for (int i = 0; i < kOrders; ++i) {
        // Each time is divided by 16 as it is added, so the total is the mean.
        res.meanMs += ms[i] / kOrders;
        res.maxMs = std::max(res.maxMs, ms[i]);
        // The bool adds 1 for each answer containing "result":"1".
        res.orders += answers[i].find("\"result\":\"1\"") != std::string::npos;
    }
    res.pdfs = int(QDir(outDir).entryList({QStringLiteral("*.pdf")}, QDir::Files).size());
    return res;
}

// Keeps each run's real time in the benchmark's unit (milliseconds here), keyed by names such as
// "BM_PrintFactorToPdf/30", then prints as the console reporter does.
class Collect : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

int main(int argc, char** argv) {
    // Offscreen is used only when no platform is set; QPainter, fonts and QPrinter need the
    // QGuiApplication created next.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Setup();
    Collect rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (int n : {30, 200}) {
        const double engine = rep.ms["BM_PrintFactorToPdf/" + std::to_string(n)];
        const double floor = rep.ms["BM_FloorQtPainting/" + std::to_string(n)];
        // A missing name reads 0 from the map, so the guard skips the ratio when the floor did not
        // run; goals are 1.5x for 30 lines and 2x for 200.
        if (floor > 0) std::printf("RATIO print_%d_lines engine %.2f ms / floor %.2f ms = %.2fx (goal %s)\n", n, engine, floor,
                                   engine / floor, n == 30 ? "<= 1.5x" : "<= 2x");
    }
    for (int n : {30, 200}) {
        auto& e = g_samples["engine/" + std::to_string(n)];
        auto& f = g_samples["floor/" + std::to_string(n)];
        if (e.empty() || f.empty()) continue;
        // Percentile sorts each sample vector in place.
        const double e50 = bench::Percentile(e, 50), e99 = bench::Percentile(e, 99), f50 = bench::Percentile(f, 50), f99 = bench::Percentile(f, 99);
        std::printf("RATIO print_%d_lines p50 %.2f / %.2f ms = %.2fx, p99 %.2f / %.2f ms = %.2fx (%zu and %zu runs, load %s)\n", n, e50, f50,
                    e50 / f50, e99, f99, e99 / f99, e.size(), f.size(), qPrintable(bench::LoadAverage()));
    }
    {
        const double ticket = rep.ms["BM_ChangeTicketToPdf"];
        const double floor = rep.ms["BM_FloorQtPainting/1"];
        if (floor > 0) std::printf("RATIO change_ticket engine %.2f ms / one-line floor %.2f ms = %.2fx\n", ticket, floor, ticket / floor);
    }
    // Without printing first, so its first call also inserts the waiter account and printers used
    // by the second.
    const RushResult without = Rush(false);
    const RushResult with = Rush(true);
    std::printf("RUSH 16 orders without printing: %d answered, answer mean %.1f ms, max %.1f ms\n", without.orders, without.meanMs, without.maxMs);
    std::printf("RUSH 16 orders with printing on 2 printers: %d answered, answer mean %.1f ms, max %.1f ms, %d PDFs of %d\n",
                with.orders, with.meanMs, with.maxMs, with.pdfs, 2 * with.orders);
    if (without.meanMs > 0) std::printf("RATIO order_answer with/without printing = %.2fx (mean)\n", with.meanMs / without.meanMs);
    // Shutdown order: this thread's connection closed, print queues stopped with up to 10000 ms,
    // then the temporary directory removed.
    CloseThreadConnection();
    printing::StopPrintQueues(10000);
    delete g_dir;  // the store and the PDFs of the run
    return 0;
}
