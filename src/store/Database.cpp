/*
 * Gives each thread its own QSQLITE connection to the store and reopens it when the store path's
 * generation changes. Each connection is set to WAL, synchronous=FULL and a busy time-out. Hooks
 * on every connection's sqlite3 handle notice whether a transaction changed the watched goods
 * columns, and count such transactions once they commit. They also checkpoint the WAL. Statement
 * runs SQL directly on the handle, keeping the hot statements prepared per thread. Write
 * transactions first queue through a first-come lock, then begin with BEGIN IMMEDIATE; a write
 * nested in the same thread skips the queue.
 */
#include "store/Database.h"

#include "store/DatabaseChanges.h"
#include "store/Paths.h"
#include "store/SqlValues.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>

// The pre-update hook (Debian's SQLite has it) tells which columns of a row a write changes.
#define SQLITE_ENABLE_PREUPDATE_HOOK 1
#include <sqlite3.h>

#include <cstring>
#include <iterator>

namespace tolka {
namespace {

// Serial for Qt connection names, shared by all threads, so each opened connection gets a name
// that no earlier or concurrent connection used, even after removeDatabase.
std::atomic<quint64> g_connectionSerial{0};

// Falls back to a fixed text so a thrown DbError never carries an empty message.
QString errorText(const QSqlError& e) {
    QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("unknown database error") : t;
}

// A statement kept on this thread's connection, and whether a Statement is running it now.
struct Kept {
    sqlite3_stmt* st = nullptr;
    bool busy = false;
};

// Kept statements are few (the hot ones); a caller building texts with values in them must not
// grow the set without end.
constexpr qsizetype kMostKeptStatements = 128;

// The Qt driver hands out its handle as a QVariant whose type name is "sqlite3*"; any other
// driver, or no driver, yields nullptr, which callers treat as "no raw handle".
sqlite3* handleOf(const QSqlDatabase& db) {
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    return h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(h.data()) : nullptr;
}

// WAL pages after which the store's pages are copied back into it (SQLite's own default).
constexpr int kCheckpointPages = 1000;

// Incremented from any thread's commit hook; read by GoodsCommits().
std::atomic<quint64> g_goodsCommits{0};
thread_local bool t_goodsWritten = false;  // this thread's open transaction wrote the goods

// The goods columns that copies of the goods keep (the search's index: the set, names, codes,
// barcodes). A sale's stock write changes none of them.
const char* const kKeptGoodsColumns[] = {"STF_Name", "STF_Code", "STF_Barcode"};

// Their positions in Stuff, read once per connection (-1 when the store has no such column).
thread_local int t_keptGoodsPositions[std::size(kKeptGoodsColumns)];
// The handle the positions were read for; a thread whose connection was reopened reads them again
// on its next goods update.
thread_local sqlite3* t_positionsOf = nullptr;

// Every position is reset to -1 first, so a failed prepare leaves no column watched. Names match
// without regard to case. For example, if Stuff's STF_Code has cid 3, t_keptGoodsPositions[1]
// becomes 3.
void readKeptGoodsPositions(sqlite3* db) {
    for (int& p : t_keptGoodsPositions) p = -1;
    t_positionsOf = db;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select cid, name from pragma_table_info('Stuff')", -1, &st, nullptr) != SQLITE_OK) return;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        for (size_t i = 0; name && i < std::size(kKeptGoodsColumns); ++i)
            if (qstricmp(name, kKeptGoodsColumns[i]) == 0) t_keptGoodsPositions[i] = sqlite3_column_int(st, 0);
    }
    sqlite3_finalize(st);
}

// Types must match first, so integer 5 and real 5.0 count as different (the goods count as
// written). Texts and blobs compare byte for byte. Two null pointers are equal.
bool sameValue(sqlite3_value* a, sqlite3_value* b) {
    if (!a || !b) return a == b;
    const int t = sqlite3_value_type(a);
    if (t != sqlite3_value_type(b)) return false;
    switch (t) {
    case SQLITE_NULL:
        return true;
    case SQLITE_INTEGER:
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    case SQLITE_FLOAT:
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    default: {
        const int n = sqlite3_value_bytes(a);
        return n == sqlite3_value_bytes(b) && std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(n)) == 0;
    }
    }
}

