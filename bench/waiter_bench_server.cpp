// The waiter server as bench/waiter_wrk.sh drives it with wrk, and the floor for orders.
//
//   bench_waiter_server serve [--desk=<ms>]   a temporary store with a 50-goods group (100) and
//       one waiter; serves on 127.0.0.1 (a free port) and prints "PORT n", "GID n", "TOKEN t" and
//       "BASKET <the app's body of a 5-line order>". With --desk the desk saves a sale every <ms>
//       milliseconds meanwhile (0: back to back). Ends when standard input closes, printing
//       "ORDERS n" and "DESK n".
//   bench_waiter_server floor <seconds>  raw SQLite doing the writes of one 5-line order per
//       transaction (BEGIN IMMEDIATE, WAL, synchronous=FULL) on the same kind of file; prints
//       "FLOOR_TPS x".
//   bench_waiter_server held [samples]   a phone's reads ("viewStuff" of the group, and the app's
//       page) while another writer holds the store for 2 s at a time with 16 orders waiting for
//       it, against the same reads with nothing held, in the same run: p50 and p99 and their
//       ratios. The menu is read from the store each time (no cache) unless WAITER_MENU_CACHE_MS.
#include "common/Cipher.h"
#include "common/Jalali.h"
#include "sales/DeskSale.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "waiter/WaiterApi.h"
#include "waiter/WaiterJson.h"
#include "waiter/WaiterServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QUrl>
#include <httplib.h>
#include <rapidjson/document.h>
#include <vector>

#include "Figures.h"
#include <atomic>
#include <cstdio>
#include <iostream>
#include <sqlite3.h>
#include <chrono>
#include <thread>

using namespace tolka;

namespace {

// Copies the template to Tolka.db in dir and points the store, app and data directories there. dir
// must outlive every use of the store.
QString FreshStore(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("Tolka.db"));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
    // Owner read and write are set so the copy can be written whatever the template's mode.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    SetDatabasePath(path);
    SetAppDir(dir.path());
    SetDataDir(dir.filePath(QStringLiteral("data")));
    return path;
}

