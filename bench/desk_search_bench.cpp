// One keystroke of the goods name search over 100,000 goods: the words typed so far matched
// against every name (each word anywhere in the name, any order), the grid's model reset to the
// answer and its first rows read, the count for the caption. Against the floor: the same search
// as one raw sqlite3 LIKE statement (prepared once) returning the matching IDs.
#include "dialogs/GoodsSearch.h"
#include "store/Database.h"
#include "store/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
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
    void report(benchmark::State& state) {
        std::sort(ms.begin(), ms.end());
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p95_ms"] = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    }
};

// The dialog's keystroke: match, reset the grid's model, read the rows a grid shows first.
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
        auto& index = tolka::dialogs::SharedGoodsIndex(db);
        model.setIds(index.match(text.trimmed(), QString()));
        for (int r = 0; r < std::min(30, model.rowCount()); ++r)
            benchmark::DoNotOptimize(model.data(model.index(r, 1)));
        benchmark::DoNotOptimize(model.rowCount());
        lat.add(t0);
    }
    lat.report(state);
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
    lat.report(state);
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
    lat.report(state);
}

// The floor: raw sqlite3, one LIKE per word, statement prepared once per word count.
void BM_FloorRawSqliteLike(benchmark::State& state) {
    tolka::CloseThreadConnection();
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(store().path).constData(), &db);
    sqlite3_stmt* stmt[4] = {};
    for (int words = 1; words <= 3; ++words) {
        QByteArray sql = "SELECT ID FROM Stuff WHERE 1=1";
        for (int w = 0; w < words; ++w) sql += " AND STF_Name LIKE ?";
        sql += " ORDER BY ID DESC";
        sqlite3_prepare_v3(db, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt[words], nullptr);
    }
    const QStringList typed = keystrokes();
    Latencies lat;
    int i = 0;
    for (auto _ : state) {
        const QStringList words = typed[i++ % typed.size()].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        std::vector<QByteArray> patterns;
        for (const QString& w : words) patterns.push_back(("%" + w + "%").toUtf8());
        const auto t0 = std::chrono::steady_clock::now();
        sqlite3_stmt* s = stmt[words.size()];
        for (int w = 0; w < words.size(); ++w)
            sqlite3_bind_text(s, w + 1, patterns[w].constData(), int(patterns[w].size()), SQLITE_STATIC);
        int rows = 0;
        while (sqlite3_step(s) == SQLITE_ROW) ++rows;
        sqlite3_reset(s);
        benchmark::DoNotOptimize(rows);
        lat.add(t0);
    }
    lat.report(state);
    for (sqlite3_stmt* s : stmt) sqlite3_finalize(s);
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_FloorRawSqliteLike)->Unit(benchmark::kMillisecond)->Iterations(160);
BENCHMARK(BM_SearchKeystrokeSqlLike)->Unit(benchmark::kMillisecond)->Iterations(160);
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(160);
BENCHMARK(BM_SearchIndexLoad)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tolka::CloseThreadConnection();
    return 0;
}