// Once the flag is set, the rest of the transaction skips all checks. An insert, a delete, or an
// update that moves the rowid changes the set of goods. An update that keeps the rowid is checked
// column by column on the watched positions only, so a stock-only update leaves the flag clear. A
// value that cannot be read counts as a change.
void beforeRowChange(void*, sqlite3* db, int op, const char*, const char* table, sqlite3_int64 oldKey, sqlite3_int64 newKey) {
    if (t_goodsWritten || qstricmp(table, "Stuff") != 0) return;
    if (op != SQLITE_UPDATE || oldKey != newKey) {
        t_goodsWritten = true;  // the set of goods changed
        return;
    }
    if (t_positionsOf != db) readKeptGoodsPositions(db);
    for (int p : t_keptGoodsPositions) {
        if (p < 0) continue;
        sqlite3_value *before = nullptr, *after = nullptr;
        if (sqlite3_preupdate_old(db, p, &before) != SQLITE_OK || sqlite3_preupdate_new(db, p, &after) != SQLITE_OK ||
            !sameValue(before, after)) {
            t_goodsWritten = true;
            return;
        }
    }
}

// A rolled-back goods write must not be counted by the next commit on this thread.
void afterRollback(void*) { t_goodsWritten = false; }

// Every commit of the program's connections. A hook of our own replaces SQLite's, so it also
// checkpoints as SQLite's would. (Checkpoints moved to a thread of their own were measured: no
// better for the desk's save among ordering phones, and their disk flushes ran beside every
// commit's own.)
int afterWalCommit(void*, sqlite3* db, const char* name, int pages) {
    // Runs after the commit is done, so a reader that sees the new count can already read the
    // rows.
    if (t_goodsWritten) {
        t_goodsWritten = false;
        ++g_goodsCommits;
    }
    if (pages >= kCheckpointPages) sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

// Per-thread state: the Qt connection name, the path generation it was opened for, the raw handle,
// and the kept statements keyed by their full SQL text.
struct ThreadConnection {
    QString name;
    quint64 pathGeneration = 0;
    sqlite3* handle = nullptr;
    QHash<QString, Kept*> statements;
    ~ThreadConnection() { close(); }
    // With busyToo false, only idle statements are finalized. A Statement still alive on this
    // thread keeps a valid pointer, and its entry stays in the map.
    void forgetStatements(bool busyToo) {
        for (auto it = statements.begin(); it != statements.end();) {
            if (!busyToo && it.value()->busy) {
                ++it;
                continue;
            }
            sqlite3_finalize(it.value()->st);
            delete it.value();
            it = statements.erase(it);
        }
    }
    void close() {
        // SQLite refuses to close a connection with statements still prepared on it.
        forgetStatements(true);
        handle = nullptr;
        // An empty name means nothing is open, so a second close does nothing.
        if (name.isEmpty()) return;
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen()) db.close();
        }
        QSqlDatabase::removeDatabase(name);
        name.clear();
    }
};

// Destroyed at thread exit, which closes the thread's connection.
thread_local ThreadConnection t_conn;

void pragma(QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.exec(sql)) throw DbError(errorText(q.lastError()));
}

}  // namespace

// Reuses the thread's connection while it is open and its generation still matches. Otherwise it
// closes the connection, finalizing kept statements, and opens a new one. For example, after
// SetDatabasePath moves the generation from 0 to 1, every thread's next Db() call reopens.
QSqlDatabase Db() {
    const quint64 generation = DatabasePathGeneration();
    if (!t_conn.name.isEmpty()) {
        if (t_conn.pathGeneration == generation) {
            QSqlDatabase db = QSqlDatabase::database(t_conn.name, false);
            if (db.isOpen()) return db;
        }
        t_conn.close();
    }
    const QString path = DatabasePath();
    // The program never creates the store; a missing file is an installation fault.
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("unable to open database file: ") + path);
    const QString name = QStringLiteral("tolka_%1").arg(++g_connectionSerial);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) {
        const QString err = errorText(db.lastError());
        // The handle is dropped before removeDatabase, for the same reason as in close().
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw DbError(err);
    }
    t_conn.name = name;
    t_conn.pathGeneration = generation;
    t_conn.handle = handleOf(db);
    // Without a raw handle no hooks are set, so this connection's goods writes are not counted.
    if (t_conn.handle) {
        sqlite3_wal_hook(t_conn.handle, &afterWalCommit, nullptr);
        sqlite3_preupdate_hook(t_conn.handle, &beforeRowChange, nullptr);
        sqlite3_rollback_hook(t_conn.handle, &afterRollback, nullptr);
    }
    try {
        // Also proves that the file is a database at all.
        pragma(db, QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma(db, QStringLiteral("PRAGMA synchronous=FULL"));
        pragma(db, QStringLiteral("PRAGMA busy_timeout=%1").arg(kBusyTimeoutMs));
    } catch (...) {
        // Resets the thread's state so the next Db() call tries a fresh open instead of reusing a
        // half-set connection.
        db = QSqlDatabase();
        t_conn.close();
        throw;
    }
    return db;
}

