// Downloads and uploads against the reference service running as its own process on loopback,
// so the process time measured here is the terminal's own.
//  - syncStuffs of 100,000 goods against the floor: the same body parsed with RapidJSON and the
//    same rows inserted with raw prepared SQLite in one transaction.
//  - the upload of 1,000 pending factors of 10 lines: factors per second and CPU per factor.
#include "account/StoredPassword.h"
#include "sales/FactorWriter.h"
#include "store/Database.h"
#include "store/Paths.h"
#include "store/SettingsCache.h"
#include "sync/FactorUpload.h"
#include "sync/HttpClient.h"
#include "sync/MasterData.h"
#include "sync/Requests.h"
#include "sync/ServiceAddresses.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <sqlite3.h>
#include <ctime>

namespace {

QProcess* g_service = nullptr;
QTemporaryDir* g_dir = nullptr;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

void freshStore() {
    const QString path = g_dir->filePath(QStringLiteral("Tolka-%1.db").arg(QRandomGenerator::global()->generate()));
    QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    tolka::CloseThreadConnection();
    tolka::SetDatabasePath(path);
    tolka::WriteTransaction tx;
    tolka::Exec(tx.db(), QStringLiteral("update Settings set tolkaId=1001, suser='demo', spass=:p, pSid='', GUID='B0000000-0000-0000-0000-00000000BE0C', pcName='BENCH'"),
                {{"p", tolka::MakeStoredPassword(QStringLiteral("demo"), QStringLiteral("demo1234"))}});
    tx.commit();
    tolka::Settings().update([](tolka::SettingsValues& v) {
        v.tolkaId = 1001;
        v.AccountUser = QStringLiteral("demo");
        v.SessionCookie.clear();
    });
}

void BM_SyncStuffs100k(benchmark::State& state) {
    freshStore();
    for (auto _ : state) {
        const tolka::DownloadResult r = tolka::DownloadMasterTable(tolka::MasterTable::Stuff);
        if (!r.replaced || r.stored < 100000) {
            state.SkipWithError(("download failed: " + r.error.toStdString()).c_str());
            return;
        }
        state.counters["rows"] = r.stored;
    }
}

// The floor: the body fetched once outside the timing, then parsed and inserted raw.
void BM_SyncStuffs100kFloor(benchmark::State& state) {
    freshStore();
    tolka::SendPostToHost(false, tolka::ApiAddress(), QStringLiteral("cmd=checkIsLogined"), QString());  // logs in
    const tolka::RequestResult body = tolka::SendHttpRequest(
        false, tolka::OnlineServiceAddress() + QStringLiteral("/modals/searchstuff"),
        QStringLiteral("api=getStuffs&resJson=1&topId=0"), QString(), tolka::Settings().snapshot().SessionCookie);
    const QByteArray json = body.body;
    state.counters["body_MB"] = double(json.size()) / 1e6;
    const QByteArray path = QFile::encodeName(tolka::DatabasePath());
    tolka::CloseThreadConnection();
    // Every stored member, bound by its JSON type: the same rows as the download writes.
    QList<QByteArray> keys{QByteArrayLiteral("ID")};
    QByteArray cols = "ID", params = "?";
    for (const auto& f : tolka::MasterTableFields(tolka::MasterTable::Stuff)) {
        keys << f.first;
        cols += "," + f.second;
        params += ",?";
    }
    const QByteArray sql = "insert into Stuff(" + cols + ") values(" + params + ")";
    for (auto _ : state) {
        rapidjson::Document doc;
        QByteArray copy = json;
        doc.ParseInsitu(copy.data());
        if (!doc.IsArray()) {
            state.SkipWithError("no list");
            return;
        }
        sqlite3* db = nullptr;
        sqlite3_open(path.constData(), &db);
        sqlite3_exec(db, "PRAGMA synchronous=FULL; BEGIN IMMEDIATE; delete from Stuff;", nullptr, nullptr, nullptr);
        sqlite3_stmt* ins = nullptr;
        sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr);
        for (rapidjson::SizeType i = 0; i + 1 < doc.Size(); ++i) {
            const auto& o = doc[i];
            for (int k = 0; k < keys.size(); ++k) {
                auto it = o.FindMember(keys[k].constData());
                if (it == o.MemberEnd() || it->value.IsNull()) sqlite3_bind_null(ins, k + 1);
                else if (it->value.IsString()) sqlite3_bind_text(ins, k + 1, it->value.GetString(), int(it->value.GetStringLength()), SQLITE_STATIC);
                else if (it->value.IsInt64()) sqlite3_bind_int64(ins, k + 1, it->value.GetInt64());
                else if (it->value.IsNumber()) sqlite3_bind_double(ins, k + 1, it->value.GetDouble());
                else sqlite3_bind_null(ins, k + 1);
            }
            sqlite3_step(ins);
            sqlite3_reset(ins);
        }
        sqlite3_finalize(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

void BM_Upload1000Factors(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        freshStore();
        {
            tolka::WriteTransaction tx;
            tolka::Exec(tx.db(), QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000) "
                "insert into Factor(GUID, FC_FactorType, FC_FactorNo, FC_DateStr, FC_DocDate, FC_DateCreated, FC_TimeCreated, "
                "FC_NaghdSum, FC_SumPrice, FC_FundID, updStatus) select 'bench-' || i, 1, i, '1403/05/10', '1403/05/10', "
                "'1403/05/10', '10:00:00', 10000, 10000, 1, 1 from n"));
            tolka::Exec(tx.db(), QStringLiteral(
                "with recursive n(i) as (select 1 union all select i + 1 from n where i < 10) "
                "insert into StuffList(FactorID, StuffID, CountNo, FinalCount, UnitPrice, SumPrice, SumPriceAfterTax, "
                "StuffUnit, TotalUnit, DateStr, TimeStr) select f.ID, n.i, 1, 1, 1000, 1000, 1000, 'عدد', '', "
                "'1403/05/10', '10:00:00' from Factor f, n"));
            tx.commit();
        }
        const double cpu0 = cpuSeconds();
        state.ResumeTiming();
        const tolka::UploadRunResult r = tolka::RunFactorUpload();
        state.PauseTiming();
        if (r.accepted != 1000) state.SkipWithError("not every factor was accepted");
        state.counters["factors_per_s"] = benchmark::Counter(r.accepted, benchmark::Counter::kIsRate);
        state.counters["own_cpu_us_per_factor"] = (cpuSeconds() - cpu0) * 1e6 / 1000.0;
        state.ResumeTiming();
    }
}

}  // namespace

