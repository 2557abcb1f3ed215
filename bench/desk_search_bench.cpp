// One keystroke of the goods name search over 100,000 goods: the words typed so far matched
// against every name (each word anywhere in the name, any order), the grid's model reset to the
// answer and its first rows read, the count for the caption. Against the floor: the same search
// as one raw sqlite3 LIKE statement (prepared once) returning the matching IDs. Also: the
// keystroke right after another connection wrote (a sale's stock move, a waiter order, a goods
// download changing 1,000 goods), and the same keystroke over an FTS5 trigram table instead of
// the in-memory index.
#include "Figures.h"
#include "dialogs/GoodsSearch.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kGoods = 100000;

// What a cashier types, one keystroke at a time: a common word, then a second, rarer one.
const QString kTyped = QStringLiteral("شیر پاستوریزه کم");

struct Store {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/desk-search-XXXXXX")};
    QString path;
    Store() {
        path = dir.filePath(QStringLiteral("Tolka.db"));
        QFile::copy(QStringLiteral(TOLKA_TEMPLATE_DB), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        tolka::CloseThreadConnection();
        tolka::SetDatabasePath(path);
        const QStringList nouns = {QStringLiteral("شیر"),   QStringLiteral("ماست"), QStringLiteral("پنیر"),
                                   QStringLiteral("کره"),   QStringLiteral("نان"),  QStringLiteral("برنج"),
                                   QStringLiteral("روغن"),  QStringLiteral("چای"),  QStringLiteral("قهوه"),
                                   QStringLiteral("شکر"),   QStringLiteral("نمک"),  QStringLiteral("ماکارونی"),
                                   QStringLiteral("کیک"),   QStringLiteral("دوغ"),  QStringLiteral("خامه"),
                                   QStringLiteral("Cola"),  QStringLiteral("Tea"),  QStringLiteral("Biscuit")};
        const QStringList kinds = {QStringLiteral("کم چرب"), QStringLiteral("پرچرب"), QStringLiteral("پاستوریزه"),
                                   QStringLiteral("ساده"),   QStringLiteral("ویژه"),  QStringLiteral("خانواده"),
                                   QStringLiteral("بزرگ"),   QStringLiteral("کوچک"),  QStringLiteral("ممتاز")};
        QRandomGenerator rng(42);
        tolka::WriteTransaction tx;
        QSqlQuery ins = tolka::Prepare(tx.db(), QStringLiteral(
            "insert into Stuff(ID,STF_Code,STF_Name,STF_SalePrice,STF_BuyPrice,STF_Barcode,STF_Remain) "
            "values(:i,:c,:n,:p,:b,:bc,10)"));
        for (int i = 1; i <= kGoods; ++i) {
            const QString name = nouns[rng.bounded(nouns.size())] + QLatin1Char(' ') + kinds[rng.bounded(kinds.size())] +
                                 QLatin1Char(' ') + QString::number(rng.bounded(1, 5000)) + QStringLiteral(" گرمی");
            ins.bindValue(QStringLiteral(":i"), i);
            ins.bindValue(QStringLiteral(":c"), QStringLiteral("K%1").arg(i));
            ins.bindValue(QStringLiteral(":n"), name);
            ins.bindValue(QStringLiteral(":p"), 1000 + i % 700);
            ins.bindValue(QStringLiteral(":b"), 800 + i % 700);
            ins.bindValue(QStringLiteral(":bc"), QStringLiteral("62%1").arg(i, 11, 10, QLatin1Char('0')));
            tolka::ExecPrepared(ins);
        }
        tx.commit();
    }
};

Store& store() {
    static Store s;
    return s;
}

// Every prefix of kTyped that ends a keystroke.
QStringList keystrokes() {
    QStringList out;
    for (int n = 1; n <= kTyped.size(); ++n) out.append(kTyped.left(n));
    return out;
}

struct Latencies {
    std::vector<double> ms;
    void add(std::chrono::steady_clock::time_point t0) {
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    void report(benchmark::State& state, const std::string& name) {
        const double p50 = bench::Percentile(ms, 50), p95 = bench::Percentile(ms, 95);
        state.counters["p50_ms"] = p50;
        state.counters["p95_ms"] = p95;
        bench::Record(name + ".p50", p50);
        bench::Record(name + ".p95", p95);
    }
};

// The dialog's keystroke: match, reset the grid's model, read the rows a grid shows first.
void keystroke(tolka::dialogs::GoodsSearchModel& model, const QSqlDatabase& db, const QString& text) {
    auto& index = tolka::dialogs::SharedGoodsIndex(db);
    model.setIds(index.match(text.trimmed(), QString()));
    for (int r = 0; r < std::min(30, model.rowCount()); ++r) benchmark::DoNotOptimize(model.data(model.index(r, 1)));
    benchmark::DoNotOptimize(model.rowCount());
}

void BM_SearchKeystroke(benchmark::State& state) {
    store();
    const QSqlDatabase db = tolka::Db();
    tolka::dialogs::GoodsSearchModel model(db);
    const QStringList typed = keystrokes();
    Latencies lat;
    int i = 0;
    for (auto _ : state) {
        const QString text = typed[i++ % typed.size()];
        const auto t0 = std::chrono::steady_clock::now();
        keystroke(model, db, text);
        lat.add(t0);
    }
    lat.report(state, "keystroke");
}

// One prepared statement per number of words: "<select> AND <column> LIKE ?" for each word,
// newest first; run() binds "%word%" per word and returns the matching IDs.
struct LikePerWord {
    sqlite3_stmt* stmt[4] = {};
    LikePerWord(sqlite3* db, const QByteArray& select, const QByteArray& column, const QByteArray& order) {
        for (int words = 1; words <= 3; ++words) {
            QByteArray sql = select + " WHERE 1=1";
            for (int w = 0; w < words; ++w) sql += " AND " + column + " LIKE ?";
            sql += " ORDER BY " + order + " DESC";
            sqlite3_prepare_v3(db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt[words], nullptr);
        }
    }
    ~LikePerWord() {
        for (sqlite3_stmt* s : stmt) sqlite3_finalize(s);
    }
    QVector<qint64> run(const QStringList& words) {
        std::vector<QByteArray> patterns;
        for (const QString& w : words) patterns.push_back(("%" + w + "%").toUtf8());
        sqlite3_stmt* s = stmt[words.size()];
        for (int w = 0; w < words.size(); ++w)
            sqlite3_bind_text(s, w + 1, patterns[w].constData(), int(patterns[w].size()), SQLITE_STATIC);
        QVector<qint64> ids;
        while (sqlite3_step(s) == SQLITE_ROW) ids.append(sqlite3_column_int64(s, 0));
        sqlite3_reset(s);
        return ids;
    }
};

void waitForIndexRefresh() {
    while (tolka::dialogs::GoodsIndexRefreshing()) {
        QCoreApplication::processEvents();
        QThread::msleep(2);  // leave the processor to the worker
    }
}

void writeElsewhere(const QString& sql) {
    std::thread([sql] {
        tolka::Exec(tolka::Db(), sql);
        tolka::CloseThreadConnection();
    }).join();
}

// The keystroke right after another connection wrote: kind 0 a sale's stock move, 1 a waiter
// order, 2 a goods download changing the codes of 1,000 goods.
void BM_SearchKeystrokeAfterWrite(benchmark::State& state) {
    store();
    const QSqlDatabase db = tolka::Db();
    tolka::dialogs::GoodsSearchModel model(db);
    const QStringList typed = keystrokes();
    const int kind = int(state.range(0));
    Latencies lat, refresh;
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        waitForIndexRefresh();
        tolka::dialogs::SharedGoodsIndex(db);  // loaded and current before the write
        waitForIndexRefresh();
        ++i;
        if (kind == 0)
            writeElsewhere(QStringLiteral("update Stuff set STF_Remain=STF_Remain-1 where ID=%1").arg(1 + i % 1000));
        else if (kind == 1)
            writeElsewhere(QStringLiteral("insert into Factor(FC_FactorType,FC_FactorNo,FC_GarsonID) values(1,%1,1)").arg(100000 + i));
        else
            writeElsewhere(QStringLiteral("update Stuff set STF_Code='K'||ID||'-%1' where ID % 100 = 0").arg(i));
        state.ResumeTiming();
        const QString text = typed[i % typed.size()];
        const auto t0 = std::chrono::steady_clock::now();
        keystroke(model, db, text);
        lat.add(t0);
        state.PauseTiming();
        const auto r0 = std::chrono::steady_clock::now();
        waitForIndexRefresh();  // the goods read again aside, until the index is in place
        refresh.add(r0);
        state.ResumeTiming();
    }
    const std::string name = kind == 0 ? "after_sale" : kind == 1 ? "after_waiter" : "after_download";
    lat.report(state, name);
    std::vector<double> r = refresh.ms;
    state.counters["refresh_p50_ms"] = bench::Percentile(r, 50);
}

// The same keystroke answered by an FTS5 trigram table over the names (content table Stuff):
// each word a LIKE the trigram index serves when it has three characters or more.
void BM_SearchKeystrokeFts5Trigram(benchmark::State& state) {
    store();
    const QSqlDatabase qdb = tolka::Db();
    tolka::dialogs::GoodsSearchModel model(qdb);
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(store().path).constData(), &db);
    char* err = nullptr;
    if (sqlite3_exec(db,
                     "CREATE VIRTUAL TABLE IF NOT EXISTS GoodsFts USING fts5(STF_Name, content='Stuff', "
                     "content_rowid='ID', tokenize='trigram');"
                     "INSERT INTO GoodsFts(GoodsFts) VALUES('rebuild');",
                     nullptr, nullptr, &err) != SQLITE_OK) {
        state.SkipWithError(err ? err : "fts5");
        sqlite3_free(err);
        sqlite3_close(db);
        return;
    }
    {
        LikePerWord like(db, "SELECT rowid FROM GoodsFts", "STF_Name", "rowid");
        const QStringList typed = keystrokes();
        Latencies lat;
        int i = 0;
        for (auto _ : state) {
            const QStringList words = typed[i++ % typed.size()].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const auto t0 = std::chrono::steady_clock::now();
            model.setIds(like.run(words));
            for (int r = 0; r < std::min(30, model.rowCount()); ++r)
                benchmark::DoNotOptimize(model.data(model.index(r, 1)));
            lat.add(t0);
        }
        lat.report(state, "fts5");
    }
    sqlite3_exec(db, "DROP TABLE GoodsFts", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The same meaning asked of SQLite through the store layer (bound, escaped LIKE per word).
void BM_SearchKeystrokeSqlLike(benchmark::State& state) {
    store();
    const QSqlDatabase db = tolka::Db();
    const QStringList typed = keystrokes();
    Latencies lat;
    int i = 0;
    for (auto _ : state) {
        const QString text = typed[i++ % typed.size()];
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(tolka::dialogs::MatchGoodsInStore(db, text, QString()).size());
        lat.add(t0);
    }
    lat.report(state, "sql_like");
}

// Opening the search after goods changed: the index is read again.
void BM_SearchIndexLoad(benchmark::State& state) {
    store();
    const QSqlDatabase db = tolka::Db();
    Latencies lat;
    for (auto _ : state) {
        tolka::dialogs::GoodsSearchIndex index;
        const auto t0 = std::chrono::steady_clock::now();
        index.load(db);
        benchmark::DoNotOptimize(index.size());
        lat.add(t0);
    }
    lat.report(state, "index_load");
}

// The floor: raw sqlite3, one LIKE per word, statement prepared once per word count.
void BM_FloorRawSqliteLike(benchmark::State& state) {
    tolka::CloseThreadConnection();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(store().path).constData(), &db);
    {
        LikePerWord like(db, "SELECT ID FROM Stuff", "STF_Name", "ID");
        const QStringList typed = keystrokes();
        Latencies lat;
        int i = 0;
        for (auto _ : state) {
            const QStringList words = typed[i++ % typed.size()].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const auto t0 = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(like.run(words).size());
            lat.add(t0);
        }
        lat.report(state, "floor_like");
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_FloorRawSqliteLike)->Unit(benchmark::kMillisecond)->Iterations(160);
BENCHMARK(BM_SearchKeystrokeSqlLike)->Unit(benchmark::kMillisecond)->Iterations(160);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(160);
BENCHMARK(BM_SearchIndexLoad)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchKeystrokeAfterWrite)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_SearchKeystrokeFts5Trigram)->Unit(benchmark::kMillisecond)->Iterations(160);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::PrintRatios({
        {"keystroke, in-memory index (p95 ms)", "keystroke.p95", "floor_like.p95"},
        {"keystroke right after a sale (p95 ms)", "after_sale.p95", "floor_like.p95"},
        {"keystroke right after a waiter order (p95 ms)", "after_waiter.p95", "floor_like.p95"},
        {"keystroke right after a goods download (p95 ms)", "after_download.p95", "floor_like.p95"},
        {"keystroke, FTS5 trigram instead (p95 ms)", "fts5.p95", "floor_like.p95"},
        {"keystroke, bound LIKE through the store (p95 ms)", "sql_like.p95", "floor_like.p95"},
    });
    tolka::CloseThreadConnection();
    return 0;
}
