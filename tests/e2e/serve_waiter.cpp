// The real waiter server on 127.0.0.1 (a free port) for the browser tests and the page-load
// benchmark: a copy of the supplied database with a small café menu, a waiter (garson/1234)
// with a customer account and a card reader, and the web app packed from its source folder and
// unpacked into a temporary web root, exactly as the program does it.
//
//   serve_waiter [template.db] [web source folder]
//
// Prints "PORT n" once listening. Then reads commands, one per line, from standard input:
//   SQL <statement>     runs it in a write transaction; prints "OK" or "ERR <reason>"
//   ROW <statement>     prints "ROW " and the first row's values joined by "|" (empty without one)
//   PRICES              prints "PRICES " and the amounts sent to the card reader, joined by ","
//   HOLD / RELEASE      another writer takes the store (BEGIN IMMEDIATE on a connection of its
//                       own, as a download of the master data does) / lets it go; "OK"
//   WEBROOT             prints "WEBROOT " and the folder the files are served from
// The shop changing its menu while a phone holds a basket is done with SQL. Ends at end of input.
#include "common/Cipher.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "waiter/WaiterApi.h"
#include "waiter/WaiterServer.h"
#include "waiter/WebPackage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#ifndef TOLKA_TEMPLATE_DB
#define TOLKA_TEMPLATE_DB "build/share/Tolka.template.db"
#endif
#ifndef TOLKA_WEB_SOURCE_DIR
#define TOLKA_WEB_SOURCE_DIR "resources/waiter"
#endif

using namespace tolka;