// The transfer alone: the service building and sending the list, the terminal receiving it.
void BM_FetchStuffsBody(benchmark::State& state) {
    freshStore();
    tolka::SendPostToHost(false, tolka::ApiAddress(), QStringLiteral("cmd=checkIsLogined"), QString());
    for (auto _ : state) {
        tolka::HttpRequest req;
        req.url = tolka::BuildRequestUrl(tolka::OnlineServiceAddress() + QStringLiteral("/modals/searchstuff"),
                                         QStringLiteral("api=getStuffs&resJson=1&topId=0"));
        req.headers.append({QByteArray("Cookie"), tolka::Settings().snapshot().SessionCookie.toUtf8()});
        const tolka::HttpResponse r = tolka::PerformHttp(req);
        benchmark::DoNotOptimize(r.body.size());
    }
}

BENCHMARK(BM_FetchStuffsBody)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncStuffs100kFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SyncStuffs100k)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload1000Factors)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    // A free port: bind, read it back, release.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess service;
    service.start(QStringLiteral(REFSERVICE_EXE),
                  {QStringLiteral("--port"), QString::number(port), QStringLiteral("--goods"), QStringLiteral("100000")});
    g_service = &service;
    bool up = false;
    for (int i = 0; i < 600 && !up; ++i) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        up = s.waitForConnected(100);
        if (!up) QThread::msleep(100);
    }
    if (!up) {
        fprintf(stderr, "reference service did not start\n");
        return 1;
    }
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    tolka::SetServiceAddresses({base, base, base, base});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tolka::CloseThreadConnection();
    service.kill();
    service.waitForFinished();
    return 0;
}