void CloseThreadConnection() { t_conn.close(); }

quint64 GoodsCommits() { return g_goodsCommits.load(); }

QSqlQuery Prepare(const QSqlDatabase& db, const QString& sql) {
    QSqlQuery q(db);
    if (!q.prepare(sql)) throw DbError(errorText(q.lastError()));
    return q;
}

void ExecPrepared(QSqlQuery& q) {
    if (!q.exec()) throw DbError(errorText(q.lastError()));
}

// Only a null QString becomes "". An empty non-null string already binds as text, and an invalid
// QVariant passes through and binds NULL.
QVariant SqlValue(const QVariant& v) {
    if (v.typeId() == QMetaType::QString && v.toString().isNull()) return QVariant(QStringLiteral(""));
    return v;
}

void BindValue(QSqlQuery& q, const QString& placeholder, const QVariant& v) { q.bindValue(placeholder, SqlValue(v)); }

QSqlQuery Exec(const QSqlDatabase& db, const QString& sql, std::initializer_list<Binding> binds) {
    QSqlQuery q = Prepare(db, sql);
    // Callers give bare names: "id" binds ":id".
    for (const auto& [name, value] : binds) BindValue(q, QLatin1Char(':') + QLatin1String(name), value);
    ExecPrepared(q);
    return q;
}

// last_insert_rowid is per connection, so db must be the connection that inserted.
qint64 LastInsertId(const QSqlDatabase& db) {
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT last_insert_rowid() AS ReturnID")) || !q.next())
        throw DbError(errorText(q.lastError()));
    return q.value(0).toLongLong();
}

// ---- Statements on the sqlite3 handle

Statement::Statement(const QSqlDatabase& db, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    // The kept path applies only to this thread's own connection, and only when its raw handle is
    // known.
    if (t_conn.handle && db.connectionName() == t_conn.name) {
        db_ = t_conn.handle;
        auto it = t_conn.statements.find(sql);
        if (it == t_conn.statements.end()) {
            // When the set is full, idle statements are dropped. For example, with 128 kept and 2
            // busy, 126 are finalized and the new one makes 3.
            if (t_conn.statements.size() >= kMostKeptStatements) t_conn.forgetStatements(false);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
                SQLITE_OK)
                throw DbError(QString::fromUtf8(sqlite3_errmsg(db_)));
            it = t_conn.statements.insert(sql, new Kept{st, false});
        }
        // The same SQL already in use (a nested Statement with the same text) falls through to a
        // one-use prepare on the same handle.
        if (!it.value()->busy) {
            st_ = it.value()->st;
            busy_ = &it.value()->busy;
            *busy_ = true;
            return;
        }
    } else {
        db_ = handleOf(db);
        if (!db_) throw DbError(QStringLiteral("not an open SQLite connection"));
    }
    // A one-use statement leaves busy_ null, so the destructor finalizes it.
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &st_, nullptr) != SQLITE_OK) {
        const QString err = QString::fromUtf8(sqlite3_errmsg(db_));
        sqlite3_finalize(st_);
        st_ = nullptr;
        throw DbError(err);
    }
}

// A kept statement is reset and its bindings cleared, so its next user starts with no leftover
// values; then it is marked free.
Statement::~Statement() {
    if (!st_) return;
    if (busy_) {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        *busy_ = false;
    } else {
        sqlite3_finalize(st_);
    }
}

Statement& Statement::bind(int at, qint64 v) {
    sqlite3_bind_int64(st_, at, v);
    return *this;
}

