#include "dialogs/GoodsSearch.h"

#include "common/ErrorLog.h"
#include "common/TextFold.h"
#include "common/TextUtils.h"
#include "desk/DisplayFormats.h"
#include "store/SqlValues.h"
#include "store/Database.h"
#include "store/DatabaseChanges.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSqlDriver>
#include <QThread>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <memory>

#include <sqlite3.h>

namespace tolka::dialogs {
namespace {

QString columnText(sqlite3_stmt* st, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, col)) : QString();
}

qint64 dataVersion(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA data_version")) || !q.next()) return -2;
    return q.value(0).toLongLong();
}

// Undoes the LIKE escaping of one bound pattern "%word%".
QString patternWord(const QString& pattern) {
    QString w;
    const QString body = pattern.mid(1, pattern.size() - 2);
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) == QLatin1Char('\\') && i + 1 < body.size()) ++i;
        w.append(body.at(i));
    }
    return w;
}

QString escapeLike(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

struct Column {
    const char* field;
    const char* title;
    enum Kind { Text, Amount, Count } kind;
};

const Column kColumns[] = {
    {"STF_Code", "کد کالا", Column::Text},
    {"STF_Name", "نام کالا", Column::Text},
    {"STF_BuyPrice", "قیمت خرید", Column::Amount},
    {"STF_SalePrice", "قیمت فروش", Column::Amount},
    {"STF_SalePrice2", "قیمت فروش دوم", Column::Amount},
    {"BoxCountPrice", "قیمت کارتن", Column::Amount},
    {"STF_BoxCount", "تعداد در کارتن", Column::Count},
    {"STF_Remain", "موجودی", Column::Count},
    {"STF_Barcode", "بارکد", Column::Text},
};
constexpr int kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);
constexpr int kPage = 64;

}  // namespace

QStringList GoodsSearchWords(const QString& nameText) {
    const LikeFilter f = BuildLikeFilterBound(nameText, QStringLiteral("x"));
    QStringList words;
    for (const QString& v : f.values) words.append(patternWord(v));
    return words;
}

void GoodsSearchIndex::load(const QSqlDatabase& db) {
    // Before the read: a commit during it moves the count, and the next check reads again.
    goodsCommits_ = GoodsCommits();
    ids_.clear();
    names_.clear();
    codes_.clear();
    nameStart_ = {0};
    codeStart_ = {0};
    // Folded once here, so that a keystroke folds only what was typed.
    auto add = [this](qint64 id, QStringView code, QStringView name) {
        ids_.append(id);
        AppendFolded(code, codes_);
        codeStart_.append(codes_.size());
        AppendFolded(name, names_);
        nameStart_.append(names_.size());
    };
    // 100,000 rows: read straight from the connection's sqlite3 handle, a few times faster than
    // through a QVariant per value.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    auto* raw = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                    ? *static_cast<sqlite3* const*>(handle.data())
                    : nullptr;
    if (raw) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "select ID, STF_Code, STF_Name from Stuff ORDER BY ID DESC", -1, &st, nullptr) !=
            SQLITE_OK)
            throw DbError(QString::fromUtf8(sqlite3_errmsg(raw)));
        QString code, name;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            code = columnText(st, 1);
            name = columnText(st, 2);
            add(sqlite3_column_int64(st, 0), code, name);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) throw DbError(QString::fromUtf8(sqlite3_errmsg(raw)));
    } else {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("select ID, STF_Code, STF_Name from Stuff ORDER BY ID DESC")))
            throw DbError(q.lastError().text());
        while (q.next()) add(q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString());
    }
    dataVersion_ = dataVersion(db);
    dbPath_ = db.databaseName();
    loaded_ = true;
}

bool GoodsSearchIndex::isStale(const QSqlDatabase& db) const {
    return !loaded_ || db.databaseName() != dbPath_ || GoodsCommits() != goodsCommits_ || dataVersion(db) != dataVersion_;
}

