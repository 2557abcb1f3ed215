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
#include <rapidjson/document.h>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <sqlite3.h>
#include <chrono>
#include <thread>

using namespace tolka;

namespace {

QString FreshStore(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("Tolka.db"));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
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
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=10000;", nullptr, nullptr, nullptr);
    sqlite3_stmt* factor = nullptr;
    sqlite3_stmt* line = nullptr;
    sqlite3_prepare_v2(db, "insert into Factor(FC_FactorType,FC_FactorNo,FC_FishNo,FC_SumPrice,FC_GarsonID,updStatus) "
                           "values(1,?,?,?,1,1)", -1, &factor, nullptr);
    sqlite3_prepare_v2(db, "insert into StuffList(StuffID,CountNo,FinalCount,UnitPrice,SumPrice,FactorID,Factor_No,FactorType) "
                           "values(?,2,2,10000,20000,?,?,1)", -1, &line, nullptr);
    QElapsedTimer t;
    t.start();
    long n = 0;
    while (t.elapsed() < seconds * 1000LL) {
        ++n;
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "update Settings set fishNo=fishNo+1", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(factor, 1, n);
        sqlite3_bind_int64(factor, 2, n);
        sqlite3_bind_int64(factor, 3, 100000);
        sqlite3_step(factor);
        sqlite3_reset(factor);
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
    const double tps = n * 1000.0 / t.elapsed();
    sqlite3_finalize(factor);
    sqlite3_finalize(line);
    sqlite3_close(db);
    std::printf("FLOOR_TPS %.1f\n", tps);
    return 0;
}

int Serve(int deskPauseMs) {
    const bool desk = deskPauseMs >= 0;
    QTemporaryDir dir;
    FreshStore(dir);
    QDir().mkpath(dir.filePath(QStringLiteral("web")));
    {
        WriteTransaction tx;
        Exec(tx.db(), QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) "
                                     "values (100,'نوشیدنی گرم',8,-1,-1)"));
        for (int i = 1; i <= 50; ++i)
            Exec(tx.db(), QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,"
                                         "STF_FarsiDes,STF_Remain) values(:id,:n,100,:p,:d,0,'فنجان بزرگ با شیر',1000000)"),
                 {{"id", i}, {"n", QStringLiteral("کاپوچینو ویژه %1").arg(i)}, {"p", 10000 + 500 * i}, {"d", i % 3 == 0 ? 10 : 0}});
        Exec(tx.db(), QStringLiteral("insert into Garsons(un,pw,dispName,editFactor,custLDR,custDPT,custDTD,custAccName,custAccGrp) "
                                     "values('bench',:pw,'گارسون',1,'10','20','30','مشتری سالن',1)"),
             {{"pw", EncipherText(QStringLiteral("bench1234"), WaiterCipherKey())}});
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
    Settings().replace(s);

    waiter::WaiterContext ctx;
    ctx.taxSwitch = [] { return true; };
    ctx.hooks.sendPrice = [](qint64, qint64) { return true; };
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
    const std::string answer = api->HandleApiRequest(login).body;
    rapidjson::Document d;
    d.Parse(answer.c_str());
    const std::string token = d["token"].GetString();
    const std::string gId = d["gId"].GetString();

    // The app's body of a 5-line order paid in cash: a JSON string holding the array.
    waiter::JsonWriter a;
    qint64 sum = 0;
    a.beginArray().beginObject().key("factorId").number(0).key("gId").number(std::stoll(gId));
    const int goods[] = {1, 2, 3, 4, 5};
    for (int i : goods) {
        const qint64 price = 10000 + 500 * i;
        const qint64 d = i % 3 == 0 ? price / 10 : 0;
        sum += price - d + (price - d) * 9 / 100;
    }
    a.key("sumPrice").number(sum).key("tableNo").number(4).key("tableCount").number(2).key("orderDes").text(QByteArray())
        .key("custName").text(QByteArray()).key("custMobile").text(QByteArray()).key("posBackNo").text(QByteArray())
        .key("pos").text(QByteArray("0")).key("cash").text(QString::number(sum)).key("prePaidPrice").number(0).endObject();
    for (int i : goods)
        a.beginObject().key("id").number(i).key("qty").number(1).key("pprice").number(10000 + 500 * i)
            .key("price").number(0).key("dis").number(i % 3 == 0 ? 10 : 0).key("tax").number(9).endObject();
    a.endArray();
    waiter::JsonWriter body;
    body.text(QByteArray::fromStdString(a.take()));

    if (std::getenv("DIRECT_CALLS")) {
        // The command alone, without HTTP, on this thread.
        waiter::ApiRequest view;
        view.params = {{QStringLiteral("cmd"), QStringLiteral("viewStuff")}, {QStringLiteral("catId"), QStringLiteral("100")},
                       {QStringLiteral("gId"), QString::fromStdString(gId)}};
        view.authorization = QByteArray("Bearer ") + QByteArray::fromStdString(token);
        const int n = std::atoi(std::getenv("DIRECT_CALLS"));
        QElapsedTimer t;
        t.start();
        size_t bytes = 0;
        for (int i = 0; i < n; ++i) bytes += api->HandleApiRequest(view).body.size();
        std::fprintf(stderr, "direct: %.1f us per viewStuff, %zu bytes\n", t.nsecsElapsed() / 1000.0 / n, bytes / n);
    }
    std::printf("PORT %d\nGID %s\nTOKEN %s\nBASKET %s\n", server.port(), gId.c_str(), token.c_str(), body.take().c_str());
    std::fflush(stdout);

    std::atomic<bool> stop{false};
    std::atomic<long> deskSales{0};
    std::thread cashier;
    if (desk) {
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
            CloseThreadConnection();
        });
    }
    // Until the script closes our standard input.
    for (int c; (c = std::getchar()) != EOF;) {
    }
    stop = true;
    if (cashier.joinable()) cashier.join();
    server.stop();
    QSqlQuery q = Exec(Db(), QStringLiteral("select count(*) from Factor where FC_GarsonID > 0"));
    q.next();
    std::printf("ORDERS %lld\nDESK %ld\n", q.value(0).toLongLong(), deskSales.load());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("MEMSTAT_OFF")) sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    QCoreApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("floor")) return Floor(argc > 2 ? std::atoi(argv[2]) : 10);
    if (mode == QLatin1String("serve")) {
        const QString desk = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
        return Serve(desk.startsWith(QLatin1String("--desk=")) ? desk.mid(7).toInt() : -1);
    }
    std::fprintf(stderr, "usage: bench_waiter_server serve [--desk=<ms>] | floor <seconds>\n");
    return 2;
}