int Floor(int seconds) {
    QTemporaryDir dir;
    const QString path = FreshStore(dir);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // busy_timeout lets a statement wait up to 10,000 ms for a lock before failing.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=10000;", nullptr, nullptr, nullptr);
    sqlite3_stmt* factor = nullptr;
    sqlite3_stmt* line = nullptr;
    // Both statements are prepared once and reused for every transaction.
    sqlite3_prepare_v2(db, "insert into Factor(FC_FactorType,FC_FactorNo,FC_FishNo,FC_SumPrice,FC_GarsonID,updStatus) "
                           "values(1,?,?,?,1,1)", -1, &factor, nullptr);
    sqlite3_prepare_v2(db, "insert into StuffList(StuffID,CountNo,FinalCount,UnitPrice,SumPrice,FactorID,Factor_No,FactorType) "
                           "values(?,2,2,10000,20000,?,?,1)", -1, &line, nullptr);
    QElapsedTimer t;
    t.start();
    long n = 0;
    // The clock is checked before each transaction, so the last one may end past the limit; the
    // elapsed time read below includes it.
    while (t.elapsed() < seconds * 1000LL) {
        ++n;
        // One transaction per order: the fishNo counter, one Factor row and five lines, committed
        // together.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "update Settings set fishNo=fishNo+1", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(factor, 1, n);
        sqlite3_bind_int64(factor, 2, n);
        sqlite3_bind_int64(factor, 3, 100000);
        sqlite3_step(factor);
        sqlite3_reset(factor);
        // The Factor row's id, taken right after its insert, links the five lines to it.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(db);
        for (int i = 1; i <= 5; ++i) {
            sqlite3_bind_int64(line, 1, i);
            sqlite3_bind_int64(line, 2, id);
            sqlite3_bind_int64(line, 3, n);
            sqlite3_step(line);
            sqlite3_reset(line);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Transactions per second from milliseconds: 5,000 transactions in 10,000 ms gives 500.0.
    const double tps = n * 1000.0 / t.elapsed();
    sqlite3_finalize(factor);
    sqlite3_finalize(line);
    sqlite3_close(db);
    std::printf("FLOOR_TPS %.1f\n", tps);
    return 0;
}

// Declared here because Serve calls it and its definition needs Reads, which is defined further
// down.
int Held(int samples, waiter::WaiterServer& server, const std::string& gId, const std::string& token,
         const std::string& basket, const QString& webRoot);

int Serve(int deskPauseMs, int heldSamples = 0) {
    // A negative pause means no desk thread, and 0 means the desk saves back to back.
    const bool desk = deskPauseMs >= 0;
    QTemporaryDir dir;
    FreshStore(dir);
    // The web directory is made before the server starts, because it serves as the web root.
    QDir().mkpath(dir.filePath(QStringLiteral("web")));
    {
        WriteTransaction tx;
        // Group 100 holds all 50 goods. Good i costs 10000 + 500 × i, and every third good (3, 6,
        // …, 48) carries a discount of 10.
        Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) "
                                     "values (100,'نوشیدنی گرم',8,-1,-1)"));
        for (int i = 1; i <= 50; ++i)
            Exec(tx.db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,"
                                         "STF_FarsiDes,STF_Remain) values(:id,:n,100,:p,:d,0,'فنجان بزرگ با شیر',1000000)"),
                 {{"id", i}, {"n", QStringLiteral("کاپوچینو ویژه %1").arg(i)}, {"p", 10000 + 500 * i}, {"d", i % 3 == 0 ? 10 : 0}});
        // The waiter's password is stored enciphered with WaiterCipherKey.
        Exec(tx.db(), QStringLiteral("insert into Garsons(un,pw,dispName,editFactor,custLDR,custDPT,custDTD,custAccName,custAccGrp) "
                                     "values('bench',:pw,'گارسون',1,'10','20','30','مشتری سالن',1)"),
             {{"pw", EncipherText(QStringLiteral("bench1234"), WaiterCipherKey())}});
        // One temporary line whose tempId matches the DeviceGUID set below.
        Exec(tx.db(), QStringLiteral("insert into StuffListTemp(DateCreated,TimeCreated,UserCreated,StuffID,StuffCount,StuffBox,"
                                     "countInBox,StuffPrice,DisPrice,TaxPrice,tempId) values('1403/05/11','12:00:00',1,1,1,0,0,10500,0,0,'desk')"));
        tx.commit();
    }
    SettingsValues s;
    s.UserId = 1;
    s.StoreId = QStringLiteral("1");
    s.FundId = 1;
    s.DeviceGUID = QStringLiteral("desk");
    s.TaxPercent = 9;
    // Replaces the whole settings cache. TaxPercent 9 matches the tax each line of the basket
    // states.
    Settings().replace(s);

    waiter::WaiterContext ctx;
    ctx.taxSwitch = [] { return true; };
    ctx.hooks.sendPrice = [](qint64, qint64) { return true; };
    // Held reads the menu from the store each time. The environment variable, checked next, still
    // overrides this.
    if (heldSamples > 0) ctx.menuCacheMs = 0;
    if (const char* m = std::getenv("WAITER_MENU_CACHE_MS")) ctx.menuCacheMs = std::atoi(m);
    auto api = std::make_shared<waiter::WaiterApi>(ctx);
    waiter::WaiterServerOptions o;
    o.webRoot = dir.filePath(QStringLiteral("web"));
    o.host = QStringLiteral("127.0.0.1");
    if (const char* t = std::getenv("WAITER_THREADS")) o.threads = std::atoi(t);
    // wrk plays every phone from one address.
    o.connectionsPerAddress = o.maxConnections;
    waiter::WaiterServer server(o, api);
    QString error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    waiter::ApiRequest login;
    login.params = {{QStringLiteral("cmd"), QStringLiteral("loginUser")}, {QStringLiteral("un"), QStringLiteral("bench")},
                    {QStringLiteral("pw"), QStringLiteral("1234")}};
    // The token and gId from the login answer are used by every later request, both over HTTP and
    // direct.
    const std::string answer = api->HandleApiRequest(login).body;
    rapidjson::Document d;
    d.Parse(answer.c_str());
    const std::string token = d["token"].GetString();
    const std::string gId = d["gId"].GetString();

    // The app's body of a 5-line order paid in cash: a JSON string holding the array.
    waiter::JsonWriter a;
    // The basket's sum is each good's price less its discount, plus 9% tax on that in integer
    // arithmetic. For good 3: 11500 − 1150 = 10350, tax 93150 / 100 = 931, giving 11281; the five
    // goods total 61421.
    qint64 sum = 0;
    a.beginArray().beginObject().key("factorId").number(0).key("gId").number(std::stoll(gId));
    const int goods[] = {1, 2, 3, 4, 5};
    for (int i : goods) {
        const qint64 price = 10000 + 500 * i;
        const qint64 d = i % 3 == 0 ? price / 10 : 0;
        sum += price - d + (price - d) * 9 / 100;
    }
    // The array's first element is the order's header, with the whole sum paid in cash; the goods'
    // lines follow as further elements.
    a.key("sumPrice").number(sum).key("tableNo").number(4).key("tableCount").number(2).key("orderDes").text(QByteArray())
        .key("custName").text(QByteArray()).key("custMobile").text(QByteArray()).key("posBackNo").text(QByteArray())
        .key("pos").text(QByteArray("0")).key("cash").text(QString::number(sum)).key("prePaidPrice").number(0).endObject();
    // Each line gives the good, quantity 1, its list price, its discount percent and tax percent
    // 9.
    for (int i : goods)
        a.beginObject().key("id").number(i).key("qty").number(1).key("pprice").number(10000 + 500 * i)
            .key("price").number(0).key("dis").number(i % 3 == 0 ? 10 : 0).key("tax").number(9).endObject();
    a.endArray();
    waiter::JsonWriter body;
    // The whole array is serialized, then written again as one JSON string.
    body.text(QByteArray::fromStdString(a.take()));

    if (std::getenv("DIRECT_CALLS")) {
        // The command alone, without HTTP, on this thread.
        waiter::ApiRequest view;
        view.params = {{QStringLiteral("cmd"), QStringLiteral("viewStuff")}, {QStringLiteral("catId"), QStringLiteral("100")},
                       {QStringLiteral("gId"), QString::fromStdString(gId)}};
        view.authorization = QByteArray("Bearer ") + QByteArray::fromStdString(token);
        // Reports the average microseconds and bytes per viewStuff over the given number of calls,
        // with no network in between.
        const int n = std::atoi(std::getenv("DIRECT_CALLS"));
        QElapsedTimer t;
        t.start();
        size_t bytes = 0;
        for (int i = 0; i < n; ++i) bytes += api->HandleApiRequest(view).body.size();
        std::fprintf(stderr, "direct: %.1f us per viewStuff, %zu bytes\n", t.nsecsElapsed() / 1000.0 / n, bytes / n);
    }
    // The held mode measures and returns without printing the lines the script reads.
    if (heldSamples > 0) {
        const int rc = Held(heldSamples, server, gId, token, body.take(), o.webRoot);
        server.stop();
        return rc;
    }
    std::printf("PORT %d\nGID %s\nTOKEN %s\nBASKET %s\n", server.port(), gId.c_str(), token.c_str(), body.take().c_str());
    // Flushed at once, since standard output to a pipe is buffered and the script needs these
    // lines while the server runs.
    std::fflush(stdout);

    std::atomic<bool> stop{false};
    std::atomic<long> deskSales{0};
    std::thread cashier;
    if (desk) {
        // Saves a cash sale of 10500 in a loop until stop is set, counting each save that returns
        // a positive result.
        cashier = std::thread([&] {
            sales::DeskIdentity id;
            id.userId = 1;
            id.storeId = QStringLiteral("1");
            id.deviceGuid = QStringLiteral("desk");
            while (!stop) {
                sales::DeskSaleInput in;
                in.ldr = QStringLiteral("1");
                in.customerText = QStringLiteral("x");
                in.payable = in.cashPrice = 10500;
                if (sales::saveFactorDB(in, id, sales::SaleClock::Now()) > 0) ++deskSales;
                if (deskPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(deskPauseMs));
            }
            // Closes the connection this thread used before the thread ends.
            CloseThreadConnection();
        });
    }
    // Until the script closes our standard input.
    for (int c; (c = std::getchar()) != EOF;) {
    }
    // The desk is stopped and joined and the server stopped before the count below runs, so no
    // write is in flight.
    stop = true;
    if (cashier.joinable()) cashier.join();
    server.stop();
    // Counts orders from the store as rows with a waiter id; the desk's sales come from its own
    // counter instead.
    QSqlQuery q = Exec(Db(), QStringLiteral("select count(*) from Factor where FC_GarsonID > 0"));
    q.next();
    std::printf("ORDERS %lld\nDESK %ld\n", q.value(0).toLongLong(), deskSales.load());
    return 0;
}