namespace {

void PrepareMenu() {
    WriteTransaction tx;
    auto sql = [&](const QString& s, std::initializer_list<Binding> b = {}) { Exec(tx.db(), s, b); };
    sql(QStringLiteral("update Settings set shopName=:n, tolkaId=5001, veskTyp=0, timeWork=0, fishNo=0, fishDate=''"),
        {{"n", QStringLiteral("کافه نمونه")}});
    sql(QStringLiteral("insert into PosBank(ID,PBnk_DispName,PBnk_DailyPrice,bankId) values(1,'کارتخوان سالن',0,1)"));
    // Its address and its bank's request (what reaches it is recorded by the hook below).
    sql(QStringLiteral("insert into PosBankNetAddr(posId,posIp,posPort) values(1,'127.0.0.1',1)"));
    sql(QStringLiteral("insert into posbank_params(bankId,pParams,pBody,pMethod) values(1,'amount=[price]','',0)"));
    // The supplied store has no waiter: the tests' own, with a customer account and a reader.
    sql(QStringLiteral("insert into Garsons(un,pw,dispName,unactive,custLDR,custDPT,custDTD,custAccName,custAccGrp,posId,"
                       "editFactor) values('garson',:pw,:d,0,'10','20','30',:a,1,1,1)"),
        {{"pw", EncipherText(QStringLiteral("garson1234"), WaiterCipherKey())},
         {"d", QStringLiteral("گارسون نمونه")},
         {"a", QStringLiteral("مشتری سالن")}});
    sql(QStringLiteral("insert into StuffDetails(ID,STFD_Name,STFD_Typ,STFD_MainGRP,STFD_Sec1GRP) values "
                       "(100,:a,8,-1,-1),(101,:b,8,-1,-1)"),
        {{"a", QStringLiteral("نوشیدنی گرم")}, {"b", QStringLiteral("کیک و دسر")}});
    struct Goods {
        int id, group, price;
        const char* name;
        const char* des;
    };
    const Goods menu[] = {
        {1, 100, 12000, "کاپوچینو", "فنجان بزرگ با شیر"},
        {2, 100, 8000, "اسپرسو", "دو شات"},
        {3, 100, 6000, "چای", "چای ایرانی دم کرده"},
        {4, 101, 15000, "چیزکیک", "یک برش"},
        {5, 101, 9000, "براونی", "با گردو"},
    };
    for (const Goods& g : menu)
        sql(QStringLiteral("insert into Stuff(ID,STF_Name,STF_GRP,STF_SalePrice,STF_BarcodePerc,STF_WithoutTax,"
                           "STF_FarsiDes,STF_Remain) values(:id,:n,:g,:p,0,0,:d,1000)"),
            {{"id", g.id}, {"n", QString::fromUtf8(g.name)}, {"g", g.group}, {"p", g.price}, {"d", QString::fromUtf8(g.des)}});
    tx.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString templateDb = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(TOLKA_TEMPLATE_DB);
    const QString webSource = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TOLKA_WEB_SOURCE_DIR);

    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("Tolka.db"));
    if (!QFile::copy(templateDb, dbPath)) {
        std::fprintf(stderr, "cannot copy %s\n", qPrintable(templateDb));
        return 1;
    }
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    SetDatabasePath(dbPath);
    SetAppDir(dir.path());
    SetDataDir(dir.filePath(QStringLiteral("data")));

    const QString webRoot = dir.filePath(QStringLiteral("web"));
    const QString zip = dir.filePath(QStringLiteral("WEB_ZIP.zip"));
    QString why;
    if (!waiter::BuildWebPackage(webSource, zip, &why)) {
        std::fprintf(stderr, "pack: %s\n", qPrintable(why));
        return 1;
    }
    QFile z(zip);
    if (!z.open(QIODevice::ReadOnly) || !waiter::ExtractZipArchive(z.readAll(), webRoot, &why)) {
        std::fprintf(stderr, "unpack: %s\n", qPrintable(why));
        return 1;
    }

    try {
        PrepareMenu();
    } catch (const DbError& e) {
        std::fprintf(stderr, "menu: %s\n", qPrintable(e.text()));
        return 1;
    }
    SettingsValues s;
    s.UserId = 1;
    s.StoreId = QStringLiteral("1");
    s.FundId = 1;
    s.DeviceGUID = QStringLiteral("e2e");
    s.tolkaId = 5001;
    s.ShopName = QStringLiteral("کافه نمونه");
    Settings().replace(s);

    QMutex pricesLock;
    QStringList prices;
    waiter::WaiterContext ctx;
    ctx.taxSwitch = [] { return false; };
    // The card reader is another subsystem's; here only the amount that reached it matters.
    ctx.hooks.sendPrice = [&](qint64, qint64 price) {
        QMutexLocker l(&pricesLock);
        prices << QString::number(price);
        return true;
    };
    ctx.hooks.printFactor = [](qint64) {};
    ctx.hooks.startUpload = [] {};
    auto api = std::make_shared<waiter::WaiterApi>(ctx);
    waiter::WaiterServerOptions o;
    o.webRoot = webRoot;
    o.host = QStringLiteral("127.0.0.1");
    o.threads = 4;
    waiter::WaiterServer server(o, api);
    if (!server.start(&why)) {
        std::fprintf(stderr, "start: %s\n", qPrintable(why));
        return 1;
    }
    std::printf("PORT %d\n", server.port());
    std::fflush(stdout);

    std::string line;
    while (std::getline(std::cin, line)) {
        const QString cmd = QString::fromStdString(line).trimmed();
        try {
            if (cmd.startsWith(QLatin1String("SQL "))) {
                WriteTransaction tx;
                Exec(tx.db(), cmd.mid(4));
                tx.commit();
                std::printf("OK\n");
            } else if (cmd.startsWith(QLatin1String("ROW "))) {
                QSqlQuery q = Exec(Db(), cmd.mid(4));
                QStringList values;
                if (q.next())
                    for (int i = 0; i < q.record().count(); ++i) values << q.value(i).toString();
                std::printf("ROW %s\n", values.join(QLatin1Char('|')).toUtf8().constData());
            } else if (cmd == QLatin1String("HOLD") || cmd == QLatin1String("RELEASE")) {
                Exec(Db(), cmd == QLatin1String("HOLD") ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("COMMIT"));
                std::printf("OK\n");
            } else if (cmd == QLatin1String("WEBROOT")) {
                std::printf("WEBROOT %s\n", QFile::encodeName(webRoot).constData());
            } else if (cmd == QLatin1String("PRICES")) {
                QMutexLocker l(&pricesLock);
                std::printf("PRICES %s\n", prices.join(QLatin1Char(',')).toUtf8().constData());
            } else if (!cmd.isEmpty()) {
                std::printf("ERR unknown command\n");
            }
        } catch (const DbError& e) {
            std::printf("ERR %s\n", e.text().simplified().toUtf8().constData());
        }
        std::fflush(stdout);
    }
    server.stop();
    CloseThreadConnection();
    return 0;
}