Statement& Statement::bind(int at, double v) {
    sqlite3_bind_double(st_, at, v);
    return *this;
}

Statement& Statement::bind(int at, const QString& v) {
    // A null text binds as the empty text, as SqlValue makes it.
    if (v.isEmpty()) sqlite3_bind_text(st_, at, "", 0, SQLITE_STATIC);
    else sqlite3_bind_text16(st_, at, v.constData(), int(v.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    return *this;
}

// A null integer or real variant binds NULL, but a null QString goes through bind(QString) and
// binds "". Bool binds 0 or 1, a byte array binds as a copied blob, and any other type binds as
// its text.
Statement& Statement::bind(int at, const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType: sqlite3_bind_null(st_, at); break;
    case QMetaType::QString: bind(at, v.toString()); break;
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long:
    case QMetaType::ULong: case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        if (v.isNull()) sqlite3_bind_null(st_, at);
        else sqlite3_bind_int64(st_, at, v.toLongLong());
        break;
    case QMetaType::Double: case QMetaType::Float:
        if (v.isNull()) sqlite3_bind_null(st_, at);
        else sqlite3_bind_double(st_, at, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        if (b.isNull()) sqlite3_bind_null(st_, at);
        else sqlite3_bind_blob(st_, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        if (v.isNull()) sqlite3_bind_null(st_, at);
        else bind(at, v.toString());
        break;
    }
    return *this;
}

// Adds the ':' when missing, so "id" looks up ":id". Names longer than 62 characters are cut to
// fit the buffer. An unknown name throws.
Statement& Statement::bind(const char* name, const QVariant& v) {
    char marked[64] = ":";
    qstrncpy(marked + 1, name, sizeof marked - 1);
    const int at = sqlite3_bind_parameter_index(st_, name[0] == ':' ? name : marked);
    if (at <= 0) throw DbError(QStringLiteral("no parameter ") + QLatin1String(name));
    return bind(at, v);
}

// The error text is taken before the reset, which can change it; the reset lets a kept statement
// run again.
bool Statement::next() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const QString err = QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_reset(st_);
    throw DbError(err);
}

void Statement::exec() {
    while (next()) {
    }
}

void Statement::reset() { sqlite3_reset(st_); }

bool Statement::isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

// NULL reads as 0; text, real and blob go through IntOf on the Qt-style value.
qint64 Statement::intAt(int col) const {
    switch (sqlite3_column_type(st_, col)) {
    case SQLITE_INTEGER: return sqlite3_column_int64(st_, col);
    case SQLITE_NULL: return 0;
    default: return IntOf(valueAt(col));
    }
}

double Statement::realAt(int col) const {
    switch (sqlite3_column_type(st_, col)) {
    case SQLITE_INTEGER: case SQLITE_FLOAT: return sqlite3_column_double(st_, col);
    case SQLITE_NULL: return 0;
    default: return RealOf(valueAt(col));
    }
}

// A text column is read as UTF-16, with its length taken from bytes16 divided by 2.
QString Statement::textAt(int col) const {
    const int type = sqlite3_column_type(st_, col);
    if (type == SQLITE_NULL) return {};
    if (type != SQLITE_TEXT) return valueAt(col).toString();  // numbers written as Qt writes them
    const auto* p = static_cast<const char16_t*>(sqlite3_column_text16(st_, col));
    return p ? QString::fromUtf16(p, sqlite3_column_bytes16(st_, col) / qsizetype(sizeof(char16_t))) : QString();
}

// As the Qt driver reads a value: integers as qint64, reals as double, NULL as a null text.
QVariant Statement::valueAt(int col) const {
    switch (sqlite3_column_type(st_, col)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st_, col)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st_, col));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st_, col)), sqlite3_column_bytes(st_, col)));
    // A null variant typed as QString, as the Qt driver returns for NULL.
    case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
    default: return QVariant(textAt(col));
    }
}

// The handle's last rowid, the same value LastInsertId reads through Qt.
qint64 Statement::lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

// ---- Writers in arrival order