bool GoodsSearchIndex::goodsMayDiffer(const QSqlDatabase& db) const {
    if (!loaded_ || db.databaseName() != dbPath_ || GoodsCommits() != goodsCommits_) return true;
    const QVariant newest = OneValue(db, QStringLiteral("select max(ID) from Stuff"));
    return IntOf(newest) != (ids_.isEmpty() ? 0 : ids_.first());
}

namespace {

// Calls `found(i)` for each entry i, in order, whose text (joined[starts[i], starts[i+1]))
// contains `needle`: one search along the joined texts, which skips whole names at a time,
// instead of a search started in each of 100,000 names.
template <class Found>
void forEachContaining(const QString& joined, const QVector<qsizetype>& starts, QStringView needle, Found&& found) {
    const QStringView all(joined);
    qsizetype from = 0, i = 0;
    const auto last = starts.end() - 1;
    for (qsizetype p; (p = all.indexOf(needle, from)) >= 0;) {
        i = std::upper_bound(starts.begin() + i, last, p) - starts.begin() - 1;
        if (p + needle.size() <= starts[i + 1]) {  // not across two names
            found(i);
            from = starts[i + 1];
            ++i;
        } else {
            from = p + 1;
        }
    }
}

}  // namespace

QVector<qint64> GoodsSearchIndex::match(const QString& nameText, const QString& codeText) const {
    QStringList words;
    for (const QString& w : GoodsSearchWords(nameText)) {
        QString f = Folded(w);
        if (!f.isEmpty()) words.append(std::move(f));  // a word of marks only asks for nothing
    }
    const QString code = Folded(codeText);
    QVector<qint64> out;
    if (words.isEmpty() && code.isEmpty()) return ids_;
    out.reserve(ids_.size() / 8);
    // The longest word (or the code) finds the candidates; the rest is checked on those only.
    qsizetype scan = -1;
    for (qsizetype w = 0; w < words.size(); ++w)
        if (scan < 0 || words.at(w).size() > words.at(scan).size()) scan = w;
    const bool byName = scan >= 0;
    forEachContaining(byName ? names_ : codes_, byName ? nameStart_ : codeStart_,
                      byName ? QStringView(words.at(scan)) : QStringView(code), [&](qsizetype i) {
                          const QStringView name = nameAt(i);
                          bool ok = code.isEmpty() || !byName || codeAt(i).contains(code);
                          for (qsizetype w = 0; ok && w < words.size(); ++w)
                              ok = w == scan || name.contains(words.at(w));
                          if (ok) out.append(ids_.at(i));
                      });
    return out;
}