// One phone's reads, timed: the group's goods, then the app's page; milliseconds of each.
struct Reads {
    // Milliseconds per read, one entry per successful request.
    std::vector<double> stuff, page;
};
void ReadOnce(httplib::Client& phone, const httplib::Headers& auth, const std::string& gId, Reads& out) {
    using Clock = std::chrono::steady_clock;
    auto t0 = Clock::now();
    // The body is a JSON string holding an empty array, in the same form as the basket.
    auto r = phone.Post(("/?cmd=viewStuff&catId=100&gId=" + gId).c_str(), auth, "\"[]\"", "application/json");
    // Only answers with status 200 are kept; a failed read adds no sample.
    if (r && r->status == 200) out.stuff.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    t0 = Clock::now();
    r = phone.Get("/index.html");
    if (r && r->status == 200) out.page.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}

int Held(int samples, waiter::WaiterServer& server, const std::string& gId, const std::string& token,
         const std::string& basket, const QString& webRoot) {
    // A page of the app's size.
    {
        QFile page(webRoot + QStringLiteral("/index.html"));
        page.open(QIODevice::WriteOnly);
        // 6 KiB of bytes as the page the phone reads.
        page.write(QByteArray(6 * 1024, 'x'));
    }
    const httplib::Headers auth{{"Authorization", "Bearer " + token}};
    httplib::Client phone("127.0.0.1", server.port());
    // One kept-alive connection serves every read, so connection setup is not timed.
    phone.set_keep_alive(true);
    phone.set_tcp_nodelay(true);  // the request goes out whole, not held for an acknowledgement
    // A 60 s read timeout, since a held read may wait through a whole hold.
    phone.set_read_timeout(60, 0);
    Reads free, held;
    // Twenty reads warm the server and the connection; their times are discarded.
    for (int i = 0; i < 20; ++i) ReadOnce(phone, auth, gId, free);  // warm
    free = {};

    // In turns: reads with nothing held, then reads while another writer holds the store for 2 s
    // and 16 phones' orders wait for it; a change of the machine's load falls on both.
    int cycles = 0;
    // Ends once enough held samples are in or after 20 holds, whichever comes first.
    while (int(held.stuff.size()) < samples && cycles < 20) {
        ++cycles;
        // Each turn adds up to a fifth of the samples (at least one) as free reads, never more
        // than samples in all. For 1000 samples that is 200 per turn.
        const size_t freeCap = std::min(size_t(samples), free.stuff.size() + size_t(std::max(1, samples / 5)));
        while (free.stuff.size() < freeCap) ReadOnce(phone, auth, gId, free);
        // This thread's connection takes the write lock, so orders that write must wait for it
        // until COMMIT.
        Exec(Db(), QStringLiteral("BEGIN IMMEDIATE"));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::vector<std::thread> orders;
        for (int p = 0; p < 16; ++p)
            orders.emplace_back([&] {
                httplib::Client c("127.0.0.1", server.port());
                c.set_read_timeout(60, 0);
                c.Post(("/?cmd=sendBasket&gId=" + gId).c_str(), auth, basket, "application/json");
            });
        // Waits up to 400 × 5 ms, two seconds, for the server to count 16 pending commands.
        // Reading starts once all are queued or the time runs out.
        for (int i = 0; i < 400 && server.commandsPending() < 16; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // A fifth of the samples per hold at most: the figure spans several holds.
        const size_t cap = held.stuff.size() + size_t(std::max(1, samples / 5));
        while (std::chrono::steady_clock::now() < until && held.stuff.size() < cap) ReadOnce(phone, auth, gId, held);
        // The hold lasts the full 2 s even when the cap ends reading early.
        std::this_thread::sleep_until(until);
        // Releasing the lock lets the waiting orders write; their threads are joined before the
        // next turn.
        Exec(Db(), QStringLiteral("COMMIT"));
        for (auto& t : orders) t.join();
    }
    using bench::Format;
    using bench::Percentile;
    // The ratios below divide held by nothing held; for example, 3.0 ms against 1.5 ms gives
    // 2.00x.
    const double s50 = Percentile(free.stuff, 50), s99 = Percentile(free.stuff, 99);
    const double h50 = Percentile(held.stuff, 50), h99 = Percentile(held.stuff, 99);
    const double p50 = Percentile(free.page, 50), p99 = Percentile(free.page, 99);
    const double q50 = Percentile(held.page, 50), q99 = Percentile(held.page, 99);
    std::printf("phone reads, %zu and %zu samples (%d holds of 2 s, 16 orders waiting, in turns), load %s\n", free.stuff.size(),
                held.stuff.size(), cycles, qPrintable(bench::LoadAverage()));
    std::printf("  viewStuff  nothing held p50 %7.2f ms p99 %7.2f ms | held p50 %7.2f ms p99 %7.2f ms | p99 ratio %.2fx\n",
                s50, s99, h50, h99, h99 / s99);
    std::printf("  page       nothing held p50 %7.2f ms p99 %7.2f ms | held p50 %7.2f ms p99 %7.2f ms | p99 ratio %.2fx\n",
                p50, p99, q50, q99, q99 / p99);
    bench::EmitFigure("waiter viewStuff p50, store held / nothing held", Format("%.2f / %.2f ms", h50, s50),
                      Format("%.2fx", h50 / s50), "-", "-");
    bench::EmitFigure("waiter viewStuff p99, store held / nothing held", Format("%.2f / %.2f ms", h99, s99),
                      Format("%.2fx", h99 / s99), "-", "-");
    bench::EmitFigure("waiter page p50, store held / nothing held", Format("%.2f / %.2f ms", q50, p50),
                      Format("%.2fx", q50 / p50), "-", "-");
    bench::EmitFigure("waiter page p99, store held / nothing held", Format("%.2f / %.2f ms", q99, p99),
                      Format("%.2fx", q99 / p99), "-", "-");
    // Fails when no read succeeded during any hold.
    return held.stuff.empty() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    // sqlite3_config must come before SQLite is first used, so memory statistics are turned off
    // here, ahead of every store.
    if (std::getenv("MEMSTAT_OFF")) sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    // Ten seconds when no length is given.
    if (mode == QLatin1String("floor")) return Floor(argc > 2 ? std::atoi(argv[2]) : 10);
    // At least 50 samples and 1000 when none are given, with no desk thread.
    if (mode == QLatin1String("held")) return Serve(-1, argc > 2 ? std::max(50, std::atoi(argv[2])) : 1000);
    if (mode == QLatin1String("serve")) {
        const QString desk = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        // --desk=<ms> sets the pause, and without it there is no desk. A value that is not a
        // number reads as 0, which means back to back.
        return Serve(desk.startsWith(QLatin1String("--desk=")) ? desk.mid(7).toInt() : -1);
    }
    // Any other mode prints the usage and exits with 2.
    std::fprintf(stderr, "usage: bench_waiter_server serve [--desk=<ms>] | floor <seconds> | held [samples]\n");
    return 2;
}