FifoLock::Turn::Turn(FifoLock& lock, int timeoutMs) : lock_(&lock) {
    // The front of the queue is the holder. The predicate is checked under the mutex, so a waiter
    // passes only when it becomes the front. On time-out the waiter removes itself from the queue
    // before throwing.
    std::unique_lock guard(lock.mutex_);
    lock.waiting_.push_back(&self_);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!self_.turn.wait_until(guard, deadline, [&] { return lock.waiting_.front() == &self_; })) {
        lock.waiting_.erase(std::find(lock.waiting_.begin(), lock.waiting_.end(), &self_));
        throw DbError(QStringLiteral("database is locked"));
    }
    held_ = true;
}

// The holder is the front, so pop_front removes this turn. Only the next waiter is notified. held_
// makes a second release, such as the destructor's, do nothing.
void FifoLock::Turn::release() {
    if (!held_) return;
    held_ = false;
    std::lock_guard guard(lock_->mutex_);
    lock_->waiting_.pop_front();
    if (!lock_->waiting_.empty()) lock_->waiting_.front()->turn.notify_one();
}

// Counts the holder as well as the waiters.
int FifoLock::queued() const {
    std::lock_guard guard(mutex_);
    return int(waiting_.size());
}

namespace {
FifoLock g_writers;
thread_local int t_writeTurns = 0;
}  // namespace

// The per-thread count stops a thread from waiting on its own turn in a nested write. The inner
// WriterTurn stays empty.
WriterTurn::WriterTurn() {
    if (t_writeTurns > 0) return;  // an inner write of the same thread: SQLite decides, as before
    turn_.emplace(g_writers);
    ++t_writeTurns;
}

// Only the outer turn holds turn_, so only it lowers the count.
void WriterTurn::release() {
    if (!turn_) return;
    turn_.reset();
    --t_writeTurns;
}

int WritersQueued() { return g_writers.queued(); }

// turn_ is declared first, so the queue wait ends before BEGIN IMMEDIATE. If BEGIN throws, open_
// stays false and the turn is released as the members are destroyed.
WriteTransaction::WriteTransaction(QSqlDatabase db) : db_(std::move(db)) {
    Statement(db_, QStringLiteral("BEGIN IMMEDIATE")).exec();
    open_ = true;
}

// Rollback errors are swallowed because a destructor must not throw.
WriteTransaction::~WriteTransaction() {
    if (!open_) return;
    try {
        Statement(db_, QStringLiteral("ROLLBACK")).exec();
    } catch (const DbError&) {
        // nothing was committed; SQLite ends the transaction with the connection
    }
    // turn_ is released after this, when the members go
}

// If COMMIT throws, open_ stays true, so the destructor rolls back. The turn is released right
// after a successful commit, so the next writer need not wait for this object to go.
void WriteTransaction::commit() {
    if (!open_) throw DbError(QStringLiteral("transaction is not open"));
    Statement(db_, QStringLiteral("COMMIT")).exec();
    open_ = false;
    turn_.release();
}

// Unlike Db(), this opens with SQLITE_OPEN_CREATE. All scripts run inside one transaction, so a
// failure closes the handle with the transaction open and keeps none of the scripts' rows.
void CreateDatabaseFromScripts(const QString& dbPath, const QStringList& sqlFiles) {
    sqlite3* raw = nullptr;
    const QByteArray path = QFile::encodeName(dbPath);
    if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can return a handle even on failure; it must still be closed.
        const QString err = QString::fromUtf8(sqlite3_errmsg(raw));
        sqlite3_close(raw);
        throw DbError(err);
    }
    // The error text is prefixed with the script path, or the store path for the fixed statements.
    auto run = [&](const QByteArray& sql, const QString& where) {
        char* msg = nullptr;
        if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, &msg) != SQLITE_OK) {
            const QString err = where + QStringLiteral(": ") + QString::fromUtf8(msg ? msg : "error");
            sqlite3_free(msg);
            sqlite3_close(raw);
            throw DbError(err);
        }
    };
    // The journal mode is set before BEGIN because it cannot change inside a transaction.
    run("PRAGMA journal_mode=WAL", dbPath);
    run("BEGIN", dbPath);
    for (const QString& file : sqlFiles) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            sqlite3_close(raw);
            throw DbError(QStringLiteral("cannot read ") + file);
        }
        // sqlite3_exec runs every statement in the file's text in turn.
        run(f.readAll(), file);
    }
    run("COMMIT", dbPath);
    sqlite3_close(raw);
}

}  // namespace tolka