namespace {

struct Shared {
    GoodsSearchIndex index;
    std::atomic<int> reads{0};
    bool refreshing = false;  // a read is waiting to start or running
    quint64 generation = 0;   // a worker's answer counts only for the index it was started for
    QPointer<QThread> worker;
};

Shared& shared() {
    static Shared s;
    return s;
}

// The program does not end under a worker still reading.
void waitForWorker() {
    if (QThread* w = shared().worker) w->wait();
}

// Reads the goods on a worker's own connection, below the main thread where the system allows;
// hands the result to the main thread.
void startWorker(quint64 generation, const QString& path, qint64 versionSeen) {
    QPointer<QCoreApplication> app(QCoreApplication::instance());
    QThread* worker = QThread::create([app, generation, path, versionSeen] {
        auto fresh = std::make_shared<GoodsSearchIndex>();
        bool ok = false;
        try {
            const QSqlDatabase own = Db();
            if (own.databaseName() == path) {
                ++shared().reads;
                fresh->load(own);
                ok = true;
            }
        } catch (const DbError& e) {
            WriteErrorLog(QStringLiteral("GoodsSearchIndex refresh> ") + e.text());
        }
        CloseThreadConnection();
        if (!app) return;
        QMetaObject::invokeMethod(
            app.data(),
            [fresh, ok, generation, versionSeen] {
                Shared& s = shared();
                if (generation != s.generation) return;
                s.refreshing = false;
                if (!ok) return;  // the next keystroke tries again
                // Everything the main connection had seen is in the worker's read, which
                // started after it was noted.
                const bool changed = !s.index.sameGoods(*fresh);
                const quint64 commits = fresh->goodsCommits();
                if (changed) s.index = std::move(*fresh);
                s.index.answersFor(versionSeen, commits);
                if (changed) emit GoodsIndexSignals().refreshed();
            },
            Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    shared().worker = worker;
    worker->start(QThread::LowPriority);
}

// A quarter of a second after the store changed, so that a burst of keystrokes and the read do
// not share the processor; the read starts only if the store still differs from the index.
void scheduleRefresh(Shared& s, QSqlDatabase db) {
    static const bool once = (qAddPostRoutine(waitForWorker), true);
    Q_UNUSED(once);
    s.refreshing = true;
    const quint64 generation = s.generation;
    QTimer::singleShot(250, &GoodsIndexSignals(), [db, generation] {
        Shared& s = shared();
        if (generation != s.generation) return;
        if (!db.isOpen() || !s.index.isStale(db)) {
            s.refreshing = false;
            return;
        }
        const qint64 seen = dataVersion(db);
        try {
            if (!s.index.goodsMayDiffer(db)) {
                s.index.answersFor(seen, s.index.goodsCommits());
                s.refreshing = false;
                return;
            }
        } catch (const DbError&) {
            // read them again to be sure
        }
        startWorker(generation, s.index.path(), seen);
    });
}

}  // namespace

GoodsSearchIndex& SharedGoodsIndex(const QSqlDatabase& db) {
    Shared& s = shared();
    if (!s.index.loaded() || db.databaseName() != s.index.path()) {
        ++s.generation;
        s.refreshing = false;
        ++s.reads;
        s.index.load(db);
    } else if (!s.refreshing && QCoreApplication::instance() && s.index.isStale(db)) {
        scheduleRefresh(s, db);
    }
    return s.index;
}

void InvalidateGoodsSearchIndex() { shared().index.invalidate(); }

bool GoodsIndexRefreshing() { return shared().refreshing; }

int GoodsIndexReads() { return shared().reads.load(); }

GoodsIndexEvents& GoodsIndexSignals() {
    static GoodsIndexEvents events;
    return events;
}

QVector<qint64> MatchGoodsInStore(const QSqlDatabase& db, const QString& nameText, const QString& codeText) {
    RegisterFoldFunction(db);
    LikeFilter f = BuildLikeFilterBound(nameText, QStringLiteral("tolka_fold(STF_Name)"), QStringLiteral("n"));
    // The escapes and wildcards are ASCII punctuation, which folding leaves as they are.
    for (QString& v : f.values) v = Folded(v);
    const QString code = Folded(codeText);
    QString sql = QStringLiteral("SELECT ID FROM Stuff WHERE 1=1") + f.condition;
    if (!code.isEmpty()) sql += QStringLiteral(" AND tolka_fold(STF_Code) LIKE :code ESCAPE '\\'");
    sql += QStringLiteral(" ORDER BY ID DESC");
    QSqlQuery q = Prepare(db, sql);
    for (qsizetype i = 0; i < f.names.size(); ++i) q.bindValue(f.names.at(i), f.values.at(i));
    if (!code.isEmpty()) q.bindValue(QStringLiteral(":code"), QLatin1Char('%') + escapeLike(code) + QLatin1Char('%'));
    ExecPrepared(q);
    QVector<qint64> out;
    while (q.next()) out.append(q.value(0).toLongLong());
    return out;
}

namespace {

sqlite3* rawHandle(const QSqlDatabase& db) {
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(handle.data())
                                                                           : nullptr;
}

QStringView textOf(sqlite3_value* v) {
    const auto* text = static_cast<const char16_t*>(sqlite3_value_text16(v));
    return text ? QStringView(text, sqlite3_value_bytes16(v) / 2) : QStringView();
}

// One buffer per thread: a search folds once per row.
QStringView foldedRow(sqlite3_value* v) {
    thread_local QString out;
    out.resize(0);
    AppendFolded(textOf(v), out);
    return out;
}

void sqlFold(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QStringView f = foldedRow(argv[0]);
    sqlite3_result_text16(ctx, f.utf16(), int(f.size() * 2), SQLITE_TRANSIENT);
}

// No result text to copy and no LIKE to run over it again: half the cost of
// tolka_fold(x) LIKE '%...%' over 50,000 customers.
void sqlContains(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    const QStringView needle = textOf(argv[1]);
    sqlite3_result_int(ctx, foldedRow(argv[0]).contains(needle) ? 1 : 0);
}

}  // namespace

void RegisterFoldFunction(const QSqlDatabase& db) {
    sqlite3* raw = rawHandle(db);
    if (!raw) throw DbError(QStringLiteral("no store"));
    // Defined once per connection: defining it again would expire the connection's prepared
    // statements, and fails while a grid still reads rows.
    sqlite3_stmt* probe = nullptr;
    const int rc = sqlite3_prepare_v2(raw, "select tolka_contains('', '')", -1, &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc == SQLITE_OK) return;
    constexpr int kFlags = SQLITE_UTF16 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(raw, "tolka_fold", 1, kFlags, nullptr, sqlFold, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(raw, "tolka_contains", 2, kFlags, nullptr, sqlContains, nullptr, nullptr, nullptr) !=
            SQLITE_OK)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(raw)));
}

GoodsSearchModel::GoodsSearchModel(QSqlDatabase db, QObject* parent) : QAbstractTableModel(parent), db_(std::move(db)) {}

void GoodsSearchModel::setIds(QVector<qint64> ids) {
    beginResetModel();
    ids_ = std::move(ids);
    cache_.clear();
    endResetModel();
}

qint64 GoodsSearchModel::idAt(int row) const { return row >= 0 && row < ids_.size() ? ids_.at(row) : 0; }

int GoodsSearchModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

int GoodsSearchModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QStringList GoodsSearchModel::Fields() {
    QStringList f;
    for (const Column& c : kColumns) f.append(QString::fromLatin1(c.field));
    return f;
}

const GoodsSearchModel::Row* GoodsSearchModel::rowAt(int row) const {
    const qint64 id = idAt(row);
    if (auto it = cache_.constFind(id); it != cache_.constEnd()) return &it.value();
    // Reads the page around the row in one statement; the grid asks row by row as it paints.
    if (cache_.size() > 4096) cache_.clear();
    const int first = (row / kPage) * kPage;
    const int last = std::min<int>(first + kPage, static_cast<int>(ids_.size()));
    QStringList marks;
    for (int i = first; i < last; ++i) marks.append(QStringLiteral(":i%1").arg(i - first));
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("select ID, STF_Code, STF_Name, STF_BuyPrice, STF_SalePrice, STF_SalePrice2, "
                             "STF_BoxCount * STF_SalePrice as BoxCountPrice, STF_BoxCount, STF_Remain, STF_Barcode "
                             "from Stuff where ID in (") +
              marks.join(QLatin1Char(',')) + QLatin1Char(')'));
    for (int i = first; i < last; ++i) q.bindValue(QStringLiteral(":i%1").arg(i - first), ids_.at(i));
    if (q.exec()) {
        while (q.next()) {
            Row r;
            r.values.reserve(kColumnCount);
            for (int c = 1; c <= kColumnCount; ++c) r.values.append(q.value(c));
            cache_.insert(q.value(0).toLongLong(), std::move(r));
        }
    }
    // Goods gone from the store since the search show as an empty row.
    auto it = cache_.constFind(id);
    if (it == cache_.constEnd()) it = cache_.insert(id, Row{QVector<QVariant>(kColumnCount)});
    return &it.value();
}

QVariant GoodsSearchModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= ids_.size() || index.column() >= kColumnCount) return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const Row* r = rowAt(index.row());
    const QVariant& v = r->values.at(index.column());
    if (role == Qt::EditRole) return v;
    switch (kColumns[index.column()].kind) {
    case Column::Amount: return desk::FormatAmount(v);
    case Column::Count: return desk::FormatCount(v);
    case Column::Text: return TextOf(v);
    }
    return {};
}

QVariant GoodsSearchModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) return QString::fromUtf8(kColumns[section].title);
    if (role == kFieldNameRole) return QString::fromLatin1(kColumns[section].field);
    return {};
}

}  // namespace tolka::dialogs
